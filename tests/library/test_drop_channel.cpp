/*
 * Tests the app library's DropChannel client against a TestHost that records each request on the
 * drop channel and answers as the test tells it. The first half checks outgoing calls: argument
 * values and their exact encoded bytes, how replies become return values, and, method by method,
 * how host errors and missing handlers are wrapped, passed through or turned into false. The
 * second half sends events from the host. Broadcast events reach every listener in list order;
 * addressed events reach the first listener whose label matches. Bad arguments, unknown labels,
 * and changes to the listener or callback lists during a walk are answered with errors, while
 * unknown event names get a logged null success. init and cleanup reset the host's answers, the
 * journal and the log, and remove every listener and callback a test added, so each row starts
 * from an empty channel.
 */
#include "engine/codec.h"
#include "library/utils/app_context.h"
#include "library/utils/drop_channel.h"
#include "library/utils/platform_exception.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_listener.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_host.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace engine;
using testSupport::RecordingListener;

using Start = std::function<void()>;
// Lets a lambda that starts one client call be a test table column.
Q_DECLARE_METATYPE(Start)
using TaskText = std::function<QString()>;
// A lambda that runs one call and returns its failure text, as a table column.
Q_DECLARE_METATYPE(TaskText)
// What the host answers, as a table column.
struct HostReply {
    // Wraps a MethodResult so it can be a table column through Q_DECLARE_METATYPE; left unset, it
    // is a success with no value.
    MethodResult result = MethodResult::success();
};
Q_DECLARE_METATYPE(HostReply)

namespace {
// The text expected when the host has no handler for a method on the drop channel.
QString notImplementedText(const QString &method)
{
    return QStringLiteral("No implementation found for method %1 on channel local.dropnest.macos/drop").arg(method);
}
} // namespace

// The app library's client of the drop channel against a host that records what arrives and answers as told.
class TestDropChannel : public QObject
{
    Q_OBJECT

    testSupport::TestHost _host;
    // Each RecordingListener appends its calls here as label, colon, call, in arrival order; an
    // empty label gives a leading colon.
    QStringList _journal;
    // Owns the listeners; cleanup takes them off the channel before freeing them.
    std::vector<std::unique_ptr<RecordingListener>> _listeners;
    // Ids of the callbacks a test added; cleanup removes them.
    QList<DropChannel::CallbackId> _outputIds, _errorIds;
    // Emplaced fresh in init, so each test sees only its own log lines; reset in cleanup.
    std::optional<testSupport::LogCapture> _log;

    // Appends at the end of the channel's list, so listeners are walked in the order they were
    // added.
    RecordingListener *addListener(const QString &label)
    {
        _listeners.push_back(std::make_unique<RecordingListener>(label, &_journal));
        dropChannel().listeners.append(_listeners.back().get());
        return _listeners.back().get();
    }

    // Sends an event that must be refused and checks that nothing was called for it.
    void expectRefused(const QString &event, const Value &arguments)
    {
        // An error result together with an empty journal shows the event was refused before any
        // listener or callback ran.
        const MethodResult result = _host.sendEvent(event, arguments);
        QVERIFY2(result.isError(), qPrintable(QString(event + u' ' + describe(arguments))));
        QVERIFY2(_journal.isEmpty(), qPrintable(_journal.join(u',')));
    }

private Q_SLOTS:
    // Points the app library at the test host's endpoint once for the whole run.
    void initTestCase() { appContext::set(_host.appEndpoint(), nullptr); }
    void init()
    {
        _host.resetAnswers();
        _host.clearRequests();
        _journal.clear();
        _log.emplace();
    }
    void cleanup()
    {
        // Removes listeners from the channel before _listeners frees them, so the channel keeps no
        // pointer to a freed listener.
        for (const auto &listener : _listeners)
            dropChannel().removeListener(listener.get());
        _listeners.clear();
        for (auto id : _outputIds)
            dropChannel().removeCliOutputCallback(id);
        for (auto id : _errorIds)
            dropChannel().removeCliErrorCallback(id);
        _outputIds.clear();
        _errorIds.clear();
        _log.reset();
    }

    // ---- what the client sends ----

    void requestArguments_data()
    {
        // Each row starts one client call and gives the method name and the arguments the host
        // must receive.
        QTest::addColumn<Start>("call");
        QTest::addColumn<QString>("method");
        QTest::addColumn<Value>("arguments");
        using testSupport::start;
        // Frame numbers go out as floats, whole ones included, followed by the animate flag.
        QTest::newRow("setFrame") << Start([] { start(dropChannel().setFrame(QRectF(100.5, 200, 316, 240), true)); })
                                  << "setFrame" << Value(ValueList {100.5, 200.0, 316.0, 240.0, true});
        QTest::newRow("setFrame without animation")
            << Start([] { start(dropChannel().setFrame(QRectF(-33, -24, 66, 48), false)); }) << "setFrame"
            << Value(ValueList {-33.0, -24.0, 66.0, 48.0, false});
        // Calls that take no arguments send a null value.
        QTest::newRow("center") << Start([] { start(dropChannel().center()); }) << "center" << Value();
        QTest::newRow("setMinimumSize") << Start([] { start(dropChannel().setMinimumSize(QSizeF(316, 468))); })
                                        << "setMinimumSize" << Value(ValueList {316.0, 468.0});
        QTest::newRow("setVisible true") << Start([] { start(dropChannel().setVisible(true)); }) << "setVisible"
                                         << Value(true);
        QTest::newRow("setVisible false")
            << Start([] { start(dropChannel().setVisible(false)); }) << "setVisible" << Value(false);
        QTest::newRow("setTrayIcon") << Start([] { start(dropChannel().setTrayIcon(QByteArray("\x89PNG\0", 5))); })
                                     << "setTrayIcon" << Value(QByteArray("\x89PNG\0", 5));
        QTest::newRow("getAppVersion") << Start([] { start(dropChannel().getAppVersion()); }) << "getAppVersion"
                                       << Value();
        QTest::newRow("getFileIcon") << Start([] { start(dropChannel().getFileIcon(QStringLiteral("/tmp/a b.png"))); })
                                     << "getFileIcon" << Value(QStringLiteral("/tmp/a b.png"));
        QTest::newRow("setDropTarget") << Start([] {
            start(dropChannel().setDropTarget(QRectF(8, 9.5, 250, 200), QStringLiteral("drop")));
        }) << "setDropTarget" << Value(ValueList {8.0, 9.5, 250.0, 200.0, QStringLiteral("drop")});
        // removeDropTarget sends its label inside a one-element list, while getFileIcon sends its
        // path bare.
        QTest::newRow("removeDropTarget") << Start([] { start(dropChannel().removeDropTarget(QStringLiteral("x"))); })
                                          << "removeDropTarget" << Value(ValueList {QStringLiteral("x")});
        QTest::newRow("startDragging") << Start([] { start(dropChannel().startDragging()); }) << "startDragging"
                                       << Value();
        // This call is made directly, without start.
        QTest::newRow("performDragSession") << Start([] {
            dropChannel().performDragSession({QStringLiteral("/a"), QStringLiteral("/b c")});
        }) << "performDragSession" << Value(ValueList {QStringLiteral("/a"), QStringLiteral("/b c")});
        QTest::newRow("shareXFiles") << Start([] {
            start(dropChannel().shareXFiles({QStringLiteral("/a"), QStringLiteral("https://x.y/")}));
        }) << "shareXFiles" << Value(ValueList {QStringLiteral("/a"), QStringLiteral("https://x.y/")});
        // "kind" tells the host a processing run, which a cancel stops, from a probe.
        QTest::newRow("startProcess") << Start([] {
            start(dropChannel().startProcess(QStringLiteral("ffmpeg"),
                                             {QStringLiteral("-i"), QStringLiteral("in put.mov")},
                                             ProcessKind::processing));
        }) << "startProcess"
                                      << Value(ValueMap {{QStringLiteral("command"), QStringLiteral("ffmpeg")},
                                             {QStringLiteral("arguments"),
                                                 ValueList {QStringLiteral("-i"), QStringLiteral("in put.mov")}},
                                             {QStringLiteral("kind"), QStringLiteral("processing")}});
        // With no kind given, startProcess sends kind "probe" and an empty argument list.
        QTest::newRow("startProcess without arguments")
            << Start([] { start(dropChannel().startProcess(QStringLiteral("which"), {})); }) << "startProcess"
            << Value(ValueMap {{QStringLiteral("command"), QStringLiteral("which")},
                   {QStringLiteral("arguments"), ValueList {}}, {QStringLiteral("kind"), QStringLiteral("probe")}});
        QTest::newRow("cancelProcess") << Start([] { start(dropChannel().cancelProcess()); }) << "cancelProcess"
                                       << Value();
        QTest::newRow("isProcessRunning")
            << Start([] { start(dropChannel().isProcessRunning()); }) << "isProcessRunning" << Value();
    }
    void requestArguments()
    {
        QFETCH(Start, call);
        QFETCH(QString, method);
        QFETCH(Value, arguments);
        call();
        // Waits for the request, then 10 ms more, so a second request would also be recorded and
        // fail the comparison below.
        QVERIFY(_host.waitForRequests(method));
        QTest::qWait(10);
        // Exactly one request, of the expected method.
        QCOMPARE(_host.methods(), QStringList {method});
        const auto &request = _host.requests().first();
        // Every request uses this channel name.
        QCOMPARE(request.channel, QStringLiteral("local.dropnest.macos/drop"));
        QVERIFY2(sameValue(request.arguments, arguments), qPrintable(describe(request.arguments)));
        // Byte for byte, so the kinds (float against integer, list against string) are what the host expects.
        QCOMPARE(request.bytes.toHex(' '), codec::encodeMethodCall({method, arguments}).toHex(' '));
    }

    // ---- what the client makes of the replies ----

    void repliesAreReturned()
    {
        // center's [x, y] reply becomes a QPointF; y arrives as an integer and is still accepted.
        _host.answer(QStringLiteral("center"), MethodResult::success(ValueList {123.5, qint64(456)}));
        QCOMPARE(testSupport::finish(dropChannel().center()), QPointF(123.5, 456));
        _host.answer(QStringLiteral("getAppVersion"), MethodResult::success(QStringLiteral("0.1.0")));
        QCOMPARE(testSupport::finish(dropChannel().getAppVersion()), QStringLiteral("0.1.0"));
        _host.answer(QStringLiteral("getFileIcon"), MethodResult::success(QByteArray("png")));
        QCOMPARE(testSupport::finish(dropChannel().getFileIcon(QStringLiteral("/a"))), QByteArray("png"));
        _host.answer(QStringLiteral("shareXFiles"), MethodResult::success(QStringLiteral("Mail")));
        QCOMPARE(testSupport::finish(dropChannel().shareXFiles({QStringLiteral("/a")})), QStringLiteral("Mail"));
        // startProcess returns the host's map unchanged: exitCode, output and error.
        const ValueMap run {{QStringLiteral("exitCode"), qint64(0)}, {QStringLiteral("output"), QStringLiteral("ok")},
            {QStringLiteral("error"), QString("")}};
        _host.answer(QStringLiteral("startProcess"), MethodResult::success(run));
        QVERIFY(sameValue(testSupport::finish(dropChannel().startProcess(QStringLiteral("true"), {})), run));
    }

    void centerRefusesAMalformedReply_data()
    {
        QTest::addColumn<Value>("reply");
        QTest::newRow("null") << Value();
        QTest::newRow("one number") << Value(ValueList {1.0});
        QTest::newRow("strings") << Value(ValueList {QStringLiteral("1"), QStringLiteral("2")});
    }
    // Null, a one-element list and two strings all fail with a message that starts "center: the
    // host replied".
    void centerRefusesAMalformedReply()
    {
        QFETCH(Value, reply);
        _host.answer(QStringLiteral("center"), MethodResult::success(reply));
        QVERIFY(testSupport::failureOf(dropChannel().center()).startsWith(QStringLiteral("center: the host replied")));
    }

    void failuresAreWrapped_data()
    {
        QTest::addColumn<TaskText>("failure");
        QTest::addColumn<QString>("method");
        QTest::addColumn<HostReply>("reply");
        QTest::addColumn<QString>("expected");
        // Each lambda runs its call to failure and returns the text of that failure.
        const TaskText startProcess = [] {
            return testSupport::failureOf(dropChannel().startProcess(QStringLiteral("ffmpeg"), {}));
        };
        const TaskText share = [] { return testSupport::failureOf(dropChannel().shareXFiles({QStringLiteral("/a")})); };
        const TaskText version = [] { return testSupport::failureOf(dropChannel().getAppVersion()); };
        const QString startArgs = QStringLiteral("Invalid arguments for startProcess. Expected command and arguments");

        // A host error becomes "Error <doing>: " plus the host's message; the code is dropped.
        QTest::newRow("startProcess host error")
            << startProcess << "startProcess"
            << HostReply {MethodResult::error(QStringLiteral("INVALID_ARGUMENT"), startArgs)}
            << QStringLiteral("Error starting process: ") + startArgs;
        // A missing handler becomes "Unexpected error <doing>: " plus the not-implemented text.
        QTest::newRow("startProcess not implemented")
            << startProcess << "startProcess" << HostReply {MethodResult::notImplemented()}
            << QStringLiteral("Unexpected error starting process: ") + notImplementedText("startProcess");
        // A reply that is not a map is reported with its value: 3 gives "the host replied 3".
        QTest::newRow("startProcess reply not a map")
            << startProcess << "startProcess" << HostReply {MethodResult::success(qint64(3))}
            << QStringLiteral("Unexpected error starting process: the host replied 3");
        QTest::newRow("shareXFiles host error") << share << "shareXFiles"
                                                << HostReply {MethodResult::error(QStringLiteral("SHARE_ERROR"),
                                                       QStringLiteral("Unable to show share picker"))}
                                                << QStringLiteral("Error sharing files: Unable to show share picker");
        // An argument error from the host also takes the plain "Error sharing files: " prefix.
        QTest::newRow("shareXFiles argument error")
            << share << "shareXFiles"
            << HostReply {MethodResult::error(
                   QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Invalid arguments for shareXFiles"))}
            << QStringLiteral("Error sharing files: Invalid arguments for shareXFiles");
        QTest::newRow("shareXFiles not implemented")
            << share << "shareXFiles" << HostReply {MethodResult::notImplemented()}
            << QStringLiteral("Unexpected error sharing files: ") + notImplementedText("shareXFiles");
        QTest::newRow("getAppVersion host error")
            << version << "getAppVersion"
            << HostReply {MethodResult::error(QStringLiteral("E"), QStringLiteral("no bundle"))}
            << QStringLiteral("Error getting app version: no bundle");
        QTest::newRow("getAppVersion not implemented")
            << version << "getAppVersion" << HostReply {MethodResult::notImplemented()}
            << QStringLiteral("Unexpected error getting app version: ") + notImplementedText("getAppVersion");
    }
    // Sets the host's answer for the row's method, then compares the failure text.
    void failuresAreWrapped()
    {
        QFETCH(TaskText, failure);
        QFETCH(QString, method);
        QFETCH(HostReply, reply);
        QFETCH(QString, expected);
        _host.answer(method, reply.result);
        QCOMPARE(failure(), expected);
    }

    // The other requests pass the host's error through as it came.
    void otherFailuresPassThrough()
    {
        // setVisible does not wrap the error: the PlatformException carries the host's code and
        // message unchanged.
        _host.answer(QStringLiteral("setVisible"),
            MethodResult::error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Visible must be a boolean")));
        try {
            testSupport::finish(dropChannel().setVisible(true));
            QFAIL("setVisible did not fail");
        } catch (const PlatformException &error) {
            QCOMPARE(error.code, QStringLiteral("INVALID_ARGUMENT"));
            QCOMPARE(error.message, QStringLiteral("Visible must be a boolean"));
        }
        // A missing handler arrives as MissingPluginException carrying the not-implemented text.
        _host.answer(QStringLiteral("startDragging"), MethodResult::notImplemented());
        try {
            testSupport::finish(dropChannel().startDragging());
            QFAIL("startDragging did not fail");
        } catch (const MissingPluginException &error) {
            QCOMPARE(QString::fromUtf8(error.what()), notImplementedText("startDragging"));
        }
    }

    void cancelProcessNeverRaises_data()
    {
        QTest::addColumn<HostReply>("reply");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("logged");
        QTest::newRow("true") << HostReply {MethodResult::success(true)} << true << QString();
        // A host error yields false and is logged as PlatformException(code, message).
        QTest::newRow("host error") << HostReply {MethodResult::error(QStringLiteral("E"), QStringLiteral("gone"))}
                                    << false << QStringLiteral("Error canceling process: PlatformException(E, gone)");
        QTest::newRow("not implemented") << HostReply {MethodResult::notImplemented()} << false
                                         << QStringLiteral("Error canceling process: ") +
                notImplementedText("cancelProcess");
    }
    // finish returns a value in every row, so no exception escapes. The log is then checked for
    // the row's line, or for the absence of any cancel error.
    void cancelProcessNeverRaises()
    {
        QFETCH(HostReply, reply);
        QFETCH(bool, expected);
        QFETCH(QString, logged);
        _host.answer(QStringLiteral("cancelProcess"), reply.result);
        QCOMPARE(testSupport::finish(dropChannel().cancelProcess()), expected);
        if (!logged.isEmpty())
            QVERIFY2(_log->contains(logged), qPrintable(_log->lines().join(u'\n')));
        else
            QVERIFY(!_log->contains(QStringLiteral("Error canceling process")));
    }

    void isProcessRunningIsFalseOnFailure_data()
    {
        QTest::addColumn<HostReply>("reply");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << HostReply {MethodResult::success(true)} << true;
        QTest::newRow("false") << HostReply {MethodResult::success(false)} << false;
        QTest::newRow("host error") << HostReply {MethodResult::error(QStringLiteral("E"), QStringLiteral("m"))}
                                    << false;
        QTest::newRow("not implemented") << HostReply {MethodResult::notImplemented()} << false;
        // A reply that is not a boolean also reads as false.
        QTest::newRow("not a boolean") << HostReply {MethodResult::success(QStringLiteral("yes"))} << false;
    }
    void isProcessRunningIsFalseOnFailure()
    {
        QFETCH(HostReply, reply);
        QFETCH(bool, expected);
        _host.answer(QStringLiteral("isProcessRunning"), reply.result);
        QCOMPARE(testSupport::finish(dropChannel().isProcessRunning()), expected);
    }

    // Several requests outstanding; the host answers them in the opposite order.
    void outstandingRequestsGetTheirOwnReplies()
    {
        // Holds getFileIcon replies back, so all three requests are outstanding at once.
        _host.holdReplies(QStringLiteral("getFileIcon"));
        const QStringList paths {QStringLiteral("/1"), QStringLiteral("/2"), QStringLiteral("/3")};
        QList<std::shared_ptr<testSupport::TaskOutcome<QByteArray>>> icons;
        for (const QString &path : paths)
            icons << testSupport::start(dropChannel().getFileIcon(path));
        // All three requests must reach the host before any is answered.
        QTRY_COMPARE(_host.pendingCount(QStringLiteral("getFileIcon")), 3);
        const auto requests = _host.requestsFor(QStringLiteral("getFileIcon"));
        const auto replies = _host.takePending(QStringLiteral("getFileIcon"));
        // Answers from last to first, each with a reply naming the path in its own request.
        for (qsizetype i = replies.size() - 1; i >= 0; --i)
            replies[i](
                MethodResult::success(QByteArray(QByteArray("icon of ") + requests[i].arguments.toString().toUtf8())));
        // Each task must get the icon of its own path, whatever order the replies came in.
        for (qsizetype i = 0; i < paths.size(); ++i) {
            QVERIFY(testSupport::waitDone(icons[i]));
            QCOMPARE(*icons[i]->value, QByteArray("icon of ") + paths[i].toUtf8());
        }
    }

    // ---- events from the host ----

    void broadcastEventsReachEveryListenerInOrder_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<Value>("arguments");
        QTest::addColumn<QString>("call");
        QTest::newRow("dragStart") << "dragStart" << Value() << "onDragStart";
        QTest::newRow("dragConclude") << "dragConclude" << Value() << "onDragConclude";
        // shakeDetected takes its point as floats or integers and passes the numbers on as given.
        QTest::newRow("shakeDetected") << "shakeDetected" << Value(ValueList {812.5, 44.25})
                                       << "shakeDetected(812.5,44.25)";
        QTest::newRow("shakeDetected with integers")
            << "shakeDetected" << Value(ValueList {qint64(3), qint64(4)}) << "shakeDetected(3,4)";
        // 1 arrives as copy and 16 as move.
        QTest::newRow("draggingSessionEnded copy")
            << "draggingSessionEnded" << Value(qint64(1)) << "onDragSessionEnded(copy)";
        QTest::newRow("draggingSessionEnded move")
            << "draggingSessionEnded" << Value(qint64(16)) << "onDragSessionEnded(move)";
    }
    void broadcastEventsReachEveryListenerInOrder()
    {
        QFETCH(QString, event);
        QFETCH(Value, arguments);
        QFETCH(QString, call);
        // An empty label and labels out of alphabetical order, so the journal shows list order and
        // not label order.
        addListener(QString());
        addListener(QStringLiteral("b"));
        addListener(QStringLiteral("a"));
        const MethodResult result = _host.sendEvent(event, arguments);
        // A broadcast answers success with a null value.
        QVERIFY(result.isSuccess());
        QVERIFY(isNull(result.value()));
        QCOMPARE(_journal, (QStringList {u':' + call, u"b:" + call, u"a:" + call}));
    }

    void addressedEventsReachTheFirstMatchingListener_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<Value>("arguments");
        QTest::addColumn<QString>("call");
        // The first entry names the listener; the rest are its arguments.
        QTest::newRow("dragEnter") << "dragEnter" << Value(ValueList {QStringLiteral("b"), 10.5, 20.0})
                                   << "b:onDragEnter(10.5,20)";
        QTest::newRow("dragEnter with integers")
            << "dragEnter" << Value(ValueList {QStringLiteral("b"), qint64(1), qint64(2)}) << "b:onDragEnter(1,2)";
        QTest::newRow("dragUpdated") << "dragUpdated" << Value(ValueList {QStringLiteral("b"), 1.0, 2.0})
                                     << "b:onDraggingUpdated";
        QTest::newRow("dragExited") << "dragExited" << Value(QStringLiteral("b")) << "b:onDragExited";
        QTest::newRow("dragPerform") << "dragPerform"
                                     << Value(ValueList {QStringLiteral("b"),
                                            ValueList {QStringLiteral("/x y"), QStringLiteral("https://e/")}})
                                     << "b:onDragPerform(/x y|https://e/)";
        // An empty label addresses the listener with the empty label, and an empty path list is
        // accepted.
        QTest::newRow("dragPerform to the main app")
            << "dragPerform" << Value(ValueList {QString(""), ValueList {}}) << ":onDragPerform()";
    }
    void addressedEventsReachTheFirstMatchingListener()
    {
        QFETCH(QString, event);
        QFETCH(Value, arguments);
        QFETCH(QString, call);
        addListener(QString());
        addListener(QStringLiteral("a"));
        addListener(QStringLiteral("b"));
        addListener(QStringLiteral("b")); // a duplicate label: only the first one answers
        QVERIFY(_host.sendEvent(event, arguments).isSuccess());
        // A single journal line: no other listener is called, not even the second b.
        QCOMPARE(_journal, QStringList {call});
    }

    void unknownLabelIsAnError_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<Value>("arguments");
        QTest::newRow("dragPerform") << "dragPerform"
                                     << Value(ValueList {QStringLiteral("nobody"), ValueList {QStringLiteral("/x")}});
        QTest::newRow("dragEnter") << "dragEnter" << Value(ValueList {QStringLiteral("nobody"), 1.0, 2.0});
        // Labels are matched case-sensitively, so A does not reach a.
        QTest::newRow("dragUpdated") << "dragUpdated" << Value(ValueList {QStringLiteral("A"), 1.0, 2.0});
        QTest::newRow("dragExited") << "dragExited" << Value(QStringLiteral("nobody"));
    }
    void unknownLabelIsAnError()
    {
        QFETCH(QString, event);
        QFETCH(Value, arguments);
        addListener(QString());
        addListener(QStringLiteral("a"));
        expectRefused(event, arguments);
    }

    void wrongArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<Value>("arguments");
        const Value a = QStringLiteral("a");
        // 1 and 16 are accepted by the broadcast test; 0, 17, -1 and any operation that is not an
        // integer are refused.
        QTest::newRow("draggingSessionEnded 0 (cancelled)") << "draggingSessionEnded" << Value(qint64(0));
        QTest::newRow("draggingSessionEnded 17") << "draggingSessionEnded" << Value(qint64(17));
        QTest::newRow("draggingSessionEnded -1") << "draggingSessionEnded" << Value(qint64(-1));
        QTest::newRow("draggingSessionEnded as float") << "draggingSessionEnded" << Value(16.0);
        QTest::newRow("draggingSessionEnded as string") << "draggingSessionEnded" << Value(QStringLiteral("16"));
        QTest::newRow("draggingSessionEnded null") << "draggingSessionEnded" << Value();
        QTest::newRow("shakeDetected one number") << "shakeDetected" << Value(ValueList {1.0});
        QTest::newRow("shakeDetected three numbers") << "shakeDetected" << Value(ValueList {1.0, 2.0, 3.0});
        QTest::newRow("shakeDetected string") << "shakeDetected" << Value(QStringLiteral("1,2"));
        QTest::newRow("shakeDetected null") << "shakeDetected" << Value();
        // Infinite and NaN coordinates are refused.
        QTest::newRow("shakeDetected infinite y")
            << "shakeDetected" << Value(ValueList {1.0, std::numeric_limits<double>::infinity()});
        QTest::newRow("shakeDetected NaN x") << "shakeDetected" << Value(ValueList {std::numeric_limits<double>::quiet_NaN(), 2.0});
        // 1e300 is finite, yet dragEnter refuses it.
        QTest::newRow("dragEnter huge x") << "dragEnter" << Value(ValueList {a, 1e300, 2.0});
        QTest::newRow("dragEnter two entries") << "dragEnter" << Value(ValueList {a, 1.0});
        QTest::newRow("dragEnter x a string") << "dragEnter" << Value(ValueList {a, QStringLiteral("1"), 2.0});
        QTest::newRow("dragEnter label a number") << "dragEnter" << Value(ValueList {1.0, 1.0, 2.0});
        QTest::newRow("dragEnter not a list") << "dragEnter" << a;
        // dragUpdated refuses integers, although dragEnter accepts them.
        QTest::newRow("dragUpdated integers") << "dragUpdated" << Value(ValueList {a, qint64(1), qint64(2)});
        QTest::newRow("dragUpdated null y") << "dragUpdated" << Value(ValueList {a, 1.0, Value()});
        QTest::newRow("dragExited a list") << "dragExited" << Value(ValueList {a});
        QTest::newRow("dragExited null") << "dragExited" << Value();
        QTest::newRow("dragPerform paths a string") << "dragPerform" << Value(ValueList {a, QStringLiteral("/x")});
        QTest::newRow("dragPerform a path not a string")
            << "dragPerform" << Value(ValueList {a, ValueList {QStringLiteral("/x"), qint64(3)}});
        QTest::newRow("dragPerform label a number") << "dragPerform" << Value(ValueList {qint64(1), ValueList {}});
        QTest::newRow("dragPerform three entries") << "dragPerform" << Value(ValueList {a, ValueList {}, a});
        QTest::newRow("menuItemClicked string") << "menuItemClicked" << Value(QStringLiteral("1"));
        QTest::newRow("cliOutput number") << "cliOutput" << Value(qint64(5));
        QTest::newRow("cliError null") << "cliError" << Value();
        QTest::newRow("pinItems a string") << "pinItems" << Value(QStringLiteral("/x"));
        // pinItems refuses an empty list.
        QTest::newRow("pinItems nothing") << "pinItems" << Value(ValueList {});
        QTest::newRow("pinItems a number among paths")
            << "pinItems" << Value(ValueList {QStringLiteral("/x"), qint64(3)});
    }
    void wrongArgumentsAreRefused()
    {
        QFETCH(QString, event);
        QFETCH(Value, arguments);
        addListener(QString());
        addListener(QStringLiteral("a"));
        // CLI callbacks are added too, so a refused cliOutput or cliError would show in the
        // journal if it got through.
        _outputIds << dropChannel().addCliOutputCallback([this](const QString &t) { _journal << u"out:" + t; });
        _errorIds << dropChannel().addCliErrorCallback([this](const QString &t) { _journal << u"err:" + t; });
        expectRefused(event, arguments);
        // A refused event makes no request to the host.
        QCOMPARE(_host.requests().size(), 0);
    }

    void unknownEventIsLoggedAndAnsweredWithNull_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("unknown") << "somethingNew";
        // Event names are matched case-sensitively.
        QTest::newRow("case differs") << "DragStart";
        // The name of a request the client sends is not an event it handles.
        QTest::newRow("host request name") << "setFrame";
    }
    void unknownEventIsLoggedAndAnsweredWithNull()
    {
        QFETCH(QString, event);
        addListener(QString());
        // Arguments are sent, yet the event is still unknown.
        const MethodResult result = _host.sendEvent(event, ValueList {qint64(1)});
        // An unknown event succeeds with null and calls no listener, but it is logged.
        QVERIFY(result.isSuccess());
        QVERIFY(isNull(result.value()));
        QVERIFY(_journal.isEmpty());
        QVERIFY(_log->contains(QStringLiteral("DropChannel: unknown method ") + event));
    }

    void cliCallbacksGetToolOutputInOrder()
    {
        _outputIds << dropChannel().addCliOutputCallback([this](const QString &t) { _journal << u"out1:" + t; });
        _errorIds << dropChannel().addCliErrorCallback([this](const QString &t) { _journal << u"err1:" + t; });
        // Removed before any event is sent, so it never appears in the journal.
        const auto removed = dropChannel().addCliOutputCallback([this](const QString &t) { _journal << u"gone:" + t; });
        _outputIds << dropChannel().addCliOutputCallback([this](const QString &t) { _journal << u"out2:" + t; });
        dropChannel().removeCliOutputCallback(removed);

        QVERIFY(_host.sendEvent(QStringLiteral("cliOutput"), QStringLiteral("frame= 10")).isSuccess());
        QVERIFY(_host.sendEvent(QStringLiteral("cliError"), QStringLiteral("time=00:00:01")).isSuccess());
        QVERIFY(_host.sendEvent(QStringLiteral("cliOutput"), QString("")).isSuccess());
        // Output callbacks run in the order they were added, and error callbacks run only for
        // cliError. An empty text still reaches every output callback.
        QCOMPARE(_journal, (QStringList {"out1:frame= 10", "out2:frame= 10", "err1:time=00:00:01", "out1:", "out2:"}));
    }

    // A listener must not add or remove listeners from inside a call: the walk stops with an error.
    void listenerListChangingDuringAWalkIsAnError()
    {
        // A listener that takes itself off the channel from inside the walk.
        struct Remover : RecordingListener {
            using RecordingListener::RecordingListener;
            void onDragStart() override
            {
                RecordingListener::onDragStart();
                dropChannel().removeListener(this);
            }
        };
        // Walk order: first, remover, last.
        addListener(QStringLiteral("first"));
        auto remover = std::make_unique<Remover>(QStringLiteral("remover"), &_journal);
        dropChannel().listeners.append(remover.get());
        addListener(QStringLiteral("last"));

        // The walk stops after the remover with an error, so last is never called.
        const MethodResult result = _host.sendEvent(QStringLiteral("dragStart"));
        QVERIFY(result.isError());
        QCOMPARE(_journal, (QStringList {"first:onDragStart", "remover:onDragStart"}));
        // The removal itself still takes effect.
        QVERIFY(!dropChannel().listeners.contains(remover.get()));

        // The same for a listener that adds one.
        _journal.clear();
        struct Adder : RecordingListener {
            using RecordingListener::RecordingListener;
            RecordingListener *added = nullptr;
            // Adds another listener from inside the walk.
            void onDragConclude() override
            {
                RecordingListener::onDragConclude();
                dropChannel().listeners.append(added);
            }
        };
        // Both live on the stack, so they are taken off the channel before the test returns.
        Adder adder(QStringLiteral("adder"), &_journal);
        RecordingListener late(QStringLiteral("late"), &_journal);
        adder.added = &late;
        dropChannel().listeners.append(&adder);
        QVERIFY(_host.sendEvent(QStringLiteral("dragConclude")).isError());
        // The listener added during the walk is not called in that walk.
        QVERIFY(!_journal.contains(QStringLiteral("late:onDragConclude")));
        dropChannel().removeListener(&adder);
        dropChannel().removeListener(&late);
    }

    void callbackListChangingDuringAWalkIsAnError()
    {
        // Owned by the callback that removes itself: it must stay alive until that callback has returned.
        static bool witnessDestroyed;
        // Statics, because the self-removing lambda captures only the witness; it reaches its own
        // id and the journal through these.
        witnessDestroyed = false;
        struct Witness {
            ~Witness() { witnessDestroyed = true; }
        };
        // Assigned from addCliOutputCallback's return; the lambda reads it only when it runs,
        // after the assignment.
        static DropChannel::CallbackId selfId;
        static QStringList *journal;
        journal = &_journal;
        _outputIds << dropChannel().addCliOutputCallback([this](const QString &t) { _journal << u"a:" + t; });
        auto witness = std::make_shared<Witness>();
        selfId = dropChannel().addCliOutputCallback([witness](const QString &) {
            dropChannel().removeCliOutputCallback(selfId);
            *journal << (witnessDestroyed ? QStringLiteral("destroyed while running") : QStringLiteral("alive"));
        });
        // From here on, the callback holds the only reference to the witness, so removing the
        // callback could destroy it.
        witness.reset();
        _outputIds << dropChannel().addCliOutputCallback([this](const QString &t) { _journal << u"c:" + t; });
        // The walk ends with an error: a runs, the self-remover runs and finds its witness alive,
        // and c is skipped.
        QVERIFY(_host.sendEvent(QStringLiteral("cliOutput"), QStringLiteral("x")).isError());
        QCOMPARE(_journal, (QStringList {"a:x", "alive"}));
        // After the callback returned, its removal freed the witness.
        QVERIFY(witnessDestroyed);
        _journal.clear();
        // The next event runs a and c normally; the self-remover is gone.
        QVERIFY(_host.sendEvent(QStringLiteral("cliOutput"), QStringLiteral("y")).isSuccess());
        QCOMPARE(_journal, (QStringList {"a:y", "c:y"}));
    }

    void malformedMessageIsAnsweredWithAnError()
    {
        addListener(QString());
        // The channel warns about the malformed call; ignoreMessage expects that warning, so it
        // does not count as a failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Malformed call on")));
        // Hand-made bytes that do not decode as a full method call.
        const QByteArray reply = _host.sendRaw(QStringLiteral("local.dropnest.macos/drop"),
            QByteArray("\x07\x05"
                       "drag",
                6));
        // The host gets back an encoded error result, and no listener was called.
        QVERIFY(codec::decodeResult(reply).isError());
        QVERIFY(_journal.isEmpty());
    }
};

QTEST_MAIN(TestDropChannel)
#include "test_drop_channel.moc"
