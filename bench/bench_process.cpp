// The cost of running tools: the round trip of one "startProcess" of a trivial command through the real channels
// and /bin/sh (the login shell is read once, for its environment), and the wall and CPU time of one availability pass, with the tools' paths stored (checks that
// only look at a file) and without (every check runs "which").
#include "tests/host/tool_runner_rig.h"

#include "library/services/cli_tool_availability_service.h"
#include "library/state.h"
#include "library/utils/cli.h"
#include "library/utils/cli/tool_catalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

double cpuMs(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Stats {
    double median;
    double mean;
};

Stats stats(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    return {values[values.size() / 2], sum / double(values.size())};
}

void roundTrip()
{
    constexpr int runs = 40;
    std::vector<double> ms;
    QElapsedTimer timer;
    const QString command = QStringLiteral("true");
    const QStringList none;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        QCoro::waitFor(cli().probe(command, none));
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // A login shell, started directly, for comparison: what each run cost when it read the line.
    std::vector<double> shellMs;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        QProcess::execute(passwordDatabaseLoginShell()->path(), {QStringLiteral("-l"), QStringLiteral("-c"), command});
        shellMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Stats trip = stats(ms);
    const Stats shell = stats(shellMs);
    std::printf("startProcess \"true\"         | round trip median %7.2f ms, mean %7.2f ms | login shell alone "
                "median %7.2f ms | %d runs\n",
                trip.median, trip.mean, shell.median, runs);
}

// One pass, caused by a mode change as the panels cause it; the debounce is not counted.
void pass(std::vector<double> &wall, std::vector<double> &cpuSelf, std::vector<double> &cpuChildren)
{
    appMode() = appMode().value() == AppMode::pin ? AppMode::minify : AppMode::pin;
    while (!cliToolAvailability().isChecking())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QElapsedTimer timer;
    timer.start();
    const double self = cpuMs(RUSAGE_SELF);
    const double children = cpuMs(RUSAGE_CHILDREN);
    while (cliToolAvailability().isChecking())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    cpuSelf.push_back(cpuMs(RUSAGE_SELF) - self);
    cpuChildren.push_back(cpuMs(RUSAGE_CHILDREN) - children);
}

void passes(const char *label)
{
    constexpr int runs = 10;
    std::vector<double> wall, self, children;
    for (int i = 0; i < runs; ++i)
        pass(wall, self, children);
    std::printf("availability pass, %-9s | wall median %7.2f ms | CPU host %6.2f ms, tools %6.2f ms (medians) "
                "| %d passes\n",
                label, stats(wall).median, stats(self).median, stats(children).median, runs);
}

} // namespace

int main(int argc, char *argv[])
{
    // Settings, logs and temporary files go to a home of the benchmark's own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/.local/state")).toLocal8Bit());
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    ToolRunnerRig rig;
    QCoro::waitFor(cli().init()); // stores the paths the search path has
    QCoro::waitFor(cliToolAvailability().initialize());

    roundTrip();
    passes("stored");
    for (const CliTool *tool : toolCatalogue::detectionOrder())
        SettingsBridge::setSetting(tool->settingsKey, engine::Value());
    passes("searched");
    return 0;
}
