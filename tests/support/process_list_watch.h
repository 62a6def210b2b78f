#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace testSupport {

// Reads every process's command line (/proc/*/cmdline), as any local user can, over and over on a thread of its
// own while it exists: which programs it saw, and whether any command line held `needle`.
class ProcessListWatch
{
public:
    explicit ProcessListWatch(QByteArray needle);
    ~ProcessListWatch();
    ProcessListWatch(const ProcessListWatch &) = delete;
    ProcessListWatch &operator=(const ProcessListWatch &) = delete;

    // Stops watching; the results below are final afterwards.
    void stop();

    // Command lines that held the needle (with the needle shown as it was found).
    QStringList linesWithNeedle() const;
    // Whether a process whose program's file name is `name` was seen.
    bool sawProgram(const QString &name) const;

private:
    void watch();

    QByteArray _needle;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    QSet<QString> _programs;
    QStringList _hits;
    std::thread _thread;
};

} // namespace testSupport
