// Start-up's search for the tools' paths: each path found on the search path is stored in the tool's setting,
// where the availability checks and the runner find it.

#include "library/services/settings_service.h"
#include "library/utils/async.h"
#include "library/utils/cli.h"
#include "library/utils/cli/tool_catalogue.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <chrono>

using namespace std::chrono_literals;

QCoro::Task<> Cli::detectToolPaths()
{
    logger().log(QStringLiteral("[CLI] Auto-detecting CLI tool paths..."));
    // One after the other: start-up has time, and the host stays free for the availability pass.
    for (const CliTool *tool : toolCatalogue::detectionOrder())
        co_await detectToolPath(*tool);
    logger().log(QStringLiteral("[CLI] CLI tool auto-detection completed"));
}

QCoro::Task<> Cli::detectToolPath(const CliTool &tool)
{
    std::optional<QString> stored;
    try {
        stored = co_await SettingsService::getString(tool.settingsKey);
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("[CLI] Error getting setting ") + tool.settingsKey + QStringLiteral(": ") +
                         errorText(error),
                     LogLevel::error);
    }
    if (stored && !stored->isEmpty()) {
        logger().log(QStringLiteral("[CLI] ") + tool.executable + QStringLiteral(": Using existing path: ") + *stored);
        co_return;
    }

    try {
        // The older names (ImageMagick 6's convert, p7zip's 7z) serve where the newer one is missing.
        QStringList names{tool.executable};
        names += tool.fallbackExecutables;
        for (const QString &name : std::as_const(names)) {
            co_await delay(100ms);
            const QString which = QStringLiteral("which");
            const QStringList arguments{name};
            const RunResult result = co_await probe(which, arguments);
            if (result.exitCode != 0) {
                logger().log(QStringLiteral("[CLI] ") + name + QStringLiteral(": Not found in PATH"));
                continue;
            }
            const QString path = result.stdout.trimmed();
            if (path.isEmpty())
                co_return;
            logger().log(QStringLiteral("[CLI] ") + name + QStringLiteral(": Auto-detected at ") + path);
            try {
                co_await SettingsService::setSetting(tool.settingsKey, path);
            } catch (const std::exception &error) {
                logger().log(QStringLiteral("[CLI] Error setting ") + tool.settingsKey + QStringLiteral(": ") +
                                 errorText(error),
                             LogLevel::error);
            }
            co_return;
        }
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("[CLI] Error detecting ") + tool.executable + QStringLiteral(": ") +
                         errorText(error),
                     LogLevel::error);
    }
}
