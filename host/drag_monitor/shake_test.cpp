#include "host/drag_monitor/shake_test.h"

#include <cmath>

namespace {

int sign(double value)
{
    return (value > 0) - (value < 0);
}

// Counts a reversal when a non-zero direction differs from the last non-zero one; no movement keeps the old one.
struct ReversalCounter {
    int lastSign = 0;
    int reversals = 0;

    void step(double delta)
    {
        const int s = sign(delta);
        if (s == 0)
            return;
        if (lastSign != 0 && s != lastSign)
            ++reversals;
        lastSign = s;
    }
};

} // namespace

bool isShake(const QList<ShakeSample> &samples, const ShakeParameters &parameters)
{
    if (samples.size() < 3)
        return false;
    ReversalCounter x, y;
    double path = 0;
    for (qsizetype i = 1; i < samples.size(); ++i) {
        const double dx = samples[i].position.x() - samples[i - 1].position.x();
        const double dy = samples[i].position.y() - samples[i - 1].position.y();
        x.step(dx);
        y.step(dy);
        path += std::sqrt(dx * dx + dy * dy);
    }
    const double elapsed = samples.last().time - samples.first().time;
    // Samples taken at the same instant make an infinite speed, which counts as fast enough.
    return (x.reversals >= parameters.minReversals || y.reversals >= parameters.minReversals) &&
           path / elapsed >= parameters.minSpeed;
}

bool ShakeSamples::addAndTest(QPointF position, double time)
{
    _samples.append({position, time});
    while (_samples.size() > 1 && time - _samples.first().time > _parameters.timeWindow)
        _samples.removeFirst();
    return isShake(_samples, _parameters);
}
