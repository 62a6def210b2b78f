// Shake detection: the cost of the shake test per motion event, and the time from the motion event that
// completes a shake to Dropnest's panel being on screen at its place (median of repeated runs). The second part
// runs the real program on the current X server and drives the pointer through XTest.
#include "host/drag_monitor/shake_test.h"
#include "host/drag_monitor/x11_mouse_event_source.h"
#include "tests/e2e/helpers/test_x_display.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Motion at `rate` events per second, shaking 80 points left and right every 50 ms, for `seconds`.
double shakeTestNanosecondsPerEvent(int rate, int seconds)
{
    ShakeSamples samples;
    const int events = rate * seconds;
    QElapsedTimer timer;
    timer.start();
    int shakes = 0;
    for (int i = 0; i < events; ++i) {
        const double t = double(i) / rate;
        const double phase = std::fmod(t, 0.1) / 0.05;
        const double x = phase < 1 ? 80 * phase : 80 * (2 - phase);
        shakes += samples.addAndTest(QPointF(500 + x, 500), t) ? 1 : 0;
    }
    const double nanoseconds = double(timer.nsecsElapsed()) / events;
    if (shakes == 0)
        std::printf("   (warning: the simulated motion never qualified)\n");
    return nanoseconds;
}

void benchShakeTest()
{
    for (int rate : {125, 1000}) {
        QList<double> runs;
        for (int run = 0; run < 7; ++run)
            runs.append(shakeTestNanosecondsPerEvent(rate, 5));
        std::printf("shake test per motion event at %4d Hz (about %d samples kept): median %.0f ns\n", rate, rate, median(runs));
    }
    QString error;
    auto source = X11MouseEventSource::open(qgetenv("DISPLAY"), &error);
    if (!source) {
        std::printf("pointer read: unavailable (%s)\n", qPrintable(error));
        return;
    }
    QList<double> reads;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 500; ++i)
            source->pointer();
        reads.append(double(timer.nsecsElapsed()) / 500 / 1000);
    }
    std::printf("pointer and Shift read from the X server per motion event: median %.1f us\n", median(reads));
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::usleep(200);
    }
    return false;
}

void benchShakeToPanel()
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("tmp"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), home.path() + QStringLiteral("/tmp"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.insert(QString::fromLatin1(name), home.path() + u'/' + QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess dropnest;
    dropnest.setProcessEnvironment(env);
    dropnest.setProcessChannelMode(QProcess::MergedChannels);
    dropnest.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dropnest"));
    if (!dropnest.waitForStarted()) {
        std::printf("shake to panel: cannot start dropnest\n");
        return;
    }

    TestXDisplay x;
    std::optional<TestXDisplay::WindowState> panel;
    if (!waitFor([&] { return (panel = x.findWindow(QStringLiteral("Dropnest"))).has_value(); }, 20000)) {
        std::printf("shake to panel: no panel window\n");
        return;
    }
    QThread::msleep(1500); // start-up settles
    QList<double> latencies;
    int missed = 0;
    for (int run = 0; run < 11; ++run) {
        x.moveTo(600, 700);
        x.press();
        // A drag with new content, as a drag source makes it.
        x.takeSelection("XdndSelection");
        x.moveBy(5, 0);
        QThread::msleep(60);
        QElapsedTimer sinceLastMotion;
        // Five moves make the fourth reversal after the first dragged sample.
        for (int i = 0; i < 5; ++i) {
            QThread::msleep(20);
            x.moveBy(i % 2 == 0 ? -80 : 80, 0);
            sinceLastMotion.start();
        }
        const QPoint pointer = x.pointer();
        const bool shown = waitFor(
            [&] {
                const auto state = x.windowState(panel->id);
                // The sidebar's 66 x 234 frame with its lower edge at the pointer, centred on it.
                return state && state->mapped && state->geometry == QRect(pointer.x() - 33, pointer.y() - 234, 66, 234);
            },
            3000);
        const double elapsed = double(sinceLastMotion.nsecsElapsed()) / 1e6;
        x.release();
        if (shown)
            latencies.append(elapsed);
        else
            ++missed;
        // The empty shelf collapses and hides the panel after the drag.
        waitFor([&] { return !x.windowState(panel->id)->mapped; }, 5000);
        QThread::msleep(200);
    }
    std::sort(latencies.begin(), latencies.end());
    if (latencies.isEmpty()) {
        std::printf("shake to panel shown: no run qualified (%d missed)\n", missed);
    } else {
        std::printf("last shake motion to panel mapped at its frame: median %.1f ms (min %.1f, max %.1f, %lld runs, %d missed)\n",
                    median(latencies), latencies.first(), latencies.last(), qlonglong(latencies.size()), missed);
    }
    dropnest.terminate();
    dropnest.waitForFinished(3000);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    benchShakeTest();
    benchShakeToPanel();
    return 0;
}
