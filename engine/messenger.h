#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace engine {

class Messenger;

// One side's view of the in-process message transport. Bytes sent from one endpoint reach the handler that the
// other endpoint registered for the channel, always on a later turn of the Qt event loop, never as a direct call.
class MessengerEndpoint
{
public:
    using Reply = std::function<void(const QByteArray &reply)>;
    using Handler = std::function<void(const QByteArray &message, Reply reply)>;

    // `onReply` runs on the event loop with the peer's reply; an empty reply means no handler answered.
    // Without `onReply` the peer's reply is dropped.
    void send(const QString &channel, const QByteArray &message, Reply onReply = {});
    // An empty handler removes the channel's handler. Messages the host sent to the app library's channel before
    // it had a handler are delivered to the new handler then, in order.
    void setMessageHandler(const QString &channel, Handler handler);

    Messenger *messenger() const { return _messenger; }

private:
    friend class Messenger;
    MessengerEndpoint(Messenger *messenger, bool hostSide) : _messenger(messenger), _hostSide(hostSide) {}

    struct HeldMessage
    {
        QByteArray message;
        Reply reply;
    };
    // The app library registers its channels while it starts; the host may already have something to say.
    static constexpr int heldMessagesPerChannel = 64;

    Messenger *_messenger;
    bool _hostSide;
    QHash<QString, Handler> _handlers;
    QHash<QString, QList<HeldMessage>> _held;
};

// The transport between the host and the app library; the engine view controller owns it.
class Messenger : public QObject
{
    Q_OBJECT
public:
    explicit Messenger(QObject *parent = nullptr);

    MessengerEndpoint *hostEndpoint() { return &_host; }
    MessengerEndpoint *appEndpoint() { return &_app; }

private:
    friend class MessengerEndpoint;
    void deliver(MessengerEndpoint &to, const QString &channel, const QByteArray &message,
                 MessengerEndpoint::Reply onReply);
    void handle(MessengerEndpoint &to, const QString &channel, const QByteArray &message,
                const MessengerEndpoint::Reply &reply);

    MessengerEndpoint _host{this, true};
    MessengerEndpoint _app{this, false};
};

} // namespace engine
