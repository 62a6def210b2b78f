// Start-up and idle memory against the floor. The program's start-up is the time from exec until it is ready (its
// ready line: status item image set and screens built, panel hidden); its idle memory is its resident set a few
// seconds later, once the background steps of start-up are done. The floor is a minimal Qt Widgets program that
// shows one frameless translucent window: exec until the window is mapped, and its resident set then. The two run
// in turn on the current X server, after one start of each that is not counted (it fills the disk cache and
// writes the first settings).
#include "bench/figure.h"
#include "bench/program_launch.h"

#include <QThread>

#include <cstdlib>

namespace {

constexpr int settleMs = 3000;

bool measureFloor(bool counted)
{
    QProcess floor;
    QByteArray line;
    const double ms = execToLine(floor, floorProgramPath(), "mapped ", 20000, &line);
    floor.waitForFinished(5000);
    if (ms < 0) {
        std::printf("floor: the window was never mapped (%s)\n", qPrintable(floor.errorString()));
        return false;
    }
    const double rss = line.mid(line.indexOf(' ') + 1).toDouble();
    std::printf("floor:    exec to mapped %7.1f ms | resident %6.1f MiB%s\n", ms, rss, counted ? "" : " (warm-up)");
    if (counted) {
        reportFigure("floor_startup", ms, "ms");
        reportFigure("floor_rss", rss, "MiB");
    }
    return true;
}

bool measureProgram(AppUnderTest &app, bool counted)
{
    QProcess program;
    program.setProcessEnvironment(app.environment());
    program.setWorkingDirectory(app.home());
    const double ms = execToLine(program, AppUnderTest::programPath(), readyLine, 60000);
    if (ms < 0) {
        std::printf("dropnest: never ready (%s)\n%s\n", qPrintable(program.errorString()), program.readAll().constData());
        endProgram(program);
        return false;
    }
    // Output is drained while it settles, so that a full pipe never stalls it.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < settleMs) {
        program.waitForReadyRead(100);
        program.readAll();
    }
    const double rss = residentMiB(program.processId());
    std::printf("dropnest: exec to ready  %7.1f ms | resident %6.1f MiB %d s later%s\n", ms, rss, settleMs / 1000,
                counted ? "" : " (warm-up)");
    endProgram(program);
    if (counted) {
        reportFigure("startup", ms, "ms");
        reportFigure("idle_rss", rss, "MiB");
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    AppUnderTest home; // its home and environment only: the program runs on this benchmark's X server
    keepOffline(home);
    home.addEnvironment(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));

    const int runs = qEnvironmentVariableIntValue("BENCH_STARTUP_RUNS") > 0
                         ? qEnvironmentVariableIntValue("BENCH_STARTUP_RUNS")
                         : 5;
    for (int run = 0; run <= runs; ++run) {
        const bool counted = run > 0;
        if (!measureFloor(counted) || !measureProgram(home, counted))
            return 1;
        QThread::msleep(300);
    }
    return 0;
}
