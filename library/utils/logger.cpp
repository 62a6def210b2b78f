#include "library/utils/logger.h"

#include "library/utils/log_format.h"
#include "library/utils/log_storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

namespace {

constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;
// Files whose age in whole days is above this are removed at start-up.
constexpr qint64 keptDays = 6;

void printToConsole(const QString &text)
{
    qDebug().noquote() << text;
}

QString device()
{
    return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::prettyProductName();
}

} // namespace

Logger::Logger(QString logsDirectory, Clock clock)
    : _logsDirectory(std::move(logsDirectory)), _flushTimer(std::make_unique<QTimer>()), _clock(std::move(clock)),
      _storage(std::make_unique<LogStorageBudget>(
          _logsDirectory, [this](const QString &what, const QString &error) { recordFailure(what, error); }))
{
    _flushTimer->setSingleShot(true);
    _flushTimer->setInterval(flushDelayMs);
    _flushTimer->callOnTimeout([this] { flush(); });
    // Lines of the last moments before quitting would otherwise never reach the file.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, _flushTimer.get(), [this] {
            _flushTimer->stop();
            flush();
        });
    }
    startUp();
}

Logger::~Logger()
{
    _flushTimer->stop();
    flush();
}

int Logger::storageScanCount() const
{
    return _storage->scanCount();
}

void Logger::startUp()
{
    _appName = QCoreApplication::applicationName();
    _appVersion = QCoreApplication::applicationVersion();
    if (!QDir().mkpath(_logsDirectory)) {
        recordFailure(QStringLiteral("Failed to initialize logger"),
                      QStringLiteral("cannot create the folder ") + _logsDirectory);
        return;
    }
    printToConsole(QStringLiteral("Logs directory: ") + _logsDirectory);
    cleanOldLogs();

    const qint64 started = _clock();
    _logFile = _logsDirectory + QLatin1Char('/') + _appName + QLatin1Char('_') + QString::number(started)
               + QLatin1String(".log");
    // Two runs started in the same millisecond share one file and one header.
    const bool existed = QFileInfo::exists(_logFile);
    QString error = openWriter(false);
    if (error.isEmpty() && !existed) {
        const QByteArray header =
            logformat::header(_appName, _appVersion, device(), QDateTime::fromMSecsSinceEpoch(started)).toUtf8();
        if (_writer->write(header) != header.size())
            error = _writer->errorString();
    }
    if (!error.isEmpty()) {
        _writer.reset();
        recordFailure(QStringLiteral("Failed to initialize logger"), error);
        return;
    }
    rotateIfNeeded();
    _storage->rescan(_clock());
    _ready = true;
}

void Logger::cleanOldLogs()
{
    const qint64 now = _clock();
    QString error;
    const QStringList files = regularFilesIn(_logsDirectory, &error);
    if (!error.isEmpty()) {
        recordFailure(QStringLiteral("Failed to clean old logs"), error);
        return;
    }
    for (const QString &path : files) {
        const QDateTime modified = QFileInfo(path).lastModified();
        if (!modified.isValid() || (now - modified.toMSecsSinceEpoch()) / msPerDay <= keptDays)
            continue;
        // One file that cannot go must not keep the others.
        QFile file(path);
        if (!file.remove())
            recordFailure(QStringLiteral("Failed to clean old logs"),
                          file.errorString() + QLatin1String(" (") + path + QLatin1Char(')'));
    }
}

QString Logger::openWriter(bool truncate)
{
    // Unbuffered, so that a failed write shows at once and nothing waits in a buffer of QFile's own.
    _writer = std::make_unique<QFile>(_logFile);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (truncate ? QIODevice::Truncate : QIODevice::Append);
    if (_writer->open(mode))
        return {};
    const QString error = _writer->errorString();
    _writer.reset();
    return error;
}

void Logger::log(const QString &message, LogLevel level, std::source_location caller)
{
    printToConsole(message);
    if (!_ready || !_writer)
        return;
    // The check does not touch the disk, so one clock reading serves it and the line. Local time is worked out
    // once per line, as each conversion consults the time zone.
    const qint64 now = _clock();
    // While the file takes nothing (a full disk, a folder gone read-only) lines wait, but not without end.
    if (!_writeError.isEmpty() && _pendingLines.size() >= pendingLimit) {
        recordFailure(QStringLiteral("Failed to write log"), _writeError);
        return;
    }
    if (!_storage->hasRoom(_pendingLines.size(), now)) {
        printToConsole(QStringLiteral("Storage space exceeded limits"));
        return;
    }
    _pendingLines +=
        logformat::line(QDateTime::fromMSecsSinceEpoch(now), level, callerName(caller), message).toUtf8();
    _flushTimer->start();
}

QString Logger::callerName(const std::source_location &caller)
{
    // The compiler keeps one signature text per function for the life of the program, so its address is a key.
    const char *signature = caller.function_name();
    auto found = _callerNames.constFind(signature);
    if (found == _callerNames.constEnd())
        found = _callerNames.insert(signature, logformat::callerName(signature));
    return *found;
}

void Logger::flush()
{
    if (_pendingLines.isEmpty() || !_writer)
        return;
    const qint64 written = _writer->write(_pendingLines);
    if (written > 0) {
        _storage->addWritten(written);
        // What did reach the file is not written twice when the rest is retried.
        _pendingLines.remove(0, written);
    }
    if (!_pendingLines.isEmpty()) {
        _writeError = _writer->errorString();
        recordFailure(QStringLiteral("Failed to flush log buffer"), _writeError);
        return;
    }
    _writeError.clear();
    ++_writeCount;
    rotateIfNeeded();
}

void Logger::rotateIfNeeded()
{
    if (QFileInfo(_logFile).size() <= rotationSize)
        return;
    _writer.reset();
    const QString backup = _logFile + QLatin1String(".bak");
    QString error;
    QFile oldBackup(backup);
    if (oldBackup.exists() && !oldBackup.remove())
        error = oldBackup.errorString();
    QFile current(_logFile);
    if (error.isEmpty() && !current.rename(backup))
        error = current.errorString();
    if (!error.isEmpty()) {
        // Keep logging into the large file rather than going quiet; the next flush tries again.
        openWriter(false);
        recordFailure(QStringLiteral("Failed to rotate logs"), error);
        return;
    }
    // The file continues empty, without a header.
    error = openWriter(true);
    if (!error.isEmpty())
        recordFailure(QStringLiteral("Failed to rotate logs"), error);
    _storage->rescan(_clock());
}

void Logger::recordFailure(const QString &what, const QString &error)
{
    const QByteArray line = logformat::failureLine(QDateTime::fromMSecsSinceEpoch(_clock()), what, error).toUtf8();
    // A line written into a log file that was removed with its folder would be lost: the console gets it then.
    if (_writer && QFileInfo::exists(_logFile) && _writer->write(line) == line.size()) {
        _storage->addWritten(line.size());
        return;
    }
    printToConsole(QStringLiteral("Logger error: ") + what + QLatin1String(": ") + error);
}

QCoro::Task<> Logger::openLogsFolder()
{
    if (!_ready)
        co_return;
    // Run directly, not through a shell: the folder is one argument whatever its characters.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({_logsDirectory});
    if (!opener.startDetached())
        recordFailure(QStringLiteral("Failed to open logs folder"), opener.errorString());
    co_return;
}

Logger &logger()
{
    // Never destroyed, so that objects torn down during exit can still log; what is pending is written when the
    // application quits.
    static Logger *instance =
        new Logger(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1String("/logs"));
    return *instance;
}
