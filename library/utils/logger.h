#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <source_location>

class LogStorageBudget;
class QFile;
class QTimer;

enum class LogLevel { info, warning, error };

// The app library's one logger: every call is echoed to the console at once and written to this run's log file
// in batches, 100 ms after the last of a burst.
class Logger
{
public:
    // Never fails. `caller` names the calling function in the file line.
    void log(const QString &message, LogLevel level = LogLevel::info,
             std::source_location caller = std::source_location::current());

    // Opens the logs folder in the file manager; does nothing before start-up has finished.
    QCoro::Task<> openLogsFolder();

    // Construction (the global instance, or a test's own in a folder of its choosing) and what tests inspect.

    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    // Starts up at once: creates `logsDirectory`, removes logs older than a week and opens this run's file, named
    // after the application and the start time. The global logger uses the documents folder's "logs" and the
    // system clock; tests pass their own. A failed start-up leaves the logger console-only.
    explicit Logger(QString logsDirectory, Clock clock = &QDateTime::currentMSecsSinceEpoch);
    // Writes what is still pending, as quitting the application does.
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    bool isReady() const { return _ready; }
    QString logFile() const { return _logFile; }
    QString logsDirectory() const { return _logsDirectory; }
    // How many batches have reached the file.
    int writeCount() const { return _writeCount; }
    // How many times the logs folder has been walked to learn its size.
    int storageScanCount() const;

    static constexpr qint64 rotationSize = 5 * 1024 * 1024;
    // Lines kept for the file while writing to it fails; later ones are dropped.
    static constexpr qint64 pendingLimit = 1024 * 1024;
    static constexpr int flushDelayMs = 100;

private:
    void startUp();
    void cleanOldLogs();
    // Opens `_logFile` for writing; returns the error text, empty on success.
    QString openWriter(bool truncate);
    void flush();
    void rotateIfNeeded();
    QString callerName(const std::source_location &caller);
    // Writes a line about the logger's own failure straight away, or prints it when even that fails.
    void recordFailure(const QString &what, const QString &error);

    QString _logFile;
    std::unique_ptr<QFile> _writer;
    bool _ready = false;
    QString _appName;
    QString _appVersion;
    QString _logsDirectory;
    QByteArray _pendingLines;
    QString _writeError; // why the last flush failed; empty once one succeeds
    std::unique_ptr<QTimer> _flushTimer;
    Clock _clock;
    std::unique_ptr<LogStorageBudget> _storage;
    int _writeCount = 0;
    QHash<const char *, QString> _callerNames;
};

Logger &logger();
