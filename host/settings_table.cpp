#include "host/settings_table.h"

#include <algorithm>

const QList<SettingDefinition> &settingsTable()
{
    using engine::Kind;
    const QString empty;
    static const QList<SettingDefinition> table{
        {QString::fromLatin1(settingsKeys::launchAtLogin), Kind::Bool, false},
        {QString::fromLatin1(settingsKeys::showMenuBarIcon), Kind::Bool, true},
        {QString::fromLatin1(settingsKeys::theme), Kind::String, QStringLiteral("System")},
        {QString::fromLatin1(settingsKeys::ffmpegPath), Kind::String, empty},
        {QString::fromLatin1(settingsKeys::gifskiPath), Kind::String, empty},
        {QString::fromLatin1(settingsKeys::imagemagickPath), Kind::String, empty},
        {QString::fromLatin1(settingsKeys::galleryDlPath), Kind::String, empty},
        {QString::fromLatin1(settingsKeys::ytDlpPath), Kind::String, empty},
        {QString::fromLatin1(settingsKeys::sevenZipPath), Kind::String, empty},
        {QString::fromLatin1(settingsKeys::edgeDropZone), Kind::String, QStringLiteral("off")},
        {QString::fromLatin1(settingsKeys::globalShortcut), Kind::String, QStringLiteral("Ctrl+Alt+P")},
    };
    return table;
}

std::optional<SettingDefinition> findSetting(const QString &key)
{
    const auto &table = settingsTable();
    const auto found = std::find_if(table.begin(), table.end(), [&](const SettingDefinition &d) { return d.key == key; });
    if (found == table.end())
        return std::nullopt;
    return *found;
}
