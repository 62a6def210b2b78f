/*
 * Exercises a method channel end to end: one Messenger supplies an app endpoint and a host
 * endpoint, and two MethodChannel objects with the same name sit on them, so a call invoked on one
 * reaches the handler set on the other and its reply returns through the caller's callback. init
 * builds the messenger before the channels and cleanup destroys them in reverse, so each test
 * starts with fresh objects and no handlers. Because delivery happens only on later event-loop
 * turns, most checks use QTRY_* or qWait, which spin the loop. Some tests bypass the channel and
 * send raw bytes through an endpoint to feed malformed requests or replies.
 */
#include "engine/codec.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"

#include <QPoint>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace engine;

namespace {
// Shared by both channels, by the raw send in the malformed-bytes test and by the raw handler in
// the undecodable-reply test; a channel with another name does not see these calls.
const QString channelName = QStringLiteral("local.dropnest.macos/drop");

// Copies the method and arguments out of a handler, so they can still be compared after the
// handler has returned.
struct Received {
    QString method;
    Value arguments;
};
} // namespace

// Both ends of one channel over a real messenger: the app library's client and the host's handler.
class TestChannels : public QObject
{
    Q_OBJECT

    std::unique_ptr<Messenger> _messenger;
    // Sends from the app endpoint, so its calls reach only handlers set on the host endpoint.
    std::unique_ptr<MethodChannel> _app;
    // Sends from the host endpoint; its calls reach _app's handler, which no test sets before the
    // host sends unless it sets one explicitly.
    std::unique_ptr<MethodChannel> _host;

private Q_SLOTS:
    // The messenger must exist first because both channels take their endpoints from it.
    void init()
    {
        _messenger = std::make_unique<Messenger>();
        _app = std::make_unique<MethodChannel>(channelName, _messenger->appEndpoint());
        _host = std::make_unique<MethodChannel>(channelName, _messenger->hostEndpoint());
    }
    // Destroys the objects in reverse order of creation. Tests also call it directly, and
    // resetting an already empty unique_ptr does nothing, so the framework's later call is
    // harmless.
    void cleanup()
    {
        _host.reset();
        _app.reset();
        _messenger.reset();
    }

    void deliversOnALaterTurnInOrder()
    {
        // The handler echoes each argument back, so the reply for call i carries i.
        QList<Received> received;
        _host->setMethodCallHandler([&](const MethodCall &call, const MethodChannel::ResultCallback &reply) {
            received.append({call.method, call.arguments});
            reply(MethodResult::success(call.arguments));
        });
        QList<qint64> replies;
        for (qint64 i = 0; i < 5; ++i) {
            _app->invokeMethod(QStringLiteral("event%1").arg(i), i,
                [&](const MethodResult &result) { replies.append(result.value().toLongLong()); });
        }
        // Nothing is delivered inside the send: the receiver runs on a later turn of the event loop.
        QVERIFY(received.isEmpty());
        QVERIFY(replies.isEmpty());

        // Waits, spinning the event loop, until all five replies have arrived.
        QTRY_COMPARE(replies.size(), 5);
        QCOMPARE(received.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(received[i].method, QStringLiteral("event%1").arg(i));
            QCOMPARE(received[i].arguments.toLongLong(), i);
        }
        // Replies arrive in the order the calls were sent, 0 through 4.
        QCOMPARE(replies, (QList<qint64> {0, 1, 2, 3, 4}));
    }

    void replyOfAHandlerThatAnswersAtOnceStillComesLater()
    {
        bool replied = false;
        // Records the value of replied straight after reply() inside the handler; false there
        // shows the reply waits for a later turn even when the handler answers synchronously.
        std::optional<bool> repliedInsideHandler;
        _host->setMethodCallHandler([&](const MethodCall &, const MethodChannel::ResultCallback &reply) {
            reply(MethodResult::success());
            repliedInsideHandler = replied;
        });
        _app->invokeMethod(QStringLiteral("center"), {}, [&](const MethodResult &) { replied = true; });
        QTRY_VERIFY(replied);
        QVERIFY(repliedInsideHandler.has_value());
        QVERIFY(!*repliedInsideHandler);
    }

    void repliesReachTheirOwnRequestsInAnyOrder()
    {
        // The handler keeps each reply callback without answering, pairing it with the request's
        // number.
        QList<std::pair<qint64, MethodChannel::ResultCallback>> held;
        _host->setMethodCallHandler([&](const MethodCall &call, const MethodChannel::ResultCallback &reply) {
            held.append({call.arguments.toLongLong(), reply});
        });
        QList<std::pair<int, qint64>> results; // (request, value), in the order the replies arrived
        for (int i = 0; i < 4; ++i) {
            _app->invokeMethod(QStringLiteral("isProcessRunning"), qint64(i), [&results, i](const MethodResult &r) {
                results.append({i, r.value().toLongLong()});
            });
        }
        QTRY_COMPARE(held.size(), 4);
        // No reply can arrive while every callback is still held.
        QVERIFY(results.isEmpty());
        // Answers in reverse order, i from 3 down to 0, with request times 10, so the first reply
        // to arrive is {3, 30} and the last is {0, 0}.
        for (qsizetype i = held.size() - 1; i >= 0; --i)
            held[i].second(MethodResult::success(held[i].first * 10));

        QTRY_COMPARE(results.size(), 4);
        QCOMPARE(results, (QList<std::pair<int, qint64>> {{3, 30}, {2, 20}, {1, 10}, {0, 0}}));
    }

    void noHandlerIsNotImplemented()
    {
        // The host side has no handler yet, so the call is answered as not implemented.
        std::optional<MethodResult> result;
        _app->invokeMethod(QStringLiteral("getAppVersion"), {}, [&](const MethodResult &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->isNotImplemented());

        // The same after a handler has been removed again.
        _host->setMethodCallHandler(
            [](const MethodCall &, const MethodChannel::ResultCallback &reply) { reply(MethodResult::success()); });
        // An empty std::function removes the handler; later calls behave as if none had been set.
        _host->setMethodCallHandler({});
        result.reset();
        _app->invokeMethod(QStringLiteral("getAppVersion"), {}, [&](const MethodResult &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->isNotImplemented());
    }

    // The app library registers its handlers while it starts; what the host sent before is not lost.
    void hostMessagesWaitForTheAppLibrarysHandler()
    {
        // With 66 calls sent and no app handler yet, calls 0 and 1 are answered as unhandled and
        // the remaining 64, numbered 2 to 65, are held.
        const int limit = 64;
        // Slot i holds the reply to call i, so results.back() belongs to call 65.
        QList<std::optional<MethodResult>> results(limit + 2);
        for (int i = 0; i < limit + 2; ++i) {
            _host->invokeMethod(QStringLiteral("menuItemClicked"), qint64(i),
                                [&results, i](const MethodResult &r) { results[i] = r; });
        }
        // Past the limit the oldest give way, answered as unhandled.
        QTRY_VERIFY(results[0].has_value() && results[1].has_value());
        QVERIFY(results[0]->isNotImplemented());
        QVERIFY(results[1]->isNotImplemented());
        // Gives a wrongly early answer to call 2 time to arrive before checking that none has.
        QTest::qWait(20);
        QVERIFY(!results[2].has_value());

        QList<qint64> received;
        _app->setMethodCallHandler([&](const MethodCall &call, const MethodChannel::ResultCallback &reply) {
            received.append(call.arguments.toLongLong());
            reply(MethodResult::success(call.arguments));
        });
        // Once a handler exists, the held calls are delivered oldest first, so received[i] is call
        // i + 2.
        QTRY_COMPARE(received.size(), limit);
        for (int i = 0; i < limit; ++i)
            QCOMPARE(received[i], qint64(i + 2));
        // The last call, 65, is answered with its own argument echoed back.
        QTRY_VERIFY(results.back().has_value());
        QCOMPARE(results.back()->value().toLongLong(), qint64(limit + 1));
    }

    void channelsAreSeparateByNameAndDirection()
    {
        // Same endpoint as _host but a different channel name, so it must not receive calls sent
        // on channelName.
        MethodChannel other(QStringLiteral("local.dropnest.macos/settings"), _messenger->hostEndpoint());
        bool otherCalled = false;
        other.setMethodCallHandler([&](const MethodCall &, const MethodChannel::ResultCallback &reply) {
            otherCalled = true;
            reply(MethodResult::success());
        });
        // The app side's own handler for the same name does not receive what the app side sends.
        bool appCalled = false;
        _app->setMethodCallHandler([&](const MethodCall &, const MethodChannel::ResultCallback &reply) {
            appCalled = true;
            reply(MethodResult::success());
        });
        std::optional<MethodResult> result;
        _app->invokeMethod(QStringLiteral("setVisible"), true, [&](const MethodResult &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        // _host has no handler in this test, so the call goes unanswered by any handler and comes
        // back as not implemented.
        QVERIFY(result->isNotImplemented());
        QVERIFY(!otherCalled);
        QVERIFY(!appCalled);
    }

    void handlerMayReplyLater()
    {
        std::function<void()> answer;
        _host->setMethodCallHandler([&](const MethodCall &call, const MethodChannel::ResultCallback &reply) {
            // Copies the reply callback and call into a closure, so the answer can be given after
            // the handler has returned.
            answer = [reply, call] { reply(MethodResult::success(call.arguments)); };
        });
        std::optional<MethodResult> result;
        _app->invokeMethod(
            QStringLiteral("startProcess"), QStringLiteral("late"), [&](const MethodResult &r) { result = r; });
        QTRY_VERIFY(answer);
        // A short wait proves nothing replies on the caller's behalf before answer() runs.
        QTest::qWait(5);
        QVERIFY(!result.has_value());
        answer();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->value().toString(), QStringLiteral("late"));
    }

    void replyIsDeliveredAtMostOnce()
    {
        // Replies twice at once and a third time from a zero-delay timer; only the first is
        // delivered to the caller.
        _host->setMethodCallHandler([](const MethodCall &, const MethodChannel::ResultCallback &reply) {
            reply(MethodResult::success(QStringLiteral("first")));
            reply(MethodResult::success(QStringLiteral("second")));
            QTimer::singleShot(
                0, [reply] { reply(MethodResult::error(QStringLiteral("E"), QStringLiteral("third"))); });
        });
        QStringList results;
        _app->invokeMethod(
            QStringLiteral("center"), {}, [&](const MethodResult &r) { results.append(r.value().toString()); });
        QTRY_COMPARE(results.size(), 1);
        // Leaves time for the second and the timer's reply to arrive, if either were delivered.
        QTest::qWait(50);
        QCOMPARE(results, QStringList {QStringLiteral("first")});
    }

    void oneWayEventsReachTheHandlerAndTheirReplyIsDropped()
    {
        QList<Received> received;
        _host->setMethodCallHandler([&](const MethodCall &call, const MethodChannel::ResultCallback &reply) {
            received.append({call.method, call.arguments});
            reply(MethodResult::error(QStringLiteral("IGNORED"), QStringLiteral("nobody listens")));
        });
        // No callback is given, so the handler's error reply has nowhere to go.
        _app->invokeMethod(QStringLiteral("performDragSession"), ValueList {QStringLiteral("/tmp/a")});
        _app->invokeMethod(QStringLiteral("cliOutput"), QStringLiteral("frame=1"));
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received[0].method, QStringLiteral("performDragSession"));
        QVERIFY(sameValue(received[0].arguments, ValueList {QStringLiteral("/tmp/a")}));
        QCOMPARE(received[1].arguments.toString(), QStringLiteral("frame=1"));
        // Lets the loop run so delivery of the dropped replies happens inside this test.
        QTest::qWait(20);
    }

    void malformedBytesAreAnsweredWithAnError_data()
    {
        // Each row is a byte sequence that must not decode as a method call, as its row name
        // describes.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown type") << QByteArray("\x2a", 1);
        QTest::newRow("name not a string") << QByteArray("\x00\x00", 2);
        // A valid encoding with its last three bytes removed.
        QTest::newRow("truncated") << codec::encodeMethodCall(
            {QStringLiteral("setFrame"),
                ValueList {1.0, 2.0}}).chopped(3);
        QTest::newRow("huge list") << QByteArray("\x07\x01m\x0c\xff\xff\xff\xff\xff", 9);
    }
    void malformedBytesAreAnsweredWithAnError()
    {
        QFETCH(QByteArray, bytes);
        bool handlerCalled = false;
        _host->setMethodCallHandler([&](const MethodCall &, const MethodChannel::ResultCallback &reply) {
            handlerCalled = true;
            reply(MethodResult::success());
        });
        // QTest fails the test if this warning is not logged, so the check also asserts that the
        // bad call is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Malformed call on")));
        std::optional<QByteArray> reply;
        // Sends raw bytes through the app endpoint, bypassing the channel's encoding; the raw
        // reply is then decoded as a result.
        _messenger->appEndpoint()->send(channelName, bytes, [&](const QByteArray &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        const MethodResult result = codec::decodeResult(*reply);
        QVERIFY(result.isError());
        QCOMPARE(result.errorCode(), QStringLiteral("DECODE_ERROR"));
        QVERIFY(!handlerCalled);
    }

    void undecodableReplyBecomesAnError()
    {
        // Replaces the channel's handling on the host endpoint with a raw handler whose reply is
        // not a valid encoded result.
        _messenger->hostEndpoint()->setMessageHandler(
            channelName, [](const QByteArray &, const MessengerEndpoint::Reply &reply) { reply("\x05garbage"); });
        std::optional<MethodResult> result;
        _app->invokeMethod(QStringLiteral("center"), {}, [&](const MethodResult &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->isError());
        QCOMPARE(result->errorCode(), QStringLiteral("DECODE_ERROR"));
    }

    // An exception must not unwind into the event loop; the caller gets an error instead.
    void handlerExceptionIsAnsweredWithAnError()
    {
        // Throws without ever calling reply.
        _host->setMethodCallHandler([](const MethodCall &, const MethodChannel::ResultCallback &) {
            throw std::runtime_error("listener failed");
        });
        // The exception's message is expected to be logged as a warning, and also becomes the
        // error message checked below.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("listener failed")));
        std::optional<MethodResult> result;
        _app->invokeMethod(QStringLiteral("dragPerform"), {}, [&](const MethodResult &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->isError());
        QCOMPARE(result->errorCode(), QStringLiteral("HANDLER_ERROR"));
        QCOMPARE(result->errorMessage(), QStringLiteral("listener failed"));
    }

    // A call that cannot be encoded fails like any other: through its callback, on a later turn.
    void unencodableArgumentFailsOnALaterTurn()
    {
        bool handlerCalled = false;
        _host->setMethodCallHandler([&](const MethodCall &, const MethodChannel::ResultCallback &reply) {
            handlerCalled = true;
            reply(MethodResult::success());
        });
        std::optional<MethodResult> result;
        // QPoint is not a type the codec encodes, so sending fails before the host sees anything.
        _app->invokeMethod(QStringLiteral("setFrame"), QPoint(1, 2), [&](const MethodResult &r) { result = r; });
        // Still empty right after the call: the failure is reported only on a later turn.
        QVERIFY(!result.has_value());
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->isError());
        QCOMPARE(result->errorCode(), QStringLiteral("ENCODE_ERROR"));
        QVERIFY(!handlerCalled);
    }

    void unencodableReplyBecomesAnError()
    {
        _host->setMethodCallHandler([](const MethodCall &, const MethodChannel::ResultCallback &reply) {
            // Encoding fails on the host side, and the caller receives ENCODE_ERROR rather than
            // the value.
            reply(MethodResult::success(QPoint(3, 4)));
        });
        std::optional<MethodResult> result;
        _app->invokeMethod(QStringLiteral("center"), {}, [&](const MethodResult &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->errorCode(), QStringLiteral("ENCODE_ERROR"));
    }

    // Messages still queued when the transport goes away are dropped, not delivered into freed objects.
    void messagesInFlightDieWithTheMessenger()
    {
        bool called = false;
        _host->setMethodCallHandler([&](const MethodCall &, const MethodChannel::ResultCallback &reply) {
            called = true;
            reply(MethodResult::success());
        });
        bool replied = false;
        _app->invokeMethod(QStringLiteral("center"), {}, [&](const MethodResult &) { replied = true; });
        // Destroys everything before the event loop has run, while the call is still queued.
        cleanup();
        // Gives any queued delivery a chance to run into the destroyed objects.
        QTest::qWait(20);
        QVERIFY(!called);
        QVERIFY(!replied);
    }

    // Channels and the messenger are children of one window and die in creation order; a channel left behind
    // must neither touch the freed transport nor crash.
    void channelOutlivingTheMessengerDoesNothing()
    {
        _host->setMethodCallHandler(
            [](const MethodCall &, const MethodChannel::ResultCallback &reply) { reply(MethodResult::success()); });
        // Destroys only the transport, leaving both channels alive.
        _messenger.reset();
        bool replied = false;
        _app->invokeMethod(QStringLiteral("center"), {}, [&](const MethodResult &) { replied = true; });
        // Clearing the handler and destroying the channels afterwards must not touch the freed
        // messenger.
        _host->setMethodCallHandler({});
        _host.reset();
        _app.reset();
        QTest::qWait(20);
        QVERIFY(!replied);
    }
};

// Runs the tests under a non-GUI application, whose event loop the QTRY_* checks and qWait calls
// drive.
QTEST_GUILESS_MAIN(TestChannels)
#include "test_channels.moc"
