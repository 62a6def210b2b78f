#pragma once

// The tool runner's real path in one test process: the app library's clients on one end of a transport, the
// host's process handler and settings channel on the other, as the panel window wires them (without the
// window). Settings go to the test's own store under its home.

#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "host/process_handler.h"
#include "host/request_router.h"
#include "host/settings_bridge.h"
#include "host/settings_channel.h"
#include "library/services/settings_service.h"
#include "library/utils/app_context.h"
#include "tests/support/log_capture.h"

#include <QCoroTask>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

class ToolRunnerRig
{
public:
    ToolRunnerRig()
        // Never destroyed: the app library's clients live as long as the process and hold its endpoint.
        : _messenger(new engine::Messenger),
          _dropChannel(QStringLiteral("local.dropnest.macos/drop"), _messenger->hostEndpoint()),
          _dropRequests(&_dropChannel), _processHandler(std::make_unique<ProcessHandler>(_dropRequests)),
          _settingsChannel(QStringLiteral("local.dropnest.macos/settings"), _messenger->hostEndpoint()),
          _settingsRequests(&_settingsChannel)
    {
        registerSettingsRequests(_settingsRequests, nullptr);
        _settingsRequests.on(QStringLiteral("showSettings"), [this](const engine::Value &, const RequestRouter::Reply &reply) {
            ++showSettingsCount;
            reply(engine::MethodResult::success());
        });
        appContext::set(_messenger->appEndpoint(), nullptr);
        SettingsService::initialize();
    }

    ProcessHandler &processHandler() { return *_processHandler; }

    // Runs the next command lines with the environment of `shell` as the user's login shell, as if the password
    // database named it. The runs under way end first.
    void useLoginShell(const QString &shell)
    {
        _processHandler.reset();
        _processHandler = std::make_unique<ProcessHandler>(_dropRequests, fixedLoginShell(shell));
        _loginShell = shell;
    }
    const QString &loginShell() const { return _loginShell; }
    // For a test that answers more of the drop channel's requests itself.
    RequestRouter &dropRequests() { return _dropRequests; }

    // Tells the app library that the user changed a setting, as the settings window does.
    void sendSettingChanged(const QString &key, const engine::Value &value)
    {
        SettingsBridge::setSetting(key, value);
        _settingsChannel.invokeMethod(QStringLiteral("settingChanged"),
                                      engine::ValueMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}});
    }

    int showSettingsCount = 0;

private:
    engine::Messenger *_messenger;
    engine::MethodChannel _dropChannel;
    RequestRouter _dropRequests;
    std::unique_ptr<ProcessHandler> _processHandler;
    QString _loginShell;
    engine::MethodChannel _settingsChannel;
    RequestRouter _settingsRequests;
};

