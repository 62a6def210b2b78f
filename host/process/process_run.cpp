#include "host/process/process_run.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <unistd.h>

bool signalProcessGroup(qint64 group, int signal)
{
    return group > 1 && ::kill(-static_cast<pid_t>(group), signal) == 0;
}

ProcessRun::ProcessRun(const QString &commandLine, PieceSink onPiece, FinishSink onFinished, QObject *parent,
                       std::optional<QByteArray> input)
    : QObject(parent), _onPiece(std::move(onPiece)), _onFinished(std::move(onFinished)), _input(std::move(input))
{
    _process.setProgram(QString::fromLatin1(shell));
    _process.setArguments({QStringLiteral("-c"), commandLine});
    // A group of its own, set in the child before the shell starts, so nothing it spawns can escape a cancel.
    _process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // A process group that is not the terminal's foreground group is stopped when it reads the terminal (tools
    // such as ffmpeg read standard input for key presses), so the runs read from nothing instead.
    if (!_input)
        _process.setStandardInputFile(QProcess::nullDevice());
    connect(&_process, &QProcess::readyReadStandardOutput, this, [this] { read(Stream::output); });
    connect(&_process, &QProcess::readyReadStandardError, this, [this] { read(Stream::error); });
    connect(&_process, &QProcess::started, this, [this] { _group = _process.processId(); });
    connect(&_process, &QProcess::finished, this, &ProcessRun::finish);
    connect(&_process, &QProcess::errorOccurred, this, &ProcessRun::failToStart);
}

ProcessRun::~ProcessRun()
{
    _process.disconnect(this);
    if (_process.state() != QProcess::NotRunning) {
        signalProcessGroup(_process.processId(), SIGKILL);
        _process.waitForFinished(1000);
    }
}

void ProcessRun::start(const QProcessEnvironment &environment)
{
    if (_cancelled) {
        // Cancelled while it waited for the environment: it ends as a cancelled run would, having run nothing.
        _finished = true;
        Result result;
        result.exitCode = SIGTERM;
        result.cancelled = true;
        _onFinished(result);
        return;
    }
    _process.setProcessEnvironment(environment);
    if (!_input) {
        _process.start(QIODevice::ReadOnly);
        return;
    }
    // Written once the shell runs, then closed so that a tool reading to the end of its input goes on.
    _process.start(QIODevice::ReadWrite);
    _process.write(*_input);
    _process.closeWriteChannel();
    _input->fill('\0');
    _input.reset();
}

void ProcessRun::failToStart(QProcess::ProcessError error)
{
    // Other errors (a crash, a failed read) end in `finished` as well.
    if (error != QProcess::FailedToStart || _finished)
        return;
    _finished = true;
    Result result;
    result.exitCode = -1;
    result.startError = _process.errorString();
    _onFinished(result);
}

int ProcessRun::processGroupResult() const
{
    const pid_t pid = static_cast<pid_t>(_process.processId());
    if (pid <= 0)
        return -1;
    // Both sides set the group, whichever runs first; once the shell has started, only the child's call counts.
    ::setpgid(pid, pid);
    return ::getpgid(pid) == pid ? 0 : -1;
}

void ProcessRun::cancel()
{
    if (_finished)
        return;
    _cancelled = true;
    const qint64 group = _process.processId();
    signalProcessGroup(group, SIGTERM);
    // A stopped process acts on SIGTERM only once it runs again.
    signalProcessGroup(group, SIGCONT);
    // The timer outlives this run: the shell may end at once while a child that ignores SIGTERM lingers.
    QTimer::singleShot(killGraceMs, QCoreApplication::instance(), [group] { signalProcessGroup(group, SIGKILL); });
}

void ProcessRun::read(Stream stream)
{
    const int index = static_cast<int>(stream);
    const QByteArray bytes =
        stream == Stream::output ? _process.readAllStandardOutput() : _process.readAllStandardError();
    if (bytes.isEmpty())
        return;
    _collected[index] += bytes;
    const std::optional<QString> piece = _pieces[index].feed(bytes);
    if (piece && !piece->isEmpty())
        _onPiece(stream, *piece);
}

void ProcessRun::finish(int exitCode, QProcess::ExitStatus)
{
    if (_finished)
        return;
    // The run is the shell: what it left running in its group (a tool whose shell was killed, a job sent to the
    // background) would live on with no one to stop it.
    signalProcessGroup(_group, SIGKILL);
    // Whatever the shell wrote before it ended is in the pipes now; take it before reporting, so no late output
    // is lost and every piece is sent before the result.
    read(Stream::output);
    read(Stream::error);
    _finished = true;
    Result result;
    // On a crash exit QProcess keeps the number of the signal that ended the shell as its exit code.
    result.exitCode = exitCode;
    result.output = Utf8Pieces::decodeWhole(_collected[0]);
    result.error = Utf8Pieces::decodeWhole(_collected[1]);
    result.cancelled = _cancelled;
    _onFinished(result);
}
