/*
 * Builds the plain-text debug report and gathers the tool answers it needs. collect starts one
 * search per tool in searchedTools and records each answer at that tool's index in a list shared
 * by the callbacks. When the last search answers, it passes the list to build, which reads the
 * settings at that moment and joins the lines. proposedFileName gives the name the export dialog
 * suggests.
 */
#include "host/settings_window/debug_report.h"

#include "host/settings_bridge.h"
#include "host/settings_table.h"
#include "host/settings_window/autostart_entry.h"
#include "host/settings_window/which_search.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <memory>

namespace debugReport {

namespace {

QString word(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A stored tool path as the settings bridge describes it for the log, or "(default)" when the key
// holds a null value, so an unset path reads apart from a stored one.
QString storedPath(const char *key)
{
    const engine::Value value = SettingsBridge::getSetting(QString::fromLatin1(key));
    if (engine::isNull(value))
        return QStringLiteral("(default)");
    return SettingsBridge::describeForLog(value);
}

} // namespace

const QStringList &searchedTools()
{
    // Built once on first use; the same list sets both the slot order in collect and the order of
    // the availability section.
    static const QStringList tools{QStringLiteral("ffmpeg"), QStringLiteral("gifski"), QStringLiteral("gallery-dl"),
                                   QStringLiteral("yt-dlp")};
    return tools;
}

QString build(const QDateTime &generated, const QList<std::pair<QString, bool>> &availability)
{
    const engine::Value showIcon = SettingsBridge::getSetting(QString::fromLatin1(settingsKeys::showMenuBarIcon));
    const engine::Value theme = SettingsBridge::getSetting(QString::fromLatin1(settingsKeys::theme));
    const QString version = QCoreApplication::applicationVersion();

    QStringList lines;
    lines << QStringLiteral("Dropnest Debug Information");
    // Converted to UTC and printed with a fixed "+0000", so the time reads the same whatever the
    // local zone.
    lines << QStringLiteral("Generated: ") + generated.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                 QStringLiteral(" +0000");
    lines << QString();
    lines << QStringLiteral("System Information:");
    lines << QStringLiteral("Linux Version: ") + QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") +
                 QSysInfo::kernelVersion() + QLatin1Char(')');
    lines << QStringLiteral("App Version: ") + (version.isEmpty() ? QStringLiteral("Unknown") : version);
    lines << QString();
    lines << QStringLiteral("Current Settings:");
    // Whether the program starts at login is the autostart entry's presence, not what was last stored.
    lines << QStringLiteral("Launch at Login: ") + word(autostartEntry::exists());
    // Anything but a stored bool counts as shown: nothing stored gives "true", and only a stored
    // false prints "false".
    lines << QStringLiteral("Show Menu Bar Icon: ") + word(!engine::isBool(showIcon) || showIcon.toBool());
    lines << QStringLiteral("Theme: ") + (engine::isString(theme) ? theme.toString() : QStringLiteral("System"));
    lines << QStringLiteral("FFmpeg Path: ") + storedPath(settingsKeys::ffmpegPath);
    lines << QStringLiteral("Gifski Path: ") + storedPath(settingsKeys::gifskiPath);
    lines << QStringLiteral("Gallery-dl Path: ") + storedPath(settingsKeys::galleryDlPath);
    lines << QStringLiteral("YT-DLP Path: ") + storedPath(settingsKeys::ytDlpPath);
    lines << QStringLiteral("ImageMagick Path: ") + storedPath(settingsKeys::imagemagickPath);
    lines << QStringLiteral("7-Zip Path: ") + storedPath(settingsKeys::sevenZipPath);
    lines << QString();
    lines << QStringLiteral("Tool Availability:");
    // One line per pair in the order given; collect passes them in searchedTools order.
    for (const auto &[tool, available] : availability)
        lines << tool + QStringLiteral(": ") + (available ? QStringLiteral("Available") : QStringLiteral("Not found"));
    // Ends with a newline, so the file's last line is terminated.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void collect(QObject *context, std::function<void(const QString &report)> done)
{
    struct Pending {
        QList<std::pair<QString, bool>> answers;
        int outstanding = 0;
    };
    auto pending = std::make_shared<Pending>();
    // Each tool starts as not found in its own slot, so answers arriving in any order fill their
    // own index and the report keeps the list's order.
    for (const QString &tool : searchedTools())
        pending->answers.append({tool, false});
    // Set before any search starts, so even an answer that comes back at once counts down from the
    // full number.
    pending->outstanding = int(searchedTools().size());
    for (qsizetype i = 0; i < searchedTools().size(); ++i) {
        whichSearch::find({searchedTools()[i]}, context, [pending, i, done](const WhichResult &result) {
            pending->answers[i].second = result.outcome == WhichResult::Outcome::found;
            // Only the last answer builds the report. With four tools answering in the order 3, 0,
            // 2, 1, the count goes 4→3→2→1→0 and done runs once, on the answer for index 1,
            // stamped with the time of that answer.
            if (--pending->outstanding == 0)
                done(build(QDateTime::currentDateTimeUtc(), pending->answers));
        });
    }
}

QString proposedFileName(const QDateTime &now)
{
    // Milliseconds since the epoch over 1000, printed with three decimals: 1500 ms gives
    // "dropnest-debug-1.500.txt".
    const double seconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    return QStringLiteral("dropnest-debug-") + QString::number(seconds, 'f', 3) + QStringLiteral(".txt");
}

} // namespace debugReport
