// The cost of a log call as the logs folder fills with files: a call must not walk the folder, so the cost stays
// flat while one walk grows with the folder. The throughput counts the processor time of the calls and of the
// write that flushes them, not the flush timer's wait.
#include "bench/figure.h"
#include "library/utils/log_storage.h"
#include "library/utils/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int calls = 20000;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

double threadCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void fillFolder(const QString &logs, int files)
{
    constexpr int perFolder = 100;
    for (int i = 0; i < files; ++i) {
        const QString folder = logs + QStringLiteral("/old_%1").arg(i / perFolder);
        if (i % perFolder == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/Dropnest_%1.log").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write("x\n");
    }
}

void measure(int files)
{
    QTemporaryDir home;
    const QString logs = home.path() + QStringLiteral("/logs");
    QDir().mkpath(logs);
    fillFolder(logs, files);

    QElapsedTimer timer;
    timer.start();
    constexpr int walks = 10;
    for (int i = 0; i < walks; ++i)
        directorySize(logs, nullptr);
    const double walkUs = double(timer.nsecsElapsed()) / walks / 1000.0;

    // The console echo is left out: printing every line would measure the terminal.
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    timer.restart();
    Logger logger(logs);
    const double startUpMs = double(timer.nsecsElapsed()) / 1e6;
    const int scansBefore = logger.storageScanCount();

    const double cpuBefore = threadCpuSeconds();
    timer.restart();
    for (int i = 0; i < calls; ++i)
        logger.log(QStringLiteral("Processing item %1 of %2").arg(i).arg(calls));
    const double perCallUs = double(timer.nsecsElapsed()) / calls / 1000.0;
    const int scansDuringCalls = logger.storageScanCount() - scansBefore;

    while (logger.writeCount() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpuSeconds = threadCpuSeconds() - cpuBefore;
    qInstallMessageHandler(previous);
    reportFigure("logger_lines_per_s", calls / cpuSeconds, "lines/s");

    std::printf("%7d files | walk %10.1f us | start-up %8.2f ms | log call %6.2f us, %d walks in %d calls, %d write"
                " | a walk per line: %9.1f us per call\n",
                files, walkUs, startUpMs, perCallUs, scansDuringCalls, calls, logger.writeCount(), walkUs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Dropnest"));
    for (int files : {0, 500, 5000})
        measure(files);
    return 0;
}
