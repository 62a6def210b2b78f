// The program at rest: the processor time it uses over two idle minutes (its own and that of the tools its
// availability passes run), in percent of one core and in 30-second windows, each holding one periodic pass;
// then its resident memory once 10,000 files are pinned by a real drag and drop. Runs the real program on an X
// server of its own. BENCH_IDLE_SECONDS shortens the idle time for a quick look.
#include "bench/figure.h"
#include "bench/program_launch.h"
#include "tests/e2e/helpers/pin_by_dragging.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace {

constexpr int pinnedCount = 10000;

struct CpuTicks {
    qint64 self = 0;
    qint64 children = 0; // of the children it has waited for: the tools of the availability passes
};

// utime, stime, cutime and cstime of /proc/<pid>/stat; the fields after the command name, which may hold spaces.
CpuTicks cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return {};
    // Field 14 of the file (utime) is the 12th after the name.
    return {fields[11].toLongLong() + fields[12].toLongLong(), fields[13].toLongLong() + fields[14].toLongLong()};
}

// Waits `ms`, reading the program's output meanwhile so that a full pipe never stalls it.
void idle(AppUnderTest &app, qint64 ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QThread::msleep(qMin<qint64>(500, ms - timer.elapsed()));
        app.lines();
    }
}

void measureIdle(AppUnderTest &app, int seconds)
{
    const int window = qMin(30, seconds);
    const double tick = 1.0 / double(::sysconf(_SC_CLK_TCK));
    CpuTicks total{};
    QElapsedTimer wall;
    wall.start();
    for (int elapsed = 0; elapsed + window <= seconds; elapsed += window) {
        const CpuTicks before = cpuTicks(app.pid());
        QElapsedTimer timer;
        timer.start();
        idle(app, window * 1000);
        const CpuTicks after = cpuTicks(app.pid());
        const double secondsTaken = double(timer.nsecsElapsed()) / 1e9;
        const double self = double(after.self - before.self) * tick / secondsTaken * 100;
        const double children = double(after.children - before.children) * tick / secondsTaken * 100;
        total.self += after.self - before.self;
        total.children += after.children - before.children;
        std::printf("idle %2d s: processor %.3f %% of one core (program %.3f %%, its tools %.3f %%)\n", window,
                    self + children, self, children);
        reportFigure("idle_cpu_percent", self + children, "%");
        reportFigure("idle_cpu_program_percent", self, "%");
    }
    const double secondsTaken = double(wall.nsecsElapsed()) / 1e9;
    std::printf("idle %.0f s in all: program %.3f %%, its tools %.3f %%\n", secondsTaken,
                double(total.self) * tick / secondsTaken * 100, double(total.children) * tick / secondsTaken * 100);
}

bool pinTenThousand(AppUnderTest &app)
{
    const QString folder = app.home() + QStringLiteral("/pinned");
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < pinnedCount; ++i) {
        files.append(folder + QStringLiteral("/report_%1.txt").arg(i, 5, 10, QLatin1Char('0')));
        QFile file(files.last());
        if (!file.open(QIODevice::WriteOnly) || file.write("x\n") != 2)
            return false;
    }
    TestXDisplay x(app.display().toLatin1());
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!pinByDragging(app, x, files, &error)) {
        std::printf("pinning %d files failed: %s\n", pinnedCount, qPrintable(error.right(2000)));
        return false;
    }
    std::printf("drag, shake and drop of %d files until pinned: %.0f ms\n", pinnedCount, timer.nsecsElapsed() / 1e6);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    AppUnderTest app;
    keepOffline(app);
    if (!app.start() || !app.waitForLine(QString::fromLatin1(readyLine), 60000)) {
        std::printf("dropnest did not become ready: %s\n%s\n", qPrintable(app.error()),
                    qPrintable(app.lines().join(u'\n').right(2000)));
        return 1;
    }
    idle(app, 5000); // the background steps of start-up end
    const int seconds = qEnvironmentVariableIntValue("BENCH_IDLE_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("BENCH_IDLE_SECONDS")
                            : 120;
    measureIdle(app, seconds);

    if (!pinTenThousand(app))
        return 1;
    idle(app, 3000); // icons of the rows in view arrive
    const double rss = residentMiB(app.pid());
    std::printf("resident with %d items pinned: %.1f MiB\n", pinnedCount, rss);
    reportFigure("rss_10k_items", rss, "MiB");
    return 0;
}
