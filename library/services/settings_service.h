#pragma once

#include "engine/method_call.h"
#include "engine/value.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

// Changes the user made in the host's settings window, one key at a time. Subscribers get only the changes
// after they connect; each arrives on a later turn of the event loop.
class SettingsStream : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void settingChanged(const QString &key, const engine::Value &value);
};

// The app library's client of the settings channel; it keeps no settings of its own.
class SettingsService
{
public:
    static constexpr auto channelName = "local.dropnest.macos/settings";

    // Installs the handler of host events; repeating it does nothing.
    static void initialize();

    // The stored value, or none when the key is absent or the host answered an error.
    // Raises when the stored value is not a string.
    static QCoro::Task<std::optional<QString>> getString(QString key);
    static QCoro::Task<std::optional<bool>> getBool(QString key);
    // The stored value of any kind; null when absent or when the host answered an error.
    static QCoro::Task<engine::Value> getSetting(QString key);
    static QCoro::Task<> setSetting(QString key, engine::Value value);
    static QCoro::Task<> openSettings();

    static SettingsStream &settingsStream();

    // One host event ("settingChanged", "openInstall"); the reply is null. Exposed for tests.
    static QCoro::Task<engine::Value> handleMethodCall(engine::MethodCall call);
};
