#pragma once

// Starting the real program, and the floor program beside it, for the benchmarks that measure whole processes.

#include "tests/support/app_under_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

// The update feed is a closed port on this computer, so that no benchmark's program reaches the internet.
inline void keepOffline(AppUnderTest &app)
{
    app.addEnvironment(QStringLiteral("DROPNEST_UPDATE_FEED_URL"), QStringLiteral("http://127.0.0.1:9/appcast.xml"));
}

// The line the program writes once its status item has its image and its screens are built.
inline constexpr auto readyLine = "Start-up complete";

// The minimal Qt Widgets program beside the benchmarks.
inline QString floorProgramPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/floor_window");
}

// Starts `program` and reads its standard output and error until a line holds `marker`. Milliseconds from just
// before the start until that line was read, or -1 when it never came; the line goes to `line`.
inline double execToLine(QProcess &process, const QString &program, const QByteArray &marker, int timeoutMs,
                         QByteArray *line = nullptr)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray seen;
    while (clock.elapsed() < timeoutMs) {
        if (!process.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - clock.elapsed()))) &&
            process.state() == QProcess::NotRunning)
            break;
        seen += process.readAll();
        const qsizetype at = seen.indexOf(marker);
        if (at < 0)
            continue;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (line) {
            const qsizetype start = seen.lastIndexOf('\n', at) + 1;
            const qsizetype end = seen.indexOf('\n', at);
            *line = seen.mid(start, end < 0 ? -1 : end - start);
        }
        return ms;
    }
    return -1;
}

// Ends the program as the session does, and kills it when it does not go.
inline void endProgram(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
