#include "library/services/cli_tool_availability_service.h"

#include "library/services/settings_service.h"
#include "library/state.h"
#include "library/utils/async.h"
#include "library/utils/cli.h"
#include "library/utils/cli/tool_catalogue.h"
#include "library/utils/platform_exception.h"

#include <QDebug>
#include <QFileInfo>

#include <vector>

namespace {

// These lines go to the console only, not to the log file.
void print(const QString &line)
{
    qDebug().noquote() << line;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

template<typename Entries, typename Describe>
QString describeMap(const Entries &entries, Describe describe)
{
    QStringList parts;
    for (const auto &[key, value] : entries)
        parts << key + QStringLiteral(": ") + describe(value);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString describeAvailability(const QList<std::pair<QString, bool>> &entries)
{
    return describeMap(entries, boolText);
}

QString describePaths(const QList<std::pair<QString, std::optional<QString>>> &entries)
{
    return describeMap(entries, [](const std::optional<QString> &path) { return path.value_or(QStringLiteral("null")); });
}

QString settingsKeyOf(const QString &tool)
{
    const CliTool *entry = toolCatalogue::find(tool);
    return entry ? entry->settingsKey : QString();
}

} // namespace

const QStringList &CliToolAvailabilityService::tools()
{
    static const QStringList list = [] {
        QStringList ids;
        for (const CliTool &tool : toolCatalogue::all())
            ids << tool.id;
        return ids;
    }();
    return list;
}

CliToolAvailabilityService::CliToolAvailabilityService()
{
    _refreshDebounce.setSingleShot(true);
    _refreshDebounce.setInterval(debounceMs);
    connect(&_refreshDebounce, &QTimer::timeout, this, &CliToolAvailabilityService::refreshNow);
    _periodicCheck.setInterval(periodicCheckMs);
    connect(&_periodicCheck, &QTimer::timeout, this,
            [this] { runDetached(_checkAllTools(), QStringLiteral("[CLI_AVAIL] Periodic check")); });
}

QCoro::Task<> CliToolAvailabilityService::initialize()
{
    if (_initializeStarted)
        co_return;
    _initializeStarted = true;
    print(QStringLiteral("[CLI_AVAIL] Initializing service..."));
    co_await _refreshToolPaths();
    print(QStringLiteral("[CLI_AVAIL] Tool paths cached: ") + describePaths(_toolPaths));
    co_await _checkAllTools();
    print(QStringLiteral("[CLI_AVAIL] Initial tool availability: ") + describeAvailability(_toolAvailability));
    _isInitialized = true;

    connect(&SettingsService::settingsStream(), &SettingsStream::settingChanged, this,
            [this](const QString &key, const engine::Value &value) {
                print(QStringLiteral("[CLI_AVAIL] Settings changed: {") + key + QStringLiteral(": ") +
                      engine::describe(value) + QLatin1Char('}'));
                print(QStringLiteral("[CLI_AVAIL] Setting changed, scheduling refresh..."));
                if (key.endsWith(QLatin1String("Path")))
                    _toolPathChanged = true;
                scheduleRefresh(Trigger::setting);
            });
    appMode().addListener([this] {
        print(QStringLiteral("[CLI_AVAIL] App mode changed to: ") + modeInfo(appMode().value()).name);
        scheduleRefresh(Trigger::mode);
    });
    _periodicCheck.start();
}

bool CliToolAvailabilityService::isToolAvailable(const QString &tool) const
{
    for (const auto &[id, available] : _toolAvailability) {
        if (id == tool)
            return available;
    }
    return false;
}

QStringList CliToolAvailabilityService::getMissingTools(const QStringList &tools) const
{
    QStringList missing;
    for (const QString &tool : tools) {
        if (!isToolAvailable(tool))
            missing << tool;
    }
    return missing;
}

void CliToolAvailabilityService::scheduleRefresh(Trigger trigger)
{
    // One timer for both kinds: a burst gives one refresh, of the kind of its last change.
    _pendingTrigger = trigger;
    _refreshDebounce.start();
}

void CliToolAvailabilityService::refreshNow()
{
    if (_pendingTrigger == Trigger::setting) {
        print(QStringLiteral("[CLI_AVAIL] Debounce timer fired, refreshing..."));
        runDetached(_refreshToolPaths(), QStringLiteral("[CLI_AVAIL] Refreshing tool paths"));
    } else {
        print(QStringLiteral("[CLI_AVAIL] App mode change debounce fired, refreshing..."));
    }
    if (std::exchange(_toolPathChanged, false))
        runDetached(reloadEnvironmentAndCheck(), QStringLiteral("[CLI_AVAIL] Checking tools"));
    else
        runDetached(_checkAllTools(), QStringLiteral("[CLI_AVAIL] Checking tools"));
}

QCoro::Task<> CliToolAvailabilityService::reloadEnvironmentAndCheck()
{
    // A tool path changed: the user may have changed the tools' environment along with it.
    co_await cli().reloadEnvironment();
    co_await _checkAllTools();
}

QCoro::Task<> CliToolAvailabilityService::_checkAllTools()
{
    if (_isChecking) {
        print(QStringLiteral("[CLI_AVAIL] Already checking, skipping..."));
        co_return;
    }
    _isChecking = true;
    try {
        print(QStringLiteral("[CLI_AVAIL] Checking %1 tools in parallel...").arg(tools().size()));
        // Tasks start at once; awaiting them in order collects the results in tool order.
        std::vector<QCoro::Task<bool>> checks;
        for (const QString &tool : tools())
            checks.push_back(_checkToolAvailability(tool));
        QList<bool> results;
        for (QCoro::Task<bool> &check : checks)
            results << co_await std::move(check);

        QStringList texts;
        for (bool result : std::as_const(results))
            texts << boolText(result);
        print(QStringLiteral("[CLI_AVAIL] Check results: [") + texts.join(QStringLiteral(", ")) + QLatin1Char(']'));

        bool anyChanged = false;
        for (qsizetype i = 0; i < tools().size(); ++i) {
            const QString &tool = tools()[i];
            if (results[i] == isToolAvailable(tool))
                continue;
            auto entry = std::find_if(_toolAvailability.begin(), _toolAvailability.end(),
                                      [&](const auto &e) { return e.first == tool; });
            if (entry != _toolAvailability.end())
                entry->second = results[i];
            else
                _toolAvailability.append({tool, results[i]});
            anyChanged = true;
        }
        if (anyChanged) {
            print(QStringLiteral("[CLI_AVAIL] Availability changed, notifying listeners"));
            Q_EMIT changed();
        }
    } catch (...) {
        _isChecking = false;
        throw;
    }
    _isChecking = false;
}

QCoro::Task<bool> CliToolAvailabilityService::_checkToolAvailability(QString tool)
{
    try {
        // Read afresh: the user may have just typed a path into the settings window.
        const QString key = settingsKeyOf(tool);
        std::optional<QString> path;
        if (!key.isEmpty())
            path = co_await SettingsService::getString(key);

        if (path && !path->isEmpty()) {
            print(QStringLiteral("[CLI_AVAIL] Checking ") + tool + QStringLiteral(" at custom path: ") + *path);
            // A stored file answers without running anything: that keeps the periodic pass cheap. The tool
            // runner runs a stored file whatever it is, so one that cannot be run leaves the tool unusable.
            const QFileInfo file(*path);
            if (file.isFile() && file.isExecutable()) {
                print(QStringLiteral("[CLI_AVAIL] ") + tool + QStringLiteral(" found at custom path"));
                co_return true;
            }
            if (file.isFile()) {
                print(QStringLiteral("[CLI_AVAIL] ") + tool + QStringLiteral(" at custom path is not executable"));
                co_return false;
            }
            print(QStringLiteral("[CLI_AVAIL] ") + tool + QStringLiteral(" not found at custom path, checking system PATH..."));
        } else {
            print(QStringLiteral("[CLI_AVAIL] No custom path for ") + tool + QStringLiteral(", checking system PATH..."));
        }

        if (tool == u"ffmpeg") {
            const bool found = co_await cli().isFFmpegAvailable();
            print(QStringLiteral("[CLI_AVAIL] ffmpeg available on system PATH: ") + boolText(found));
            co_return found;
        }
        if (tool == u"ffprobe") {
            const bool found = co_await cli().isFFprobeAvailable();
            print(QStringLiteral("[CLI_AVAIL] ffprobe available on system PATH: ") + boolText(found));
            co_return found;
        }
        if (tool == u"imagemagick" || tool == u"7z") {
            // ImageMagick 6 has no "magick" and p7zip no "7zz"; their older names count.
            const CliTool *entry = toolCatalogue::find(tool);
            const QString primary = entry->executable;
            const QString primaryLabel = tool == u"7z" ? QStringLiteral(" (7zz)") : QString();
            if (co_await searchPath(tool, primary, primaryLabel))
                co_return true;
            for (const QString &fallback : entry->fallbackExecutables) {
                const QString label = QStringLiteral(" (") + fallback + QLatin1Char(')');
                if (co_await searchPath(tool, fallback, label))
                    co_return true;
            }
            co_return false;
        }
        if (tool == u"yt-dlp" || tool == u"gallery-dl" || tool == u"gifski") {
            const QString label;
            co_return co_await searchPath(tool, tool, label);
        }
        print(QStringLiteral("[CLI_AVAIL] Unknown tool ") + tool + QStringLiteral(", returning false"));
        co_return false;
    } catch (const std::exception &error) {
        print(QStringLiteral("[CLI_AVAIL] Error checking ") + tool + QStringLiteral(": ") + errorText(error));
        co_return false;
    }
}

QCoro::Task<bool> CliToolAvailabilityService::searchPath(QString tool, QString executable, QString logLabel)
{
    const QString which = QStringLiteral("which");
    const QStringList arguments{executable};
    RunResult result = co_await cli().probe(which, arguments);
    if (result.exitCode != 0) {
        // The tool may have come since the environment was read, into a folder the user's profile adds to the path.
        co_await cli().reloadEnvironment();
        result = co_await cli().probe(which, arguments);
    }
    const bool found = result.exitCode == 0;
    // "7z" found as "7zz" is reported only when found; the last name searched always is.
    print(QStringLiteral("[CLI_AVAIL] ") + tool + QStringLiteral(" available on system PATH") + logLabel +
          QStringLiteral(": ") + boolText(found));
    co_return found;
}

QCoro::Task<> CliToolAvailabilityService::_refreshToolPaths()
{
    print(QStringLiteral("[CLI_AVAIL] Refreshing tool paths cache..."));
    // The six reads go out together.
    QStringList ids;
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    for (const CliTool *tool : toolCatalogue::detectionOrder()) {
        ids << tool->id;
        reads.push_back(SettingsService::getString(tool->settingsKey));
    }
    QList<std::pair<QString, std::optional<QString>>> paths;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        std::optional<QString> path;
        try {
            path = co_await std::move(reads[size_t(i)]);
        } catch (const std::exception &error) {
            // One unreadable setting must not stop start-up, which waits for this.
            print(QStringLiteral("[CLI_AVAIL] Error reading the path of ") + ids[i] + QStringLiteral(": ") +
                  errorText(error));
        }
        paths.append({ids[i], path});
    }
    _toolPaths = paths;
    print(QStringLiteral("[CLI_AVAIL] Tool paths refreshed: ") + describePaths(_toolPaths));
}

CliToolAvailabilityService &cliToolAvailability()
{
    static CliToolAvailabilityService instance;
    return instance;
}
