/*
 * Reads the environment of the user's login shell by running it with `env -0`: first as a login
 * shell, then plainly, each attempt under a single deadline timer. A non-null _reader means a read
 * is under way. attemptEnded is the one place an attempt ends, whether by exit, start failure or
 * timeout, and it either retries, settles with the parsed variables, or falls back. settle stores
 * the result, marks the object ready and starts any queued re-read before it calls the waiting
 * callbacks.
 */
#include "host/process/login_environment.h"

#include "host/host_log.h"
#include "host/process/process_run.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

// By its full path where it is there: a profile may leave a search path without it.
QString envCommand()
{
    const QString env = QStringLiteral("/usr/bin/env");
    // `-0` ends each entry with a NUL byte, so values that contain newlines are kept whole.
    return (QFileInfo(env).isExecutable() ? env : QStringLiteral("env")) + QStringLiteral(" -0");
}

// Tried in order: csh-family shells refuse "-l" together with "-c", and their per-shell file sets the path.
const QList<QStringList> &attemptArguments()
{
    // Built once, on first use; both forms run env through `-c`.
    static const QList<QStringList> attempts{
        {QStringLiteral("-l"), QStringLiteral("-c"), envCommand()},
        {QStringLiteral("-c"), envCommand()},
    };
    return attempts;
}

} // namespace

LoginEnvironment::LoginEnvironment(QString shell, int timeoutMs, QObject *parent)
    : QObject(parent), _shell(std::move(shell)), _timeoutMs(timeoutMs), _deadline(new QTimer(this))
{
    _deadline->setSingleShot(true);
    connect(_deadline, &QTimer::timeout, this, [this] { attemptEnded(true); });
}

LoginEnvironment::~LoginEnvironment()
{
    // Disconnecting first keeps the end of the killed process from calling attemptEnded on an
    // object being destroyed.
    if (_reader) {
        _reader->disconnect(this);
        signalProcessGroup(_reader->processId(), SIGKILL);
        _reader->waitForFinished(1000);
    }
}

void LoginEnvironment::reload(std::function<void()> done)
{
    // A read is already running, so the callback waits for the read that follows it, not this one.
    if (_reader) {
        _readAgain = true;
        if (done)
            _nextRead.append(std::move(done));
        return;
    }
    if (done)
        _thisRead.append(std::move(done));
    // Every fresh read starts with the login-shell form.
    _attempt = 0;
    startAttempt();
}

void LoginEnvironment::whenReady(std::function<void()> ready)
{
    // Runs synchronously, inside this call.
    if (_ready)
        ready();
    else
        _readyWaiters.append(std::move(ready));
}

void LoginEnvironment::startAttempt()
{
    _reader = new QProcess(this);
    _reader->setProgram(_shell);
    _reader->setArguments(attemptArguments().at(_attempt));
    _reader->setStandardInputFile(QProcess::nullDevice());
    // Its own group, so that a profile that hangs can be ended with everything it started.
    _reader->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(_reader, &QProcess::finished, this, [this] { attemptEnded(false); });
    // Only a failed start is handled here, because other errors also end in `finished`.
    connect(_reader, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            attemptEnded(false);
    });
    // The deadline is started before the process, so a slow start counts against it too.
    _deadline->start(_timeoutMs);
    _reader->start(QIODevice::ReadOnly);
}

void LoginEnvironment::attemptEnded(bool timedOut)
{
    // The exchange makes a second call for the same attempt, such as a finish after a timeout, do
    // nothing.
    QProcess *reader = std::exchange(_reader, nullptr);
    if (!reader)
        return;
    _deadline->stop();
    reader->disconnect(this);
    if (timedOut) {
        signalProcessGroup(reader->processId(), SIGKILL);
        reader->waitForFinished(1000);
    }
    // Output counts only after a normal exit with code 0.
    const bool ran = !timedOut && reader->error() != QProcess::FailedToStart &&
                     reader->exitStatus() == QProcess::NormalExit && reader->exitCode() == 0;
    const QProcessEnvironment read = ran ? parse(reader->readAllStandardOutput()) : QProcessEnvironment();
    const QString stderrText = QString::fromLocal8Bit(reader->readAllStandardError()).trimmed();
    reader->deleteLater();

    // The presence of PATH is the test of success: a shell that prints a message but no variables
    // counts as a failed attempt.
    if (read.contains(QStringLiteral("PATH"))) {
        qCInfo(lcHost).noquote() << QStringLiteral("Read the environment of the login shell %1: %2 variables")
                                        .arg(_shell)
                                        .arg(read.keys().size());
        settle(read, true);
        return;
    }
    // A timeout does not try the next form. With two forms, _attempt goes from 0 to 1 and then
    // stops at 2.
    if (!timedOut && ++_attempt < attemptArguments().size()) {
        startAttempt();
        return;
    }
    const QString reason = timedOut ? QStringLiteral("no answer within %1 ms").arg(_timeoutMs)
                                    : (stderrText.isEmpty() ? QStringLiteral("no environment") : stderrText);
    qCWarning(lcHost).noquote() << QStringLiteral("Cannot read the environment of the login shell %1 (%2); "
                                                  "using the program's own")
                                       .arg(_shell, reason);
    // A reload that fails keeps what an earlier read found.
    if (_fromLoginShell)
        settle(_environment, true);
    else
        settle(QProcessEnvironment::systemEnvironment(), false);
}

void LoginEnvironment::settle(const QProcessEnvironment &environment, bool fromLoginShell)
{
    _environment = environment;
    _fromLoginShell = fromLoginShell;
    _ready = true;
    QList<std::function<void()>> waiting = std::exchange(_readyWaiters, {});
    waiting += std::exchange(_thisRead, {});
    // Callbacks queued during the read move to the new read, which starts before the callbacks
    // run, so a callback that calls reload finds it under way.
    if (std::exchange(_readAgain, false)) {
        _thisRead = std::exchange(_nextRead, {});
        _attempt = 0;
        startAttempt();
    }
    for (const auto &callback : std::as_const(waiting))
        callback();
}

QProcessEnvironment LoginEnvironment::parse(const QByteArray &output)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QStringList ownVariables{QStringLiteral("_"), QStringLiteral("SHLVL"), QStringLiteral("PWD"),
                                          QStringLiteral("OLDPWD")};
    QProcessEnvironment environment;
    bool first = true;
    for (QByteArray entry : output.split('\0')) {
        if (first) {
            // Whatever a profile printed comes before the first variable.
            const qsizetype equals = entry.indexOf('=');
            // For the entry "Welcome\nPATH=/bin", '=' is at 12 and the last newline before it is
            // at 7, so the entry becomes "PATH=/bin".
            const qsizetype newline = entry.lastIndexOf('\n', equals);
            if (equals > 0 && newline >= 0)
                entry = entry.mid(newline + 1);
            first = false;
        }
        const qsizetype equals = entry.indexOf('=');
        if (equals <= 0)
            continue;
        const QString key = QString::fromLocal8Bit(entry.left(equals));
        // Keys containing anything other than letters, digits and underscores are dropped.
        if (!name.match(key).hasMatch() || ownVariables.contains(key))
            continue;
        // Only the first '=' splits the entry, so "A=b=c" gives key A and value "b=c".
        environment.insert(key, QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return environment;
}
