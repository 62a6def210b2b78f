#include "library/app/about_app/text_link.h"

#include "library/elements/appearance.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

namespace {
QFont linkFont()
{
    QFont font;
    font.setPixelSize(13);
    font.setUnderline(true);
    return font;
}
} // namespace

TextLink::TextLink(const QString &label, const QUrl &address, std::function<void(const QUrl &)> launch,
                   QWidget *parent)
    : PlainButton(parent), _address(address)
{
    setObjectName(QStringLiteral("TextLink"));
    setText(label);
    setAccessibleName(label);
    setAccessibleDescription(QStringLiteral("Opens %1 in your web browser").arg(address.toString()));
    setToolTip(address.toString());
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this, launch] { launch(_address); });
}

QSize TextLink::sizeHint() const
{
    const QFontMetrics metrics(linkFont());
    return QSize(metrics.horizontalAdvance(text()) + 8, metrics.height() + 4);
}

void TextLink::copyAddress() const
{
    QGuiApplication::clipboard()->setText(_address.toString());
}

void TextLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(linkFont());
    painter.setPen(accentBlue(isDown() ? 0.6 : 1.0));
    painter.drawText(rect(), Qt::AlignCenter, text());
    paintFocusRing(painter, rect(), 4);
}

void TextLink::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy Link to Clipboard"));
    connect(copy, &QAction::triggered, this, [this] { copyAddress(); });
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                   : mapToGlobal(rect().bottomLeft());
    menu.exec(at);
}
