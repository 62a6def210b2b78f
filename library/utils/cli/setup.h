#pragma once

#include "library/utils/cli/run_result.h"
#include "library/utils/cli/setup_step.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

// The guided setup of the tools: a package manager, then each tool, installed where missing, then a check that
// every tool is found.
namespace cliSetup {

using OnError = std::function<void(const QString &message, SetupStep step)>;
using OnProgress = std::function<void(SetupStep step)>;
using OnComplete = std::function<void()>;
// Runs one command and returns its result whatever the exit code. Checks run as probes; installs as processing
// runs, which the user's cancel stops.
using Run = std::function<QCoro::Task<RunResult>(QString command, QStringList arguments, ProcessKind kind)>;

// Runs the flow once. `onComplete` comes once, only after every tool was found; a flow that reported an error
// never completes. A later flow, or `stop`, supersedes this one: it ends after its current command and reports
// nothing more.
QCoro::Task<> setup(OnError onError, OnProgress onProgress, OnComplete onComplete, Run run);
void stop();

// The text of the last failure, shown under the failed step.
QString lastErrorMessage();
void setLastErrorMessage(const QString &message);

} // namespace cliSetup
