#include "library/app/about_app/close_button.h"

#include "library/elements/appearance.h"
#include "library/elements/icons.h"

#include <QPainter>

CloseButton::CloseButton(qreal size, const QString &accessibleName, QWidget *parent) : PlainButton(parent)
{
    setObjectName(QStringLiteral("CloseButton"));
    setFixedSize(qCeil(size), qCeil(size));
    setAccessibleName(accessibleName);
    setAccessibleDescription(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::ArrowCursor);
}

void CloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor backdrop = isDarkAppearance() ? QColor(60, 60, 64) : QColor(255, 255, 255);
    backdrop.setAlphaF(isHovered() ? 0.95f : 0.8f);
    painter.setPen(QPen(separatorColor(0.12), 0.5));
    painter.setBrush(backdrop);
    painter.drawEllipse(bounds);
    icons::paint(painter, bounds, QString::fromLatin1(icons::close), bounds.width() * 0.55,
                 labelColor(isDown() ? 0.5 : 0.75));
    paintFocusRing(painter, bounds, bounds.width() / 2);
}
