#include "engine/method_channel.h"

#include "engine/codec.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace engine {

MethodChannel::MethodChannel(const QString &name, MessengerEndpoint *endpoint, QObject *parent)
    : QObject(parent), _name(name), _endpoint(endpoint), _messenger(endpoint->messenger())
{
}

MethodChannel::~MethodChannel()
{
    setMethodCallHandler({});
}

void MethodChannel::invokeMethod(const QString &method, const Value &arguments, ResultCallback onResult)
{
    if (!_messenger)
        return;
    QByteArray message;
    try {
        message = codec::encodeMethodCall({method, arguments});
    } catch (const CodecError &error) {
        // Like every reply, this one comes on a later turn: a caller may not be ready for it inside the call.
        if (onResult) {
            QTimer::singleShot(0, [onResult = std::move(onResult), text = QString::fromUtf8(error.what())] {
                onResult(MethodResult::error(QStringLiteral("ENCODE_ERROR"), text));
            });
        }
        return;
    }
    if (!onResult) {
        _endpoint->send(_name, message);
        return;
    }
    _endpoint->send(_name, message, [onResult = std::move(onResult)](const QByteArray &reply) {
        try {
            onResult(codec::decodeResult(reply));
        } catch (const CodecError &error) {
            onResult(MethodResult::error(QStringLiteral("DECODE_ERROR"), QString::fromUtf8(error.what())));
        }
    });
}

void MethodChannel::setMethodCallHandler(CallHandler handler)
{
    if (!_messenger)
        return;
    if (!handler) {
        _endpoint->setMessageHandler(_name, {});
        return;
    }
    const QString channelName = _name;
    _endpoint->setMessageHandler(
        _name, [handler = std::move(handler), channelName](const QByteArray &message, MessengerEndpoint::Reply reply) {
            MethodCall call;
            try {
                call = codec::decodeMethodCall(message);
            } catch (const CodecError &error) {
                qWarning().noquote() << "Malformed call on" << channelName << ":" << error.what();
                reply(codec::encodeResult(
                    MethodResult::error(QStringLiteral("DECODE_ERROR"), QString::fromUtf8(error.what()))));
                return;
            }
            try {
                handler(call, [reply](const MethodResult &result) {
                    try {
                        reply(codec::encodeResult(result));
                    } catch (const CodecError &error) {
                        reply(codec::encodeResult(
                            MethodResult::error(QStringLiteral("ENCODE_ERROR"), QString::fromUtf8(error.what()))));
                    }
                });
            } catch (const std::exception &error) {
                // An exception must not unwind into the event loop, which would end the program.
                qWarning().noquote() << "Handler of" << call.method << "on" << channelName << "failed:" << error.what();
                reply(codec::encodeResult(
                    MethodResult::error(QStringLiteral("HANDLER_ERROR"), QString::fromUtf8(error.what()))));
            }
        });
}

} // namespace engine
