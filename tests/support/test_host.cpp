/*
 * Stands in for the host side of the engine's messenger in tests. It decodes each method call
 * arriving on the given channels, records it, and answers with the responder set for that method,
 * or with plain success when none is set. Replies can be held back and released later by the test.
 * Calls can also go the other way, with the event loop running until a reply comes or time runs
 * out.
 */
#include "tests/support/test_host.h"

#include "engine/codec.h"

#include <QTest>

#include <memory>
#include <optional>

using engine::MethodResult;
using engine::Value;

namespace testSupport {

TestHost::TestHost(const QStringList &channels)
{
    for (const QString &channel : channels) {
        // The channel is captured by value, so each handler reports the channel it serves.
        _messenger.hostEndpoint()->setMessageHandler(
            channel, [this, channel](const QByteArray &bytes, const engine::MessengerEndpoint::Reply &reply) {
                onMessage(channel, bytes, reply);
            });
    }
}

void TestHost::onMessage(const QString &channel, const QByteArray &bytes, const engine::MessengerEndpoint::Reply &reply)
{
    const auto send = [reply](const MethodResult &result) { reply(engine::codec::encodeResult(result)); };
    engine::MethodCall call;
    try {
        call = engine::codec::decodeMethodCall(bytes);
    } catch (const engine::CodecError &error) {
        // Undecodable bytes are always recorded, under "<malformed>" and whatever _recordOnly
        // holds, and answered with DECODE_ERROR.
        _requests.append({channel, QStringLiteral("<malformed>"), {}, bytes});
        send(MethodResult::error(QStringLiteral("DECODE_ERROR"), QString::fromUtf8(error.what())));
        return;
    }
    // An empty _recordOnly records every method.
    if (_recordOnly.isEmpty() || _recordOnly.contains(call.method))
        _requests.append({channel, call.method, call.arguments, bytes});
    const auto responder = _responders.constFind(call.method);
    if (responder == _responders.constEnd()) {
        send(MethodResult::success());
        return;
    }
    // Calls a copy, so a responder that calls answer() or resetAnswers() does not replace the
    // function while it runs.
    const Responder run = *responder;
    run(call.arguments, send);
}

void TestHost::answer(const QString &method, const MethodResult &result)
{
    answer(method, [result](const Value &, const Reply &reply) { reply(result); });
}

void TestHost::answer(const QString &method, Responder responder)
{
    _responders.insert(method, std::move(responder));
}

void TestHost::holdReplies(const QString &method)
{
    // Held replies queue per method in arrival order; the test gets them from takePending and
    // calls them when it chooses.
    answer(method, [this, method](const Value &, const Reply &reply) { _pending[method].append(reply); });
}

qsizetype TestHost::pendingCount(const QString &method) const
{
    return _pending.value(method).size();
}

QList<TestHost::Reply> TestHost::takePending(const QString &method)
{
    return _pending.take(method);
}

void TestHost::resetAnswers()
{
    // Held replies are dropped without ever being called.
    _responders.clear();
    _pending.clear();
}

QList<TestHost::Request> TestHost::requestsFor(const QString &method) const
{
    QList<Request> out;
    for (const Request &request : _requests) {
        if (request.method == method)
            out.append(request);
    }
    return out;
}

QStringList TestHost::methods() const
{
    QStringList out;
    for (const Request &request : _requests)
        out.append(request.method);
    return out;
}

bool TestHost::waitForRequests(const QString &method, qsizetype count, int timeoutMs)
{
    // Runs the event loop while waiting. Only recorded requests count, so a method excluded by
    // _recordOnly never reaches `count`.
    return QTest::qWaitFor([&] { return requestsFor(method).size() >= count; }, timeoutMs);
}

MethodResult TestHost::sendEvent(const QString &method, const Value &arguments, const QString &channel, int timeoutMs)
{
    const QByteArray reply = sendRaw(channel, engine::codec::encodeMethodCall({method, arguments}), timeoutMs);
    // A null reply means nothing came in time, which is reported as a TIMEOUT error rather than
    // decoded.
    if (reply.isNull())
        return MethodResult::error(QStringLiteral("TIMEOUT"), QStringLiteral("No reply to ") + method);
    return engine::codec::decodeResult(reply);
}

QByteArray TestHost::sendRaw(const QString &channel, const QByteArray &bytes, int timeoutMs)
{
    // Shared: a reply that comes after the wait gave up must not write into a dead frame.
    auto received = std::make_shared<std::optional<QByteArray>>();
    _messenger.hostEndpoint()->send(channel, bytes, [received](const QByteArray &reply) { *received = reply; });
    // qWaitFor processes events, which lets the messenger deliver the reply during the wait.
    if (!QTest::qWaitFor([&] { return received->has_value(); }, timeoutMs))
        return QByteArray();
    // An empty reply (not implemented) is told apart from a missing one by being non-null.
    return received->value().isNull() ? QByteArray("") : received->value();
}

} // namespace testSupport
