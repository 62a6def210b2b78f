#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QVariantAnimation>

#include <functional>

// A value that moves to each new target over a fixed duration and calls `onChange` on every step: the implicit
// animations of the screen elements (colours, scales, opacities). Numbers and colours interpolate.
class Tween : public QObject
{
    Q_OBJECT
public:
    Tween(QObject *owner, int durationMs, const QVariant &initial, std::function<void()> onChange,
          QEasingCurve curve = QEasingCurve::InOutCubic);

    void animateTo(const QVariant &target);
    void jumpTo(const QVariant &value);

    const QVariant &value() const { return _value; }
    qreal real() const { return _value.toReal(); }
    QColor color() const { return _value.value<QColor>(); }
    const QVariant &target() const { return _target; }
    bool isRunning() const { return _animation.state() == QAbstractAnimation::Running; }

private:
    QVariantAnimation _animation;
    QVariant _value;
    QVariant _target;
    std::function<void()> _onChange;
};
