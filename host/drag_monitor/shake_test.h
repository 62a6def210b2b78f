#pragma once

#include <QList>
#include <QPointF>

// Whether a run of pointer samples is a shake: enough direction reversals on one axis, fast enough.
struct ShakeParameters {
    double timeWindow = 1.0;   // seconds of samples kept
    int minReversals = 4;      // on the x axis or on the y axis
    double minSpeed = 200.0;   // path length per second, in points
};

struct ShakeSample {
    QPointF position; // screen space
    double time;      // seconds, any monotonic origin
};

// The test itself: a single pass over the samples, oldest first.
bool isShake(const QList<ShakeSample> &samples, const ShakeParameters &parameters = {});

// The samples of the current press, trimmed to the time window as they arrive.
class ShakeSamples
{
public:
    explicit ShakeSamples(ShakeParameters parameters = {}) : _parameters(parameters) {}

    // Appends a sample, drops those older than the window (always keeping the newest), and runs the test.
    bool addAndTest(QPointF position, double time);
    void clear() { _samples.clear(); }
    const QList<ShakeSample> &samples() const { return _samples; }

private:
    ShakeParameters _parameters;
    QList<ShakeSample> _samples;
};
