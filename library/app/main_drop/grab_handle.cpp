#include "library/app/main_drop/grab_handle.h"

#include "library/elements/accessible_control.h"
#include "library/elements/appearance.h"

#include <QPainter>

GrabHandle::GrabHandle(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(height);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    accessibility::Control control;
    control.role = QAccessible::Separator;
    accessibility::describe(this, control);
    setAccessibleName(QStringLiteral("Move Panel"));
    setAccessibleDescription(QStringLiteral("Drag the panel's background to move it"));
    _animation.setDuration(600);
    _animation.setEasingCurve(QEasingCurve::OutExpo);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toReal();
        update();
    });
}

void GrabHandle::setHovered(bool hovered)
{
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    _animation.stop();
    _animation.setStartValue(_progress);
    _animation.setEndValue(hovered ? 1.0 : 0.0);
    _animation.start();
}

void GrabHandle::setMode(AppMode mode)
{
    _mode = mode;
    update();
}

QRectF GrabHandle::handleRect() const
{
    const bool panel = _mode == AppMode::panel;
    const qreal dx = panel ? (6 - 5 * _progress) : (-24 - 5 * _progress);
    const qreal dy = panel ? -6 : -7;
    const qreal w = iconSize * (0.5 + 0.5 * _progress);
    const qreal barHeight = 4;
    const qreal cx = width() / 2.0 + dx;
    // The 24-point icon is centred on the 9-point row; its bar sits in the icon's middle.
    const qreal cy = height / 2.0 + dy + iconSize / 2.0 - barHeight;
    return QRectF(cx - w / 2, cy - barHeight / 2, w, barHeight);
}

void GrabHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(labelColor(0.1 + 0.9 * _progress));
    const QRectF bar = handleRect();
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
}
