/*
 * Draws the setup screen's close control: a fixed-size translucent disc with a cross. It repaints
 * on hover, press and focus changes. Hover is tracked through the enter and leave events, while
 * clicks and the pressed state come from QAbstractButton.
 */
#include "library/app/setup_app/setup_close_button.h"

#include "library/elements/appearance.h"

#include <QPainter>

SetupCloseButton::SetupCloseButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("setupCloseButton"));
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets both Tab and a click give the button focus, which paintEvent shows as a
    // blue ring.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Close setup and return to the shelf"));
    setAccessibleName(QStringLiteral("Close"));
    setAccessibleDescription(toolTip());
}

void SetupCloseButton::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void SetupCloseButton::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void SetupCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Frosted: a translucent fill of the window's own backdrop tone with a hairline around it.
    QColor fill = isDarkAppearance() ? QColor(70, 70, 74) : QColor(255, 255, 255);
    // Hover or press makes the fill nearly opaque, at 0.95 against 0.7.
    fill.setAlphaF(_hovered || isDown() ? 0.95f : 0.7f);
    painter.setPen(QPen(separatorColor(0.15), 1));
    painter.setBrush(fill);
    painter.drawEllipse(disc);

    // With the 22-pixel diameter, each arm reaches 22 × 0.17 ≈ 3.74 pixels from the centre in x
    // and y, so the cross spans about 7.5 pixels.
    const qreal arm = diameter * 0.17;
    const QPointF c = disc.center();
    painter.setPen(QPen(labelColor(isDown() ? 1.0 : 0.7), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    painter.drawLine(c + QPointF(arm, -arm), c + QPointF(-arm, arm));
    if (hasFocus()) {
        painter.setPen(QPen(accentBlue(0.8), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
    }
}
