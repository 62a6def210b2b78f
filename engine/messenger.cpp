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
    if (handler)
        _handlers.insert(channel, std::move(handler));
    else
        _handlers.remove(channel);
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
        this,
        [&to, channel, message, replyOnce] {
            const auto handler = to._handlers.constFind(channel);
            if (handler == to._handlers.constEnd()) {
                replyOnce({});
                return;
            }
            // Copy: the handler may replace itself while it runs.
            const MessengerEndpoint::Handler run = *handler;
            run(message, replyOnce);
        },
        Qt::QueuedConnection);
}

} // namespace engine
