#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The logs folder may hold at most `limit` bytes, subfolders included. Walking the folder for every line would
// make each log call cost a directory scan, so the total is known from one walk at start-up plus the bytes this
// logger writes. The folder is walked again only when that total reaches the limit (to confirm before lines are
// dropped), after a rotation, and when the last walk is `rescanIntervalMs` old, which catches other writers and
// files removed by hand.
class LogStorageBudget
{
public:
    static constexpr qint64 limit = 100 * 1024 * 1024;
    static constexpr qint64 rescanIntervalMs = 60 * 1000;

    // Receives a failure's kind and its text; the walk goes on with the sum reached so far.
    using FailureReport = std::function<void(const QString &what, const QString &error)>;

    LogStorageBudget(QString directory, FailureReport reportFailure);

    // Times are milliseconds since the epoch.
    void rescan(qint64 now);
    void addWritten(qint64 bytes) { _knownSize += bytes; }

    // Whether one more line may be queued while `pendingBytes` still wait to be written.
    bool hasRoom(qint64 pendingBytes, qint64 now);

    qint64 knownSize() const { return _knownSize; }
    int scanCount() const { return _scanCount; }

private:
    QString _directory;
    FailureReport _reportFailure;
    qint64 _knownSize = 0;
    std::optional<qint64> _lastScan;
    bool _fullConfirmed = false;
    int _scanCount = 0;
};

// The sum of the sizes of the regular files in `directory` and all its subfolders (symbolic links are not
// followed). On the first error it stops, sets `error` and returns the sum reached so far.
qint64 directorySize(const QString &directory, QString *error);

// The regular files directly in `directory`; sets `error` if the folder cannot be listed.
QStringList regularFilesIn(const QString &directory, QString *error);
