/*
 * Runs the guided tool setup as a coroutine: it looks for a package manager, checks each tool in
 * `setupTools` and installs the missing ones, then checks all of them again before completing.
 * Every command goes through the caller's `Run`. A process-wide counter lets a newer flow or
 * `stop` supersede an older one. Each Flow records the counter when it is built and, after every
 * await, returns silently once the counter has moved on. Progress, errors and completion leave
 * through the three callbacks, and the last error text is kept apart for the setup screen.
 */
#include "library/utils/cli/setup.h"

#include "library/state.h"
#include "library/utils/cli/package_manager.h"
#include "library/utils/cli/tool_catalogue.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QElapsedTimer>

namespace cliSetup {

namespace {

// Ties a catalogue identifier to the two steps reported for that tool.
struct SetupTool {
    const char *toolId; // in the tool catalogue, which gives the formula and the executables accepted
    SetupStep checking;
    SetupStep installing;
};

// In installation order.
const SetupTool setupTools[] = {
    {"7z", SetupStep::checkingSevenZip, SetupStep::installingSevenZip},
    {"ffmpeg", SetupStep::checkingFfmpeg, SetupStep::installingFfmpeg},
    {"imagemagick", SetupStep::checkingImageMagick, SetupStep::installingImageMagick},
    {"yt-dlp", SetupStep::checkingYtDlp, SetupStep::installingYtDlp},
    {"gallery-dl", SetupStep::checkingGalleryDl, SetupStep::installingGalleryDl},
    {"gifski", SetupStep::checkingGifski, SetupStep::installingGifski},
};

// Incremented by each new Flow and by `stop`; the value a Flow took at construction identifies it.
quint64 &runNumber()
{
    static quint64 number = 0;
    return number;
}

QString &lastError()
{
    static QString text;
    return text;
}

const CliTool &catalogueTool(const SetupTool &tool)
{
    // Dereferenced without a check, so every toolId in setupTools must exist in the catalogue;
    // find returns nullptr otherwise.
    return *toolCatalogue::find(QString::fromLatin1(tool.toolId));
}

class Flow
{
public:
    // Taking the incremented counter makes any flow still running stale.
    Flow(OnError onError, OnProgress onProgress, OnComplete onComplete, Run run)
        : _onError(std::move(onError)), _onProgress(std::move(onProgress)), _onComplete(std::move(onComplete)),
          _run(std::move(run)), _number(++runNumber())
    {
    }

    QCoro::Task<> run()
    {
        logger().log(QStringLiteral("[_CliSetup] Starting setup..."));
        QElapsedTimer stopwatch;
        stopwatch.start();
        try {
            report(SetupStep::checkingHomebrew);
            const PackageManagerChoice choice = co_await findManager();
            // Checked after each await, so a flow superseded while waiting returns without
            // reporting and cannot overwrite a newer flow's progress or error.
            if (superseded())
                co_return;
            // Stored before homebrewInstalled is reported, because that step's message reads the
            // stored choice.
            packageManagers::setChoice(choice);
            // An unusable choice goes on only when every tool is already present; the loop below
            // then installs nothing.
            if (!choice.usable()) {
                // Without a manager setup still passes when nothing is to be installed.
                const bool complete = co_await allToolsFound();
                if (superseded())
                    co_return;
                if (!complete) {
                    report(SetupStep::installingHomebrew);
                    // The failure is shown under installingHomebrew, with unusableReason as its
                    // text.
                    _onError(packageManagers::unusableReason(choice), SetupStep::installingHomebrew);
                    co_return;
                }
            }
            report(SetupStep::homebrewInstalled);

            for (const SetupTool &tool : setupTools) {
                report(tool.checking);
                const bool present = co_await found(catalogueTool(tool));
                if (superseded())
                    co_return;
                if (present)
                    continue;
                report(tool.installing);
                const QString formula = catalogueTool(tool).formula;
                bool installed = false;
                // With an unusable choice this point is reached only if a tool that was found
                // earlier is now missing, and then it counts as not installed.
                if (choice.usable()) {
                    const InstallCommand install = packageManagers::installCommand(*choice.manager, formula);
                    const RunResult result = co_await _run(install.command, install.arguments, ProcessKind::processing);
                    // Only the exit code decides, since Run returns non-zero codes as results
                    // instead of raising.
                    installed = result.exitCode == 0;
                }
                if (superseded())
                    co_return;
                if (!installed) {
                    _onError(QStringLiteral("Failed to install ") + formula, tool.installing);
                    co_return;
                }
            }

            // A second pass catches an install that exited 0 but left no executable on the search
            // path; it reports no steps of its own and fails as finishingUp.
            for (const SetupTool &tool : setupTools) {
                const bool present = co_await found(catalogueTool(tool));
                if (superseded())
                    co_return;
                if (!present) {
                    _onError(QStringLiteral("Failed to verify ") + catalogueTool(tool).executable +
                                 QStringLiteral(" installation"),
                             SetupStep::finishingUp);
                    co_return;
                }
            }

            report(SetupStep::finishingUp);
            // Whole seconds: the elapsed milliseconds divided by 1000, so 12,900 ms logs as 12s.
            logger().log(QStringLiteral("[_CliSetup] Setup completed in %1s").arg(stopwatch.elapsed() / 1000));
            _onComplete();
        } catch (const std::exception &error) {
            if (superseded())
                co_return;
            // Anything a Run raises ends the flow here. The failed step is the one the state's
            // setupStep holds, or checkingHomebrew when it holds none.
            const QString text = errorText(error);
            logger().log(QStringLiteral("[_CliSetup] Error: ") + text, LogLevel::error);
            _onError(text, setupStep().value().value_or(SetupStep::checkingHomebrew));
        }
    }

private:
    bool superseded() const
    {
        if (_number == runNumber())
            return false;
        logger().log(QStringLiteral("[_CliSetup] Stopped: superseded or cancelled"));
        return true;
    }

    void report(SetupStep step)
    {
        logger().log(QStringLiteral("[_CliSetup] Progress: ") + setupStepMessage(step) + QStringLiteral(" (") +
                     QString::number(setupStepFraction(step)) + QLatin1Char(')'));
        _onProgress(step);
    }

    QCoro::Task<bool> onSearchPath(QString executable)
    {
        const QString which = QStringLiteral("which");
        const QStringList arguments{executable};
        // A probe, so the user's cancel does not stop it; which exits with 0 when the name is on
        // the search path.
        const RunResult result = co_await _run(which, arguments, ProcessKind::probe);
        co_return result.exitCode == 0;
    }

    // The catalogue's executable, or an older name it accepts (ImageMagick 6's convert, p7zip's 7z).
    QCoro::Task<bool> found(const CliTool &tool)
    {
        // The primary name first, then each fallback, stopping at the first one found; for 7z that
        // is 7zz, then 7z.
        const QStringList names = QStringList{tool.executable} + tool.fallbackExecutables;
        for (const QString &name : names) {
            if (co_await onSearchPath(name))
                co_return true;
        }
        co_return false;
    }

    QCoro::Task<bool> allToolsFound()
    {
        for (const SetupTool &tool : setupTools) {
            if (!co_await found(catalogueTool(tool)))
                co_return false;
        }
        co_return true;
    }

    QCoro::Task<PackageManagerChoice> findManager()
    {
        PackageManagerChoice choice;
        choice.searched = true;
        // Takes the first manager, in all()'s order, that which finds, so brew wins over a
        // distribution's manager.
        for (const PackageManager &manager : packageManagers::all()) {
            if (co_await onSearchPath(manager.name)) {
                choice.manager = &manager;
                break;
            }
        }
        // pkexec is looked for only when the chosen manager needs it; searched stays true even
        // when nothing was found, which the homebrewInstalled message relies on.
        if (choice.manager && choice.manager->needsPkexec)
            choice.pkexecMissing = !co_await onSearchPath(QStringLiteral("pkexec"));
        co_return choice;
    }

    OnError _onError;
    OnProgress _onProgress;
    OnComplete _onComplete;
    Run _run;
    quint64 _number;
};

} // namespace

QCoro::Task<> setup(OnError onError, OnProgress onProgress, OnComplete onComplete, Run run)
{
    // The Flow lives in this coroutine's frame, so its callbacks stay alive until run() ends.
    Flow flow(std::move(onError), std::move(onProgress), std::move(onComplete), std::move(run));
    co_await flow.run();
}

void stop()
{
    // Makes every running flow stale, so each ends at its next superseded check; the command
    // already in progress is not stopped here.
    ++runNumber();
}

QString lastErrorMessage()
{
    return lastError();
}

void setLastErrorMessage(const QString &message)
{
    lastError() = message;
}

} // namespace cliSetup
