/*
 * `TextLink` is a `PlainButton` that draws its label underlined in the accent blue at a fixed size
 * fitted to the text. A click passes the address to the `launch` callback given at construction,
 * and the context menu offers to copy the address. The first link that is built installs an
 * accessibility factory. That factory gives any widget of class TextLink an interface with the
 * Link role, which reports the label, the description and the address as its value, and supports
 * press and show-menu actions.
 */
#include "library/app/about_app/text_link.h"

#include "library/elements/appearance.h"

#include <QAccessibleWidget>
#include <QClipboard>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

namespace {

// Assistive technology meets a link, not a push button: its label, its address, and "press" to open it.
class AccessibleTextLink : public QAccessibleWidget
{
public:
    explicit AccessibleTextLink(TextLink *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override
    {
        auto *link = static_cast<TextLink *>(widget());
        if (kind == QAccessible::Name)
            return link->text();
        if (kind == QAccessible::Description)
            return link->accessibleDescription();
        if (kind == QAccessible::Value)
            return link->address().toString();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString &name) override
    {
        auto *link = static_cast<TextLink *>(widget());
        if (name == pressAction()) {
            link->click();
        } else if (name == showMenuAction()) {
            // Show-menu sends a keyboard context-menu event, so it takes the same path as the menu
            // key and opens the menu under the link.
            const QPoint corner(0, link->height());
            QContextMenuEvent event(QContextMenuEvent::Keyboard, corner, link->mapToGlobal(corner));
            QCoreApplication::sendEvent(link, &event);
        }
    }
    // No keyboard shortcut is reported for either action.
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *textLinkAccessible(const QString &className, QObject *object)
{
    if (className == u"TextLink" && object && object->isWidgetType())
        return new AccessibleTextLink(static_cast<TextLink *>(object));
    return nullptr;
}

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
    // The static is initialised only once per process, so the factory is installed once however
    // many links are created; the comma expression just gives it a value.
    static const bool registered = (QAccessible::installFactory(textLinkAccessible), true);
    Q_UNUSED(registered);
    setText(label);
    setAccessibleName(label);
    setAccessibleDescription(QStringLiteral("Opens %1 in your web browser").arg(address.toString()));
    setToolTip(address.toString());
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The size is fixed from the label at construction. For example, a text advance of 60 and a
    // font height of 16 give 68 × 20.
    setFixedSize(sizeHint());
    // `launch` is copied into the slot, and `_address` is read when the click happens.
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
    // `isDown` switches the pen to `accentBlue(0.6)` while the link is held.
    painter.setPen(accentBlue(isDown() ? 0.6 : 1.0));
    painter.drawText(rect(), Qt::AlignCenter, text());
    paintFocusRing(painter, rect(), 4);
}

void TextLink::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy Link to Clipboard"));
    connect(copy, &QAction::triggered, this, [this] { copyAddress(); });
    // A mouse press opens the menu at the pointer; the keyboard and any other reason open it below
    // the link's bottom-left corner.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                   : mapToGlobal(rect().bottomLeft());
    // `exec` blocks until the menu closes, so the menu can live on the stack.
    menu.exec(at);
}
