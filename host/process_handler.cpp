/*
 * Serves four requests for command-line runs. startProcess checks its arguments, joins the command
 * and its arguments into one /bin/sh command line, keeps a new ProcessRun in _runs under an
 * increasing id, and launches it once the login environment is ready. Each run's finish callback
 * removes its entry and answers the request. cancelProcess and isProcessRunning act only on runs
 * marked as processing. All runs share one LoginEnvironment, which is reloaded at construction, on
 * request, and after an exit code of 127.
 */
#include "host/process_handler.h"

#include "host/host_log.h"
#include "host/process/process_run.h"
#include "host/request_router.h"

using engine::MethodResult;
using engine::Value;
using engine::ValueMap;

namespace {

// Only a kind equal to this string marks a run as processing.
const QString processingKind = QStringLiteral("processing");

} // namespace

ProcessHandler::ProcessHandler(RequestRouter &router, std::unique_ptr<LoginShell> shell, int environmentTimeoutMs)
    : _router(router), _environment(std::make_unique<LoginEnvironment>(shell->path(), environmentTimeoutMs))
{
    // The first read begins at once; runs requested before it ends wait in whenReady.
    _environment->reload();
    router.on(QStringLiteral("startProcess"), [this](const Value &arguments, const RequestRouter::Reply &reply) {
        const ValueMap map = arguments.toMap();
        if (!engine::isMap(arguments) || !engine::isString(map.value(QStringLiteral("command"))) ||
            !engine::isStringList(map.value(QStringLiteral("arguments")))) {
            reply(RequestRouter::invalidArgument(
                QStringLiteral("Invalid arguments for startProcess. Expected command and arguments")));
            return;
        }
        const Value kind = map.value(QStringLiteral("kind"));
        // A missing or null stdin means no input, and the shell then reads from nothing.
        const Value input = map.value(QStringLiteral("stdin"));
        if (!engine::isNull(input) && !engine::isString(input)) {
            reply(RequestRouter::invalidArgument(
                QStringLiteral("Invalid arguments for startProcess. stdin must be a string")));
            return;
        }
        startProcess(map.value(QStringLiteral("command")).toString(),
                     map.value(QStringLiteral("arguments")).toStringList(),
                     engine::isString(kind) && kind.toString() == processingKind,
                     engine::isString(input) ? std::optional<QByteArray>(input.toString().toUtf8()) : std::nullopt,
                     reply);
    });
    router.on(QStringLiteral("cancelProcess"), [this](const Value &, const RequestRouter::Reply &reply) {
        qCInfo(lcHost).noquote() << "Received cancelProcess";
        // The reply is true whether or not anything was running.
        cancelProcessing();
        reply(MethodResult::success(true));
    });
    router.on(QStringLiteral("reloadLoginEnvironment"), [this](const Value &, const RequestRouter::Reply &reply) {
        // The reply is sent only once the reload has settled.
        _environment->reload([reply] { reply(MethodResult::success()); });
    });
    router.on(QStringLiteral("isProcessRunning"), [this](const Value &, const RequestRouter::Reply &reply) {
        reply(MethodResult::success(processingRunCount() > 0));
    });
}

ProcessHandler::~ProcessHandler()
{
    // Runs still waiting for the environment are never started.
    _environment.reset();
    // Leaving the program ends what it started; each run's own destructor stops its group.
    for (const Entry &entry : std::as_const(_runs))
        delete entry.run.data();
}

int ProcessHandler::processingRunCount() const
{
    // The run is checked as well, because its QPointer becomes null once the object is deleted.
    return int(std::count_if(_runs.cbegin(), _runs.cend(), [](const Entry &e) { return e.processing && e.run; }));
}

void ProcessHandler::startProcess(const QString &command, const QStringList &arguments, bool processing,
                                  std::optional<QByteArray> input, std::function<void(const MethodResult &)> reply)
{
    // Argument values are never logged: one may carry a password.
    qCInfo(lcHost).noquote() << "Starting process with command:" << command << "and arguments:" << arguments.size();
    // The client quoted every argument for /bin/sh already; the command goes first as it is.
    QStringList words{command};
    words += arguments;
    // For example, the command "ls" with the arguments "-l" and "'a b'" gives "ls -l 'a b'".
    const QString commandLine = words.join(QLatin1Char(' '));

    // Ids start at 1 and only grow, so each one names a single request.
    const quint64 id = ++_nextRunId;
    auto onPiece = [this](ProcessRun::Stream stream, const QString &piece) {
        _router.sendEvent(stream == ProcessRun::Stream::output ? QStringLiteral("cliOutput")
                                                                : QStringLiteral("cliError"),
                          piece);
    };
    auto onFinished = [this, id, reply](const ProcessRun::Result &result) {
        // take removes the entry, so later cancels and launches no longer see it.
        const Entry entry = _runs.take(id);
        // deleteLater is used because this callback runs inside the run's own code.
        if (entry.run)
            entry.run->deleteLater();
        if (!result.startError.isEmpty()) {
            qCWarning(lcHost).noquote() << "Cannot start the shell:" << result.startError;
            reply(MethodResult::error(QStringLiteral("START_FAILED"), result.startError));
            return;
        }
        qCInfo(lcHost).noquote() << "Process terminated with status:" << result.exitCode;
        // The shell's "command not found": the user may have installed the tool since the environment was read.
        if (result.exitCode == 127 && !result.cancelled)
            _environment->reload();
        ValueMap answer{{QStringLiteral("exitCode"), result.exitCode},
                        {QStringLiteral("output"), result.output},
                        {QStringLiteral("error"), result.error}};
        if (result.cancelled)
            answer.insert(QStringLiteral("cancelled"), true);
        reply(MethodResult::success(answer));
    };

    // The run has no parent: it is deleted by its finish callback or by this handler's destructor.
    auto *run = new ProcessRun(commandLine, onPiece, onFinished, nullptr, std::move(input));
    _runs.insert(id, Entry{run, processing});
    // When the environment is already ready, the launch happens inside this call.
    _environment->whenReady([this, id] { launch(id); });
}

void ProcessHandler::launch(quint64 id)
{
    // An unknown id gives a default entry whose run is null.
    const QPointer<ProcessRun> run = _runs.value(id).run;
    if (!run)
        return;
    qCInfo(lcHost).noquote() << "Attempting to launch process";
    run->start(_environment->environment());
    // start can report the end at once, as for a run cancelled while it waited, and that removes
    // the entry, so a finished run is not logged as launched.
    if (_runs.contains(id))
        qCInfo(lcHost).noquote() << QStringLiteral("Process launched - PID: %1, PGID set result: %2")
                                        .arg(run->pid())
                                        .arg(run->processGroupResult());
}

void ProcessHandler::cancelProcessing()
{
    qCInfo(lcHost).noquote() << "Starting process cleanup";
    int stopped = 0;
    for (const Entry &entry : std::as_const(_runs)) {
        // Runs not marked as processing are left running.
        if (!entry.processing || !entry.run)
            continue;
        qCInfo(lcHost).noquote() << "Stopping process group" << entry.run->pid();
        entry.run->cancel();
        ++stopped;
    }
    if (stopped == 0)
        qCInfo(lcHost).noquote() << "No active process found during cleanup";
    qCInfo(lcHost).noquote() << "Process cleanup completed - all references cleared";
}
