#pragma once

#include "engine/method_channel.h"
#include "library/utils/platform_exception.h"

#include <QCoroTask>

#include <coroutine>
#include <optional>

// `co_await callMethod(channel, "name", args)` sends a request and resumes with its value when the reply
// arrives on the event loop. An error reply raises PlatformException; no handler raises MissingPluginException.
class MethodCallAwaiter
{
public:
    MethodCallAwaiter(engine::MethodChannel &channel, QString method, engine::Value arguments)
        : _channel(channel), _method(std::move(method)), _arguments(std::move(arguments))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        _channel.invokeMethod(_method, _arguments, [this, waiting](const engine::MethodResult &result) {
            _result = result;
            waiting.resume();
        });
    }
    engine::Value await_resume() const
    {
        switch (_result->kind()) {
        case engine::MethodResult::Kind::Success:
            return _result->value();
        case engine::MethodResult::Kind::Error:
            throw PlatformException(_result->errorCode(), _result->errorMessage(), _result->errorDetails());
        case engine::MethodResult::Kind::NotImplemented:
            break;
        }
        throw MissingPluginException(QStringLiteral("No implementation found for method %1 on channel %2")
                                         .arg(_method, _channel.name())
                                         .toStdString());
    }

private:
    engine::MethodChannel &_channel;
    QString _method;
    engine::Value _arguments;
    std::optional<engine::MethodResult> _result;
};

inline MethodCallAwaiter callMethod(engine::MethodChannel &channel, const QString &method,
                                    const engine::Value &arguments = {})
{
    return MethodCallAwaiter(channel, method, arguments);
}
