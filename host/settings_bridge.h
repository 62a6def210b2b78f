#pragma once

#include "engine/value.h"

class QSettings;

// The host's gateway to the settings store (QSettings, native format, organisation and application "Dropnest").
// It holds no state: every operation goes straight to the store, so every reader sees every write at once.
class SettingsBridge
{
public:
    // The stored value, or null when the key is absent.
    static engine::Value getSetting(const QString &key);
    // Stores `value` under `key`; a null value removes the key.
    static void setSetting(const QString &key, const engine::Value &value);
    // Stores the value, lets the host react to it and tells the app library (used for changes the user makes).
    static void notifySettingChanged(const QString &key, const engine::Value &value);

    // A value as the settings log lines show it: "nil" for none, strings bare.
    static QString describeForLog(const engine::Value &value);

private:
    static QSettings store();
};
