#pragma once

#include "engine/value.h"

#include <QList>
#include <QString>

#include <optional>

// Every persistent setting of the program, in one table: its key, the kind of value it holds and the value readers
// use while the key is absent. The settings window, the status item and the settings channel all read it here.
struct SettingDefinition {
    QString key;
    engine::Kind kind;
    engine::Value defaultValue;
};

namespace settingsKeys {
inline constexpr auto launchAtLogin = "launchAtLogin";
inline constexpr auto showMenuBarIcon = "showMenuBarIcon";
inline constexpr auto theme = "theme";
inline constexpr auto ffmpegPath = "ffmpegPath";
inline constexpr auto gifskiPath = "gifskiPath";
inline constexpr auto imagemagickPath = "imagemagickPath";
inline constexpr auto galleryDlPath = "galleryDlPath";
inline constexpr auto ytDlpPath = "ytDlpPath";
inline constexpr auto sevenZipPath = "sevenZipPath";
inline constexpr auto edgeDropZone = "edgeDropZone";
inline constexpr auto globalShortcut = "globalShortcut";
} // namespace settingsKeys

const QList<SettingDefinition> &settingsTable();
// The key's entry, or none for a key outside the table (the store keeps those too).
std::optional<SettingDefinition> findSetting(const QString &key);
