#include "host/settings_bridge.h"

#include "engine/codec.h"
#include "host/host_log.h"
#include "host/main_panel_window.h"
#include "host/settings_table.h"

#include <QApplication>
#include <QFile>
#include <QSettings>

using engine::Kind;
using engine::Value;

namespace {

// The native store keeps only text, so a bare "true" would come back as a string. Values whose kind the table
// declares for their key are written bare, so the file stays readable; every other value is written in the
// channel's own byte form, which brings its kind back intact.
bool writtenBare(const QString &key, const Value &value)
{
    const std::optional<SettingDefinition> definition = findSetting(key);
    const Kind kind = engine::kindOf(value);
    if (!definition)
        return kind == Kind::String;
    return kind == definition->kind && (kind == Kind::String || kind == Kind::Bool);
}

Value readBack(const QString &key, const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QByteArray) {
        try {
            return engine::codec::decodeValue(stored.toByteArray());
        } catch (const engine::CodecError &error) {
            qCWarning(lcHost).noquote() << "[SETTINGS] Unreadable stored value for key" << key << ":" << error.what();
            return {};
        }
    }
    if (stored.typeId() == QMetaType::QString) {
        const std::optional<SettingDefinition> definition = findSetting(key);
        const QString text = stored.toString();
        if (definition && definition->kind == Kind::Bool && (text == u"true" || text == u"false"))
            return text == u"true";
        return text;
    }
    // Written by hand: the store's own list syntax and the like.
    return engine::kindOf(stored) == Kind::Unsupported ? Value(stored.toString()) : stored;
}

} // namespace

QSettings SettingsBridge::store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Dropnest"),
                     QStringLiteral("Dropnest"));
}

bool SettingsBridge::checkStore()
{
    const QSettings settings = store();
    if (settings.status() != QSettings::FormatError)
        return true;
    const QString file = settings.fileName();
    const QString copy = file + QStringLiteral(".invalid");
    QFile::remove(copy);
    if (QFile::copy(file, copy))
        qCWarning(lcHost).noquote() << QStringLiteral("[SETTINGS] The settings file %1 is not valid; the settings "
                                                      "that can be read are used, and the file is kept as %2")
                                           .arg(file, copy);
    else
        qCWarning(lcHost).noquote() << QStringLiteral("[SETTINGS] The settings file %1 is not valid; the settings "
                                                      "that can be read are used").arg(file);
    return false;
}

Value SettingsBridge::getSetting(const QString &key)
{
    const QSettings settings = store();
    const Value value = settings.contains(key) ? readBack(key, settings.value(key)) : Value();
    qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] SettingsBridge.getSetting - key: %1, value: %2")
                                    .arg(key, describeForLog(value));
    return value;
}

void SettingsBridge::setSetting(const QString &key, const Value &value)
{
    qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] SettingsBridge.setSetting - key: %1, value: %2")
                                    .arg(key, describeForLog(value));
    QSettings settings = store();
    if (engine::isNull(value))
        settings.remove(key);
    else if (writtenBare(key, value))
        settings.setValue(key, value);
    else
        settings.setValue(key, engine::codec::encodeValue(value));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(lcHost).noquote() << "[SETTINGS] The settings store could not be written:" << settings.fileName();
    qCInfo(lcHost).noquote() << "[SETTINGS] SettingsBridge.setSetting - value stored in UserDefaults";
    Q_EMIT events().stored(key);
}

SettingsStoreEvents &SettingsBridge::events()
{
    static SettingsStoreEvents instance;
    return instance;
}

MainPanelWindow *findMainPanelWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        if (auto *window = qobject_cast<MainPanelWindow *>(widget))
            return window;
    }
    return nullptr;
}

void SettingsBridge::notifySettingChanged(const QString &key, const Value &value)
{
    const QString text = describeForLog(value);
    qCInfo(lcHost).noquote()
        << QStringLiteral("[SETTINGS] SettingsBridge.notifySettingChanged called - key: %1, value: %2").arg(key, text);
    setSetting(key, value);
    qCInfo(lcHost).noquote()
        << QStringLiteral("[SETTINGS] SettingsBridge.notifySettingChanged persisted - key: %1, value: %2").arg(key, text);
    announceSettingChanged(key, value);
}

void SettingsBridge::announceSettingChanged(const QString &key, const Value &value)
{
    MainPanelWindow *window = findMainPanelWindow();
    if (!window) {
        qCInfo(lcHost).noquote() << "[SETTINGS] Could not find MainPanelWindow";
        return;
    }
    qCInfo(lcHost).noquote() << "[SETTINGS] Found MainPanelWindow, calling handleSettingChangeFromBridge";
    window->handleSettingChangeFromBridge(key, value);
}

QString SettingsBridge::describeForLog(const Value &value)
{
    switch (engine::kindOf(value)) {
    case Kind::Null:
        return QStringLiteral("nil");
    case Kind::String:
        return value.toString();
    default:
        return engine::describe(value);
    }
}
