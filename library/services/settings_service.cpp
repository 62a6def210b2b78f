#include "library/services/settings_service.h"

#include "engine/method_channel.h"
#include "library/utils/app_context.h"
#include "library/utils/channel_call.h"
#include "library/utils/cli_tool_helper.h"

#include <QDebug>
#include <QMetaObject>

using engine::MethodCall;
using engine::MethodResult;
using engine::Value;

namespace {

bool g_initialized = false;

engine::MethodChannel &channel()
{
    // Never destroyed: the transport it is registered on goes away with the host's window, before exit.
    static auto *instance =
        new engine::MethodChannel(QString::fromLatin1(SettingsService::channelName), appContext::messenger());
    return *instance;
}

// Diagnostics of this service go to the console only, never to the log file.
void print(const QString &line)
{
    qDebug().noquote() << line;
}

QString printable(const Value &value)
{
    return engine::isString(value) ? value.toString() : engine::describe(value);
}

QCoro::Task<std::optional<Value>> fetch(const QString &key)
{
    print(QStringLiteral("[SETTINGS] getSetting called for key: ") + key);
    Value result;
    try {
        result = co_await callMethod(channel(), QStringLiteral("getSetting"), key);
    } catch (const PlatformException &error) {
        print(QStringLiteral("[SETTINGS] Failed to get setting %1: %2").arg(key, error.message));
        co_return std::nullopt;
    }
    print(QStringLiteral("[SETTINGS] getSetting result for %1: %2").arg(key, printable(result)));
    co_return result;
}

[[noreturn]] void typeError(const QString &key, const Value &value, const char *expected)
{
    throw std::runtime_error(QStringLiteral("The setting %1 holds %2, not a %3")
                                 .arg(key, engine::describe(value), QLatin1String(expected))
                                 .toStdString());
}

// Runs one host event and replies when it has been handled; a failure inside becomes the error reply.
QCoro::Task<> replyWhenHandled(MethodCall call, engine::MethodChannel::ResultCallback reply)
{
    try {
        reply(MethodResult::success(co_await SettingsService::handleMethodCall(std::move(call))));
    } catch (const std::exception &error) {
        reply(MethodResult::error(QStringLiteral("error"), QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> openInstall(const Value &arguments)
{
    try {
        if (!engine::isString(arguments))
            throw std::runtime_error("the tool identifier is not a string: " + engine::describe(arguments).toStdString());
        const QString tool = arguments.toString();
        print(QStringLiteral("[SETTINGS] openInstall called for tool: ") + tool);
        co_await CliToolHelper::openInstallationGuide(tool);
        print(QStringLiteral("[SETTINGS] openInstall completed for tool: ") + tool);
    } catch (const std::exception &error) {
        print(QStringLiteral("[SETTINGS] Failed to handle openInstall: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

void SettingsService::initialize()
{
    if (g_initialized)
        return;
    print(QStringLiteral("[SETTINGS] SettingsService.initialize() called"));
    channel().setMethodCallHandler([](const MethodCall &call, engine::MethodChannel::ResultCallback reply) {
        replyWhenHandled(call, std::move(reply));
    });
    g_initialized = true;
}

QCoro::Task<Value> SettingsService::handleMethodCall(MethodCall call)
{
    const QString method = call.method;
    const QString trimmed = method.trimmed();
    const auto word = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    print(QStringLiteral("[SETTINGS] _handleMethodCall called with method: \"%1\"").arg(method));
    print(QStringLiteral("[SETTINGS] call.arguments: ") + engine::describe(call.arguments));
    print(QStringLiteral("[SETTINGS] method == \"settingChanged\": ") + word(method == u"settingChanged"));
    print(QStringLiteral("[SETTINGS] method.trim() == \"settingChanged\": ") + word(trimmed == u"settingChanged"));

    if (trimmed == u"settingChanged") {
        const engine::ValueMap map = call.arguments.toMap();
        if (!engine::isMap(call.arguments) || !engine::isString(map.value(QStringLiteral("key"))))
            throw std::runtime_error("settingChanged expects a map with a string key, got " +
                                     engine::describe(call.arguments).toStdString());
        const QString key = map.value(QStringLiteral("key")).toString();
        const Value value = map.value(QStringLiteral("value"));
        print(QStringLiteral("[SETTINGS] Setting changed - key: %1, value: %2").arg(key, printable(value)));
        SettingsStream *stream = &settingsStream();
        QMetaObject::invokeMethod(
            stream, [stream, key, value] { Q_EMIT stream->settingChanged(key, value); }, Qt::QueuedConnection);
        print(QStringLiteral("[SETTINGS] Notified listeners"));
    } else if (trimmed == u"openInstall") {
        co_await openInstall(call.arguments);
    } else {
        print(QStringLiteral("[SETTINGS] Unknown method call: ") + method);
    }
    co_return Value();
}

QCoro::Task<std::optional<QString>> SettingsService::getString(QString key)
{
    const std::optional<Value> value = co_await fetch(key);
    if (!value || engine::isNull(*value))
        co_return std::nullopt;
    if (!engine::isString(*value))
        typeError(key, *value, "string");
    co_return value->toString();
}

QCoro::Task<std::optional<bool>> SettingsService::getBool(QString key)
{
    const std::optional<Value> value = co_await fetch(key);
    if (!value || engine::isNull(*value))
        co_return std::nullopt;
    if (!engine::isBool(*value))
        typeError(key, *value, "boolean");
    co_return value->toBool();
}

QCoro::Task<Value> SettingsService::getSetting(QString key)
{
    const std::optional<Value> value = co_await fetch(key);
    co_return value.value_or(Value());
}

QCoro::Task<> SettingsService::setSetting(QString key, Value value)
{
    print(QStringLiteral("[SETTINGS] setSetting called - key: %1, value: %2").arg(key, printable(value)));
    const engine::ValueMap arguments{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    try {
        co_await callMethod(channel(), QStringLiteral("setSetting"), arguments);
    } catch (const PlatformException &error) {
        print(QStringLiteral("[SETTINGS] Failed to set setting %1: %2").arg(key, error.message));
        co_return;
    }
    print(QStringLiteral("[SETTINGS] setSetting native call completed"));
}

QCoro::Task<> SettingsService::openSettings()
{
    print(QStringLiteral("[SETTINGS] openSettings called"));
    try {
        co_await callMethod(channel(), QStringLiteral("showSettings"));
    } catch (const PlatformException &error) {
        print(QStringLiteral("[SETTINGS] Failed to open settings: ") + error.message);
        co_return;
    }
    print(QStringLiteral("[SETTINGS] openSettings native call completed"));
}

SettingsStream &SettingsService::settingsStream()
{
    static SettingsStream stream;
    return stream;
}
