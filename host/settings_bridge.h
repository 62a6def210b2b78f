#pragma once

#include "engine/value.h"

#include <QObject>

class MainPanelWindow;
class QSettings;

// Tells the settings window of every write to the store, whoever made it, so that it shows the stored values.
class SettingsStoreEvents : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void stored(const QString &key);
};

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
    // Lets the host react to a value and tells the app library, without storing it (a reset announces the
    // defaults of keys it removed).
    static void announceSettingChanged(const QString &key, const engine::Value &value);

    static SettingsStoreEvents &events();

    // A store file that cannot be read whole (edited by hand, cut short by a full disk) is said in the log and
    // kept aside as "<file>.invalid": what can be read of it is still used, and the next write replaces it with a
    // valid file. Returns whether the file was valid (or absent).
    static bool checkStore();

    // A value as the settings log lines show it: "nil" for none, strings bare.
    static QString describeForLog(const engine::Value &value);

private:
    static QSettings store();
};

// The first panel window among the application's windows, or none.
MainPanelWindow *findMainPanelWindow();
