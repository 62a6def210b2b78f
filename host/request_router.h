#pragma once

#include "engine/method_channel.h"
#include "host/event_sink.h"

#include <QHash>

// One dispatch on the method name for a channel: each owner registers the requests it serves; any other name
// gets the not-implemented reply.
class RequestRouter
{
public:
    using Reply = engine::MethodChannel::ResultCallback;
    using Handler = std::function<void(const engine::Value &arguments, const Reply &reply)>;

    explicit RequestRouter(engine::MethodChannel *channel);

    void on(const QString &method, Handler handler);
    // Sends an event to the app library; its reply is ignored.
    void sendEvent(const QString &method, const engine::Value &arguments = {});
    // `sendEvent` for the parts that only send events.
    EventSink eventSink()
    {
        return [this](const QString &method, const engine::Value &arguments) { sendEvent(method, arguments); };
    }

    engine::MethodChannel *channel() const { return _channel; }

    static engine::MethodResult invalidArgument(const QString &message)
    {
        return engine::MethodResult::error(QStringLiteral("INVALID_ARGUMENT"), message);
    }

private:
    engine::MethodChannel *_channel;
    QHash<QString, Handler> _handlers;
};
