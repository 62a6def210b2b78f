/*
 * Builds the General card and keeps, for each row, its key with two closures: one that shows the
 * stored value and one that reads what is shown. Toggle rows get those closures from addToggleRow;
 * the edge-zone and shortcut rows get them from addRow, which calls the rows' own showStored and
 * shown. showStoredValue and shownValues walk that list in row order, and toggleRow finds a switch
 * by key. User changes go through changeLaunchAtLogin or changeShowMenuBarIcon, which log first
 * and then tell the settings bridge.
 */
#include "host/settings_window/general_card.h"

#include "host/host_log.h"
#include "host/native_alerts.h"
#include "host/settings_bridge.h"
#include "host/settings_table.h"
#include "host/settings_window/autostart_entry.h"
#include "host/settings_window/symbol_icon.h"

#include <QVBoxLayout>

namespace {

QString word(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A stored bool, or `fallback` when nothing or a value of another type is stored.
bool storedBool(const char *key, bool fallback)
{
    const engine::Value value = SettingsBridge::getSetting(QString::fromLatin1(key));
    return engine::isBool(value) ? value.toBool() : fallback;
}

void logChange(const char *key, bool on)
{
    // The same line goes to printLine and to the host log.
    const QString line = QStringLiteral("[SETTINGS] %1 onChange triggered - new value: %2").arg(QLatin1String(key), word(on));
    printLine(line);
    qCInfo(lcHost).noquote() << line;
}

} // namespace

GeneralCard::GeneralCard(QWidget *parent)
    : SettingsCard(QStringLiteral("general"), QStringLiteral("General"), symbols::general, settingsPalette::Tint::blue,
                   parent)
{
    using settingsPalette::Tint;
    addToggleRow(QString::fromLatin1(settingsKeys::launchAtLogin),
                 {QStringLiteral("Launch at Login"), QStringLiteral("Automatically start Dropnest when you log in"),
                  symbols::launchAtLogin, Tint::green},
                 // The autostart entry decides, whatever was stored.
                 [] { return autostartEntry::exists(); }, [this](bool on) { changeLaunchAtLogin(on); });
    addToggleRow(QString::fromLatin1(settingsKeys::showMenuBarIcon),
                 {QStringLiteral("Show Tray Icon"), QStringLiteral("Display Dropnest icon in the system tray"),
                  symbols::trayIcon, Tint::blue},
                 [] { return storedBool(settingsKeys::showMenuBarIcon, true); },
                 [this](bool on) { changeShowMenuBarIcon(on); });
    _edgeZone = addRow<EdgeZoneRow>(QString::fromLatin1(settingsKeys::edgeDropZone));
    _shortcut = addRow<ShortcutRow>(QString::fromLatin1(settingsKeys::globalShortcut));
}

void GeneralCard::addToggleRow(const QString &key, const SettingsToggleRow::Content &info, std::function<bool()> stored,
                               std::function<void(bool)> onChange)
{
    // stored() is read once now for the initial state; the same closure is kept in the row entry,
    // so each later showStoredValue reads it again.
    auto *row = new SettingsToggleRow(info, stored(), std::move(onChange), this);
    row->setObjectName(QStringLiteral("toggleRow_") + key);
    content()->addWidget(row);
    // Appended in construction order, which is the order shownValues reports; shown wraps the
    // switch state as a Value.
    _rows.append({key, row, [row, stored] { row->setOn(stored()); }, [row] { return engine::Value(row->isOn()); }});
}

void GeneralCard::showStoredValue(const QString &key)
{
    for (const Row &row : std::as_const(_rows)) {
        // An empty key matches every row; a key no row has changes nothing.
        if (key.isEmpty() || row.key == key)
            row.showStored();
    }
}

QList<std::pair<QString, engine::Value>> GeneralCard::shownValues() const
{
    QList<std::pair<QString, engine::Value>> values;
    for (const Row &row : _rows)
        values.append({row.key, row.shown()});
    return values;
}

SettingsToggleRow *GeneralCard::toggleRow(const QString &key) const
{
    for (const Row &row : _rows) {
        if (row.key == key)
            return qobject_cast<SettingsToggleRow *>(row.widget);
    }
    return nullptr;
}

void GeneralCard::changeLaunchAtLogin(bool on)
{
    logChange(settingsKeys::launchAtLogin, on);
    QString error;
    // Switching on writes the entry for programPath(); switching off removes it; either fills
    // `error` when it does not succeed.
    const bool done = on ? autostartEntry::write(autostartEntry::programPath(), &error) : autostartEntry::remove(&error);
    if (!done) {
        qCWarning(lcHost).noquote() << "[SETTINGS] The autostart entry could not be changed:" << error;
        // The switch is put back to what autostartEntry::exists reports, then the reason is shown;
        // the setting is not sent.
        showStoredValue(QString::fromLatin1(settingsKeys::launchAtLogin));
        showNativeAlert(window(), QStringLiteral("Launch at Login"),
                        (on ? QStringLiteral("Dropnest could not add itself to the programs started at login: ")
                            : QStringLiteral("Dropnest could not remove itself from the programs started at login: ")) +
                            error,
                        QStringLiteral("critical"), {QStringLiteral("OK")}, [](const QString &) {});
        return;
    }
    // Sent only once the entry change succeeded.
    SettingsBridge::notifySettingChanged(QString::fromLatin1(settingsKeys::launchAtLogin), on);
}

void GeneralCard::changeShowMenuBarIcon(bool on)
{
    logChange(settingsKeys::showMenuBarIcon, on);
    SettingsBridge::notifySettingChanged(QString::fromLatin1(settingsKeys::showMenuBarIcon), on);
}
