#pragma once

#include "host/process/utf8_pieces.h"

#include <QObject>
#include <QProcess>

#include <functional>
#include <optional>

// One command line run by /bin/sh as the leader of its own process group. It streams what it reads from standard
// output and standard error, piece by piece, and reports once when the shell has ended.
class ProcessRun : public QObject
{
    Q_OBJECT
public:
    struct Result {
        int exitCode = 0; // the exit code, or the signal number when a signal ended the shell
        QString output;   // empty when the collected bytes are not valid UTF-8
        QString error;
        bool cancelled = false;
        QString startError; // set when the shell could not be started; nothing else is then
    };
    enum class Stream { output, error };
    using PieceSink = std::function<void(Stream stream, const QString &piece)>;
    using FinishSink = std::function<void(const Result &result)>;

    // The shell that reads every command line, whatever the user's login shell is: its quoting is what the tool
    // runner writes.
    static constexpr auto shell = "/bin/sh";

    // `input`, when given, is written to the shell's standard input, which is then closed (a password reaches a
    // tool this way, never on a command line); without it the shell reads from nothing.
    ProcessRun(const QString &commandLine, PieceSink onPiece, FinishSink onFinished, QObject *parent = nullptr,
               std::optional<QByteArray> input = std::nullopt);
    ~ProcessRun() override;

    // Launches the shell with `environment` without waiting for it; the finish sink is called exactly once, also
    // when the shell cannot be started or the run was cancelled before it started.
    void start(const QProcessEnvironment &environment);
    qint64 pid() const { return _process.processId(); }
    // Makes sure the shell leads its own group: 0 when it does, -1 otherwise.
    int processGroupResult() const;

    // Ends the whole process group: the shell, the tool and whatever the tool started. Stragglers that ignore
    // the polite signal are killed after a grace period, short enough that a cancel feels immediate.
    void cancel();

    static constexpr int killGraceMs = 500;

private:
    void read(Stream stream);
    void finish(int exitCode, QProcess::ExitStatus status);
    void failToStart(QProcess::ProcessError error);

    QProcess _process;
    PieceSink _onPiece;
    FinishSink _onFinished;
    QByteArray _collected[2];
    Utf8Pieces _pieces[2];
    std::optional<QByteArray> _input;
    qint64 _group = 0; // the shell's process group, kept past the shell's end
    bool _cancelled = false;
    bool _finished = false;
};

// Sends `signal` to every process of group `group`; returns whether any received it.
bool signalProcessGroup(qint64 group, int signal);
