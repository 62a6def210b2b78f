/*
 * Draws a checkbox as a switch: a rounded track, green when checked and faint text colour when
 * not, and a white knob with a soft shadow at the right or left end, plus a blue ring while
 * focused. Colours are read from the palette at every paint, so the switch follows the appearance.
 */
#include "host/settings_window/toggle_switch.h"

#include "host/settings_window/settings_palette.h"

#include <QPainter>

namespace {
constexpr int trackWidth = 38;
constexpr int trackHeight = 22;
constexpr int knobInset = 2;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const
{
    // Two pixels on each side of the track leave room for the focus ring, drawn one pixel outside
    // it.
    return QSize(trackWidth + 4, trackHeight + 4);
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    // A click anywhere in the widget toggles it.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const bool on = isChecked();
    QColor fill = on ? settingsPalette::tint(settingsPalette::Tint::green) : settingsPalette::primaryText();
    if (!on)
        fill.setAlphaF(0.18f);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);

    const qreal knob = trackHeight - 2 * knobInset;
    // With height 22 and inset 2, the knob is 18 wide. When on, it starts at 2 + 38 − 2 − 18 = 20;
    // when off, at 4.
    const qreal x = on ? track.right() - knobInset - knob : track.left() + knobInset;
    painter.setBrush(QColor(0, 0, 0, 40));
    // The shadow is a dark copy 0.7 lower, drawn before the knob so the knob covers all but its
    // bottom edge.
    painter.drawEllipse(QRectF(x, track.top() + knobInset + 0.7, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + knobInset, knob, knob));

    if (hasFocus()) {
        QColor ring = settingsPalette::tint(settingsPalette::Tint::blue);
        ring.setAlphaF(0.6f);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), trackHeight / 2.0 + 1, trackHeight / 2.0 + 1);
    }
}
