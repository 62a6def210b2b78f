#include "host/request_router.h"

RequestRouter::RequestRouter(engine::MethodChannel *channel) : _channel(channel)
{
    _channel->setMethodCallHandler([this](const engine::MethodCall &call, const Reply &reply) {
        const auto handler = _handlers.constFind(call.method);
        if (handler == _handlers.constEnd()) {
            reply(engine::MethodResult::notImplemented());
            return;
        }
        (*handler)(call.arguments, reply);
    });
}

void RequestRouter::on(const QString &method, Handler handler)
{
    _handlers.insert(method, std::move(handler));
}

void RequestRouter::sendEvent(const QString &method, const engine::Value &arguments)
{
    _channel->invokeMethod(method, arguments);
}
