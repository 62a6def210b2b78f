#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace testSupport {

// A process as /proc shows it.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?'; // 'Z' for a zombie
    QString name;
};

// What a process holds, read from /proc: to compare before and after long work.
struct ProcessResources {
    QStringList descriptors; // where each open descriptor points, sorted
    QList<ProcessEntry> children;
    qint64 residentKiB = 0;

    static ProcessResources ofThisProcess();
    // The entries of `after` not in `before`, as a multiset: what was opened since and is still open.
    static QStringList newDescriptors(const ProcessResources &before, const ProcessResources &after);
    QList<ProcessEntry> zombies() const;
};

// Every process on the system whose parent is `parent`.
QList<ProcessEntry> childrenOf(pid_t parent);
// Every process on the system whose environment holds `entry` ("NAME=value"): a mark given to a program is
// inherited by all it starts, so this finds them even after they were left to the init process.
QList<ProcessEntry> processesWithEnvironment(const QByteArray &entry);
// The files and folders directly in `folder`, hidden ones too.
QStringList folderEntries(const QString &folder);

} // namespace testSupport
