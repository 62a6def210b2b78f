#include "host/settings_channel.h"

#include "host/host_log.h"
#include "host/main_panel_window.h"
#include "host/request_router.h"
#include "host/settings_bridge.h"
#include "host/settings_table.h"
#include "host/status_menu.h"

#include <QPointer>

using engine::MethodResult;
using engine::Value;

void registerSettingsRequests(RequestRouter &router, MainPanelWindow *window)
{
    router.on(QStringLiteral("showSettings"),
              [window = QPointer<MainPanelWindow>(window)](const Value &, const RequestRouter::Reply &reply) {
                  qCInfo(lcHost).noquote() << "[SETTINGS] showSettings called";
                  if (window)
                      window->showSettingsWindow();
                  qCInfo(lcHost).noquote() << "[SETTINGS] showSettingsWindow completed";
                  reply(MethodResult::success());
              });

    router.on(QStringLiteral("getSetting"), [](const Value &arguments, const RequestRouter::Reply &reply) {
        if (!engine::isString(arguments)) {
            qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] getSetting - Invalid arguments: %1")
                                            .arg(SettingsBridge::describeForLog(arguments));
            reply(RequestRouter::invalidArgument(QStringLiteral("Key must be a string")));
            return;
        }
        const QString key = arguments.toString();
        qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] getSetting - key: %1").arg(key);
        const Value value = SettingsBridge::getSetting(key);
        qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] getSetting - returning value: %1")
                                        .arg(SettingsBridge::describeForLog(value));
        reply(MethodResult::success(value));
    });

    router.on(QStringLiteral("setSetting"),
              [window = QPointer<MainPanelWindow>(window)](const Value &arguments, const RequestRouter::Reply &reply) {
                  const engine::ValueMap map = arguments.toMap();
                  // The store cannot keep a value under an empty key: it would drop it and report nothing.
                  if (!engine::isMap(arguments) || !engine::isString(map.value(QStringLiteral("key"))) ||
                      map.value(QStringLiteral("key")).toString().isEmpty() || !map.contains(QStringLiteral("value"))) {
                      qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] setSetting - Invalid arguments: %1")
                                                      .arg(SettingsBridge::describeForLog(arguments));
                      reply(RequestRouter::invalidArgument(QStringLiteral("Invalid arguments for setSetting")));
                      return;
                  }
                  const QString key = map.value(QStringLiteral("key")).toString();
                  const Value value = map.value(QStringLiteral("value"));
                  qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] setSetting - key: %1, value: %2")
                                                  .arg(key, SettingsBridge::describeForLog(value));
                  SettingsBridge::setSetting(key, value);
                  if (window)
                      window->handleSettingChange(key, value);
                  reply(MethodResult::success());
              });
}

void MainPanelWindow::handleSettingChange(const QString &key, const Value &value)
{
    qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] handleSettingChange called with key: %1, value: %2")
                                    .arg(key, SettingsBridge::describeForLog(value));
    if (key == QLatin1String(settingsKeys::showMenuBarIcon)) {
        if (!engine::isBool(value)) {
            qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] showMenuBarIcon value is not a Bool: %1")
                                            .arg(SettingsBridge::describeForLog(value));
            return;
        }
        const bool show = value.toBool();
        qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] Processing showMenuBarIcon change to: %1")
                                        .arg(show ? u"true" : u"false");
        if (show) {
            qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] Should show icon - current statusItem: %1")
                                            .arg(_statusMenu->hasStatusItem() ? u"exists" : u"nil");
            if (_statusMenu->removeStatusItem())
                qCInfo(lcHost).noquote() << "[SETTINGS] Removed existing status item before recreating";
            qCInfo(lcHost).noquote() << "[SETTINGS] Creating new status item";
            setupMenuBar();
        } else {
            qCInfo(lcHost).noquote() << "[SETTINGS] Should hide icon - removing statusItem";
            if (_statusMenu->removeStatusItem())
                qCInfo(lcHost).noquote() << "[SETTINGS] Status item removed";
            else
                qCInfo(lcHost).noquote() << "[SETTINGS] Status item was already nil";
        }
        return;
    }
    if (key == QLatin1String(settingsKeys::launchAtLogin)) {
        qCInfo(lcHost).noquote() << "[SETTINGS] Handling launchAtLogin setting change";
        return;
    }
    qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] Ignoring setting change for key: %1").arg(key);
}

void MainPanelWindow::handleSettingChangeFromBridge(const QString &key, const Value &value)
{
    qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] handleSettingChangeFromBridge called with key: %1, value: %2")
                                    .arg(key, SettingsBridge::describeForLog(value));
    handleSettingChange(key, value);
    const engine::ValueMap change{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    _settingsRequests->sendEvent(QStringLiteral("settingChanged"), change);
}
