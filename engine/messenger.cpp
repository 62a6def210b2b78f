#include "engine/messenger.h"

#include <QPointer>

#include <memory>

namespace engine {

void MessengerEndpoint::send(const QString &channel, const QByteArray &message, Reply onReply)
{
    _messenger->deliver(_hostSide ? _messenger->_app : _messenger->_host, channel, message, std::move(onReply));
}

void MessengerEndpoint::setMessageHandler(const QString &channel, Handler handler)
{
    if (!handler) {
        _handlers.remove(channel);
        return;
    }
    _handlers.insert(channel, std::move(handler));
    const QList<HeldMessage> held = _held.take(channel);
    for (const HeldMessage &message : held) {
        QMetaObject::invokeMethod(
            _messenger, [messenger = _messenger, this, channel, message] {
                messenger->handle(*this, channel, message.message, message.reply);
            },
            Qt::QueuedConnection);
    }
}

Messenger::Messenger(QObject *parent) : QObject(parent) {}

void Messenger::deliver(MessengerEndpoint &to, const QString &channel, const QByteArray &message,
                        MessengerEndpoint::Reply onReply)
{
    QPointer<Messenger> self(this);
    // A reply is delivered on a later turn too, and at most once, however often the handler calls it.
    auto replyOnce = [self, onReply = std::move(onReply), done = std::make_shared<bool>(false)](
                         const QByteArray &reply) {
        if (*done || !onReply || !self)
            return;
        *done = true;
        QMetaObject::invokeMethod(self, [onReply, reply] { onReply(reply); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        this, [this, &to, channel, message, replyOnce] { handle(to, channel, message, replyOnce); },
        Qt::QueuedConnection);
}

void Messenger::handle(MessengerEndpoint &to, const QString &channel, const QByteArray &message,
                       const MessengerEndpoint::Reply &reply)
{
    const auto handler = to._handlers.constFind(channel);
    if (handler != to._handlers.constEnd()) {
        // Copy: the handler may replace itself while it runs.
        const MessengerEndpoint::Handler run = *handler;
        run(message, reply);
        return;
    }
    // The host's own channels are all registered before the app library runs: a message for a channel it does
    // not have is answered at once as unhandled.
    if (to._hostSide) {
        reply({});
        return;
    }
    QList<MessengerEndpoint::HeldMessage> &held = to._held[channel];
    held.append({message, reply});
    if (held.size() > MessengerEndpoint::heldMessagesPerChannel)
        held.takeFirst().reply({});
}

} // namespace engine
