// Shake detection: the cost of the shake test per motion event, and the time from the motion event that
// completes a shake to Dropnest's panel being on screen at its place (median of repeated runs). The second part
// runs the real program on the current X server and drives the pointer through XTest.
#include "bench/figure.h"
#include "bench/program_launch.h"
#include "host/drag_monitor/shake_test.h"
#include "host/drag_monitor/x11_mouse_event_source.h"
#include "tests/e2e/helpers/test_x_display.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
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

// Why a run did not count, from the last state of the panel seen.
QString missReason(const std::optional<TestXDisplay::WindowState> &state, const QRect &expected)
{
    if (!state)
        return QStringLiteral("the panel window was gone");
    if (!state->mapped)
        return QStringLiteral("the panel was never shown (the shake was not recognised)");
    const QRect &g = state->geometry;
    return QStringLiteral("the panel showed at %1,%2 %3x%4, not at %5,%6 %7x%8")
        .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
        .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height());
}

// One round of shakes; latencies of the runs that showed the panel at its frame, and why the others did not.
QList<double> shakeRound(TestXDisplay &x, unsigned long panelId, const std::function<void()> &drain,
                         QStringList *misses)
{
    QList<double> latencies;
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
        // The sidebar's 66 x 234 frame with its lower edge at the pointer, centred on it.
        const QRect expected(pointer.x() - 33, pointer.y() - 234, 66, 234);
        std::optional<TestXDisplay::WindowState> state;
        const bool shown = waitFor(
            [&] {
                state = x.windowState(panelId);
                return state && state->mapped && state->geometry == expected;
            },
            3000);
        const double elapsed = double(sinceLastMotion.nsecsElapsed()) / 1e6;
        x.release();
        if (shown)
            latencies.append(elapsed);
        else
            misses->append(missReason(state, expected));
        // The empty shelf collapses and hides the panel after the drag.
        waitFor(
            [&] {
                drain();
                const auto now = x.windowState(panelId);
                return !now || !now->mapped;
            },
            5000);
        QThread::msleep(200);
        drain();
    }
    return latencies;
}

void benchShakeToPanel()
{
    AppUnderTest home; // its home and environment only: the program runs on this benchmark's X server
    keepOffline(home);
    home.addEnvironment(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    QProcess dropnest;
    dropnest.setProcessEnvironment(home.environment());
    dropnest.setWorkingDirectory(home.home());
    // Ready first: a shake before the drag monitor and the screens are up would not count.
    if (execToLine(dropnest, AppUnderTest::programPath(), readyLine, 60000) < 0) {
        std::printf("shake to panel: dropnest did not become ready (%s)\n", qPrintable(dropnest.errorString()));
        endProgram(dropnest);
        return;
    }
    // The program's output is read as it comes: a full pipe would stall it in the middle of a shake.
    const auto drain = [&dropnest] {
        dropnest.waitForReadyRead(0);
        dropnest.readAll();
    };

    TestXDisplay x;
    std::optional<TestXDisplay::WindowState> panel;
    if (!waitFor([&] { return (panel = x.findWindow(QStringLiteral("Dropnest"))).has_value(); }, 20000)) {
        std::printf("shake to panel: no panel window\n");
        endProgram(dropnest);
        return;
    }
    QList<double> latencies;
    QStringList misses;
    constexpr int rounds = 3;
    for (int round = 1; round <= rounds && latencies.isEmpty(); ++round) {
        latencies = shakeRound(x, panel->id, drain, &misses);
        if (latencies.isEmpty()) {
            misses.removeDuplicates();
            std::printf("shake to panel shown: no run of round %d of %d qualified: %s%s\n", round, rounds,
                        qPrintable(misses.join(QStringLiteral("; "))), round < rounds ? "; trying again" : "");
            misses.clear();
            QThread::msleep(1000);
        }
    }
    for (double ms : std::as_const(latencies))
        reportFigure("shake_to_shown_ms", ms, "ms");
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.isEmpty()) {
        misses.removeDuplicates();
        std::printf("last shake motion to panel mapped at its frame: median %.1f ms (min %.1f, max %.1f, %lld runs, "
                    "%lld missed%s%s)\n",
                    median(latencies), latencies.first(), latencies.last(), qlonglong(latencies.size()),
                    qlonglong(11 - latencies.size()), misses.isEmpty() ? "" : ": ",
                    qPrintable(misses.join(QStringLiteral("; "))));
    }
    endProgram(dropnest);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    benchShakeTest();
    benchShakeToPanel();
    return 0;
}
