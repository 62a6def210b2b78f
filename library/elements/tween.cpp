#include "library/elements/tween.h"

Tween::Tween(QObject *owner, int durationMs, const QVariant &initial, std::function<void()> onChange,
             QEasingCurve curve)
    : QObject(owner), _value(initial), _target(initial), _onChange(std::move(onChange))
{
    _animation.setDuration(durationMs);
    _animation.setEasingCurve(curve);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _value = value;
        if (_onChange)
            _onChange();
    });
}

void Tween::animateTo(const QVariant &target)
{
    if (target == _target)
        return;
    _target = target;
    _animation.stop();
    _animation.setStartValue(_value);
    _animation.setEndValue(target);
    _animation.start();
}

void Tween::jumpTo(const QVariant &value)
{
    _animation.stop();
    _target = value;
    _value = value;
    if (_onChange)
        _onChange();
}
