/*
 * Polls /proc on a background thread that the constructor starts. Each pass records every
 * process's program file name and every command line containing the needle, and keeps going until
 * stop() sets the flag and joins the thread. The thread writes both collections under the mutex,
 * and the two queries return copies under the same mutex, so they can be read while watching goes
 * on.
 */
#include "tests/support/process_list_watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace testSupport {

// _thread is the last member declared, so the needle, flag and mutex already exist when watch()
// starts running on it.
ProcessListWatch::ProcessListWatch(QByteArray needle) : _needle(std::move(needle)), _thread([this] { watch(); }) {}

ProcessListWatch::~ProcessListWatch()
{
    stop();
}

void ProcessListWatch::stop()
{
    _stop = true;
    if (_thread.joinable())
        _thread.join();
}

void ProcessListWatch::watch()
{
    const QDir proc(QStringLiteral("/proc"));
    while (!_stop) {
        const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool number = false;
            entry.toInt(&number);
            if (!number)
                continue;
            QFile file(proc.filePath(entry + QStringLiteral("/cmdline")));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = file.readAll();
            if (line.isEmpty())
                continue;
            // cmdline separates arguments with NUL bytes, so the text before the first NUL is the
            // program path, reduced to its file name: "/usr/bin/foo\0-x\0" gives "foo". When there
            // is no NUL, left(-1) keeps the whole line.
            const QString program = QFileInfo(QString::fromLocal8Bit(line.left(line.indexOf('\0')))).fileName();
            std::lock_guard lock(_mutex);
            _programs.insert(program);
            // Each pass appends again, so a matching process that keeps running adds its line once
            // per pass. NULs become spaces so the line reads like a shell command.
            if (line.contains(_needle))
                _hits.append(QString::fromLocal8Bit(QByteArray(line).replace('\0', ' ')));
        }
    }
}

QStringList ProcessListWatch::linesWithNeedle() const
{
    std::lock_guard lock(_mutex);
    return _hits;
}

bool ProcessListWatch::sawProgram(const QString &name) const
{
    std::lock_guard lock(_mutex);
    return _programs.contains(name);
}

} // namespace testSupport
