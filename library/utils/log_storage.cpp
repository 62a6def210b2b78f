#include "library/utils/log_storage.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromPath(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString describe(const std::error_code &error, const QString &directory)
{
    return QString::fromStdString(error.message()) + QLatin1String(" (") + directory + QLatin1Char(')');
}

} // namespace

LogStorageBudget::LogStorageBudget(QString directory, FailureReport reportFailure)
    : _directory(std::move(directory)), _reportFailure(std::move(reportFailure))
{
}

void LogStorageBudget::rescan(qint64 now)
{
    QString error;
    _knownSize = directorySize(_directory, &error);
    if (!error.isEmpty())
        _reportFailure(QStringLiteral("Failed to calculate directory size"), error);
    _lastScan = now;
    _fullConfirmed = false;
    ++_scanCount;
}

bool LogStorageBudget::hasRoom(qint64 pendingBytes, qint64 now)
{
    // A clock set back counts as stale too.
    const bool stale = !_lastScan || now < *_lastScan || now - *_lastScan >= rescanIntervalMs;
    const bool reachedLimit = _knownSize + pendingBytes >= limit;
    if (stale || (reachedLimit && !_fullConfirmed)) {
        // Without the folder itself there is nothing to measure, nor anywhere to write: asked again next time.
        const QFileInfo folder(_directory);
        if (!folder.isDir()) {
            _reportFailure(QStringLiteral("Failed to check storage space"),
                           (folder.exists() ? QStringLiteral("not a folder: ") : QStringLiteral("no such folder: ")) +
                               _directory);
            return false;
        }
        rescan(now);
        _fullConfirmed = _knownSize + pendingBytes >= limit;
    }
    return _knownSize + pendingBytes < limit;
}

qint64 directorySize(const QString &directory, QString *error)
{
    qint64 total = 0;
    std::error_code failure;
    fs::recursive_directory_iterator it(toPath(directory), failure);
    for (const fs::recursive_directory_iterator end; !failure && it != end; it.increment(failure)) {
        const fs::file_status status = it->symlink_status(failure);
        std::uintmax_t size = 0;
        if (!failure && fs::is_regular_file(status))
            size = it->file_size(failure);
        // A file removed while the walk runs is simply no longer there.
        if (failure == std::errc::no_such_file_or_directory) {
            failure.clear();
            continue;
        }
        if (failure)
            break;
        total += qint64(size);
    }
    if (failure && error)
        *error = describe(failure, directory);
    return total;
}

QStringList regularFilesIn(const QString &directory, QString *error)
{
    QStringList files;
    std::error_code failure;
    fs::directory_iterator it(toPath(directory), failure);
    for (const fs::directory_iterator end; !failure && it != end; it.increment(failure)) {
        const fs::file_status status = it->symlink_status(failure);
        if (failure)
            break;
        if (fs::is_regular_file(status))
            files.append(fromPath(it->path()));
    }
    if (failure && error)
        *error = describe(failure, directory);
    return files;
}
