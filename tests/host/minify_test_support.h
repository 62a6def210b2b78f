#pragma once

// Shared by the minify tests that run the real tools: making media files and looking for running processes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace minifyTest {

// Runs a tool to make a test file; true when it ended with exit code 0.
inline bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// How many running processes have `text` in their command line.
inline int processesMentioning(const QString &text)
{
    int count = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        entry.toInt(&isPid);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (isPid && cmdline.open(QIODevice::ReadOnly) && QString::fromUtf8(cmdline.readAll()).contains(text))
            ++count;
    }
    return count;
}

} // namespace minifyTest
