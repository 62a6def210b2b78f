// The cost of running tools: the round trip of one "startProcess" of a trivial command through the real channels
// and /bin/sh, next to a direct posix_spawn of the same command line (/bin/sh -c, in a process group of its own,
// with the environment the login shell gave, reading its output to the end); and the wall and CPU time of one
// availability pass, with the tools' paths stored (checks that only look at a file) and without (every check
// runs "which").
#include "bench/figure.h"
#include "tests/host/tool_runner_rig.h"

#include "host/process/login_environment.h"
#include "host/process/login_shell.h"
#include "host/process/process_run.h"
#include "library/services/cli_tool_availability_service.h"
#include "library/state.h"
#include "library/utils/cli.h"
#include "library/utils/cli/tool_catalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// /bin/sh -c `commandLine` started by posix_spawn as the leader of its own group, reading from nothing, its
// output and error read to the end: what the process runner does, without the channels and the event loop.
// Milliseconds until the shell was waited for, or -1 when it could not start.
double directSpawn(const QByteArray &commandLine, const std::vector<QByteArray> &environment)
{
    std::vector<char *> envp;
    for (const QByteArray &entry : environment)
        envp.push_back(const_cast<char *>(entry.constData()));
    envp.push_back(nullptr);
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    QByteArray line = commandLine;
    char *argv[] = {shell, dashC, line.data(), nullptr};

    QElapsedTimer timer;
    timer.start();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, shell, &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    char buffer[4096];
    while (!failed && ::read(out[0], buffer, sizeof buffer) > 0) {
    }
    ::close(out[0]);
    int status = 0;
    if (failed || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

void roundTrip()
{
    constexpr int runs = 40;
    QElapsedTimer timer;
    const QString command = QStringLiteral("true");
    const QStringList none;

    // The direct spawn runs with the environment the runner gives its runs.
    LoginEnvironment login(passwordDatabaseLoginShell()->path());
    bool ready = false;
    login.reload();
    login.whenReady([&ready] { ready = true; });
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::vector<QByteArray> environment;
    for (const QString &entry : login.environment().toStringList())
        environment.push_back(entry.toLocal8Bit());

    // In turns, so that both meet the same load on a shared machine.
    std::vector<double> ms, spawnMs;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        QCoro::waitFor(cli().probe(command, none));
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        reportFigure("process_round_trip", ms.back(), "ms");
        const double taken = directSpawn(command.toLocal8Bit(), environment);
        if (taken < 0) {
            std::printf("direct spawn of /bin/sh failed\n");
            continue;
        }
        spawnMs.push_back(taken);
        reportFigure("process_direct_spawn", taken, "ms");
    }

    // A login shell, started directly, for comparison: what each run would cost if it read the profile.
    std::vector<double> shellMs;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        QProcess::execute(passwordDatabaseLoginShell()->path(), {QStringLiteral("-l"), QStringLiteral("-c"), command});
        shellMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Stats trip = stats(ms);
    std::printf("startProcess \"true\"         | round trip median %7.2f ms, mean %7.2f ms | direct posix_spawn "
                "of %s -c median %7.2f ms | login shell alone median %7.2f ms | %d runs\n",
                trip.median, trip.mean, ProcessRun::shell, spawnMs.empty() ? 0.0 : stats(spawnMs).median,
                stats(shellMs).median, runs);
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

void passes(const char *label, const char *figure)
{
    constexpr int runs = 10;
    std::vector<double> wall, self, children;
    for (int i = 0; i < runs; ++i)
        pass(wall, self, children);
    std::printf("availability pass, %-9s | wall median %7.2f ms | CPU host %6.2f ms, tools %6.2f ms (medians) "
                "| %d passes\n",
                label, stats(wall).median, stats(self).median, stats(children).median, runs);
    for (double ms : wall)
        reportFigure(figure, ms, "ms");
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
    passes("stored", "availability_pass_stored_ms");
    for (const CliTool *tool : toolCatalogue::detectionOrder())
        SettingsBridge::setSetting(tool->settingsKey, engine::Value());
    passes("searched", "availability_pass_searched_ms");
    return 0;
}
