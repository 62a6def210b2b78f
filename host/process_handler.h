#pragma once

#include "engine/method_call.h"
#include "host/process/login_environment.h"
#include "host/process/login_shell.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class ProcessRun;
class RequestRouter;

// Runs the app library's command lines: "startProcess", "cancelProcess" and "isProcessRunning" on the drop channel,
// with the tools' output streamed back as "cliOutput" and "cliError". Any number of runs go on at once, each
// answered with its own result when its shell has ended.
//
// Every line is read by /bin/sh, never by the user's login shell: fish or csh would read the tool runner's quoting
// differently, and a file name could then turn into a command. The login shell gives the environment instead, read
// once at start (runs asked for meanwhile wait for it), again when a run's shell reports a command not found (exit
// code 127), and on "reloadLoginEnvironment", which the app library sends when a tool is missing or a tool path
// changes; that request is answered with null once the new environment is in place.
//
// Cancelling tells processing runs from probes. A "startProcess" map may carry "kind": "processing" (a tool
// working on the user's files); anything else, or no "kind" as older clients send, is a probe (a "which", an
// ffprobe). "cancelProcess" ends the whole process group of every processing run, and "isProcessRunning"
// answers whether a processing run is under way; probes are never stopped and never counted, so tool checks go
// on while a tool runs or is cancelled. A processing run ended by "cancelProcess" adds "cancelled": true to its
// reply. A "startProcess" map may also carry "stdin", a string written to the shell's standard input, which is then
// closed; it is how a secret reaches a tool without a command line, and it is never logged. Peers that know
// nothing of these entries ignore them and see the original contract.
class ProcessHandler
{
public:
    explicit ProcessHandler(RequestRouter &router, std::unique_ptr<LoginShell> shell = passwordDatabaseLoginShell(),
                            int environmentTimeoutMs = LoginEnvironment::defaultTimeoutMs);
    ~ProcessHandler();

    ProcessHandler(const ProcessHandler &) = delete;
    ProcessHandler &operator=(const ProcessHandler &) = delete;

    // The processing runs under way.
    int processingRunCount() const;
    const LoginEnvironment &environment() const { return *_environment; }

private:
    struct Entry {
        QPointer<ProcessRun> run;
        bool processing = false;
    };

    void startProcess(const QString &command, const QStringList &arguments, bool processing,
                      std::optional<QByteArray> input, std::function<void(const engine::MethodResult &)> reply);
    void launch(quint64 id);
    void cancelProcessing();

    RequestRouter &_router;
    std::unique_ptr<LoginEnvironment> _environment;
    QHash<quint64, Entry> _runs;
    quint64 _nextRunId = 0;
};
