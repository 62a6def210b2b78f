/*
 * Reads process facts from Linux /proc. It parses each numeric entry's stat file into a
 * ProcessEntry, and scans all processes for a given parent or environment entry. It also snapshots
 * this process's open descriptors, children and resident memory. Snapshots taken before and after
 * some work are compared through newDescriptors and zombies. Processes that vanish or cannot be
 * read between listing and opening are skipped.
 */
#include "tests/support/process_resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace testSupport {

namespace {

// /proc/<pid>/stat: "pid (name) state ppid ...", where the name may hold spaces and parentheses.
bool readEntry(const QString &pidText, ProcessEntry *entry)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pidText));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    // The name runs from the first '(' to the last ')', so a name holding ") " still parses. The
    // remaining fields start two bytes past ')': "42 (x) S 1 ..." gives state 'S' and parent 1.
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    if (rest.size() < 2 || rest[0].isEmpty())
        return false;
    entry->pid = pid_t(pidText.toInt());
    entry->name = QString::fromLocal8Bit(stat.mid(open + 1, close - open - 1));
    entry->state = rest[0].at(0);
    entry->parent = pid_t(rest[1].toInt());
    return true;
}

QList<ProcessEntry> allProcesses()
{
    QList<ProcessEntry> processes;
    // Only all-digit folder names are processes; names like "self" fail toInt and are skipped.
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool number = false;
        name.toInt(&number);
        ProcessEntry entry;
        if (number && readEntry(name, &entry))
            processes.append(entry);
    }
    return processes;
}

} // namespace

ProcessResources ProcessResources::ofThisProcess()
{
    ProcessResources resources;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System keeps links whose targets, such as sockets or pipes, are not real paths. Each entry
    // reads "target (fd N)".
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        resources.descriptors.append(QFileInfo(fds.filePath(fd)).symLinkTarget() + QStringLiteral(" (fd ") + fd + u')');
    resources.descriptors.sort();
    resources.children = childrenOf(getpid());
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        // statm's second field counts resident pages; 500 pages of 4096 bytes give 500 * 4096 /
        // 1024 = 2000 KiB. When the file cannot be read, residentKiB stays 0.
        if (fields.size() > 1)
            resources.residentKiB = fields[1].toLongLong() * sysconf(_SC_PAGESIZE) / 1024;
    }
    return resources;
}

QStringList ProcessResources::newDescriptors(const ProcessResources &before, const ProcessResources &after)
{
    // Compared by target only: a descriptor number may be reused for another file.
    auto target = [](const QString &entry) { return entry.left(entry.lastIndexOf(QStringLiteral(" (fd "))); };
    // removeOne takes away one match per entry of `after`. If a file had two descriptors before
    // and three after, one is reported as added.
    QStringList remaining;
    for (const QString &entry : before.descriptors)
        remaining.append(target(entry));
    QStringList added;
    for (const QString &entry : after.descriptors) {
        if (!remaining.removeOne(target(entry)))
            added.append(entry);
    }
    return added;
}

QList<ProcessEntry> ProcessResources::zombies() const
{
    QList<ProcessEntry> found;
    for (const ProcessEntry &child : children) {
        // 'Z' is the state letter of a child that has exited but has not been reaped.
        if (child.state == 'Z')
            found.append(child);
    }
    return found;
}

QList<ProcessEntry> childrenOf(pid_t parent)
{
    QList<ProcessEntry> children;
    for (const ProcessEntry &entry : allProcesses()) {
        if (entry.parent == parent)
            children.append(entry);
    }
    return children;
}

QList<ProcessEntry> processesWithEnvironment(const QByteArray &entry)
{
    QList<ProcessEntry> found;
    for (const ProcessEntry &process : allProcesses()) {
        QFile file(QStringLiteral("/proc/%1/environ").arg(process.pid));
        // environ holds NUL-separated items, and `entry` must equal a whole "NAME=value" item, not
        // a prefix of one. Processes whose environ cannot be opened are skipped.
        if (file.open(QIODevice::ReadOnly) && file.readAll().split('\0').contains(entry))
            found.append(process);
    }
    return found;
}

QStringList folderEntries(const QString &folder)
{
    // Hidden and System add dot files and special files that entryList would otherwise leave out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace testSupport
