#pragma once

#include "engine/messenger.h"
#include "engine/method_call.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace engine {

// A named channel of method calls over a messenger endpoint; every call and reply is encoded with the standard
// method codec. Several calls may be outstanding at once: each reply reaches the callback of its own call.
class MethodChannel : public QObject
{
    Q_OBJECT
public:
    using ResultCallback = std::function<void(const MethodResult &result)>;
    // The handler must call `reply` once, now or later; a request left unanswered simply never replies. A
    // std::exception escaping the handler is answered as an error.
    using CallHandler = std::function<void(const MethodCall &call, ResultCallback reply)>;

    MethodChannel(const QString &name, MessengerEndpoint *endpoint, QObject *parent = nullptr);
    ~MethodChannel() override;

    const QString &name() const { return _name; }

    // Without a callback the call is a one-way event: the peer's reply is dropped.
    void invokeMethod(const QString &method, const Value &arguments = {}, ResultCallback onResult = {});
    // An empty handler removes it; calls then get the not-implemented reply.
    void setMethodCallHandler(CallHandler handler);

private:
    QString _name;
    MessengerEndpoint *_endpoint;
    // A channel may outlive the transport (both are children of one window, destroyed in creation order); once
    // the messenger is gone the channel does nothing.
    QPointer<Messenger> _messenger;
};

} // namespace engine
