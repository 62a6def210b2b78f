// The app library's side of drag and drop: the panel opening at a shake and collapsing after the drag, and drop
// targets registering their rectangles with the host and forwarding its events. The host is played by a channel
// on the other side of the real transport, answering the window requests.
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "library/app/main_drop_app.h"
#include "library/elements/drop_target.h"
#include "library/state.h"
#include "library/utils/app_context.h"
#include "library/utils/drop_channel.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// One call the app side made on the drop channel, as the host side received it: the method name
// and its arguments. Entries are appended in the order they arrive.
struct Request {
    QString method;
    engine::Value arguments;
};

} // namespace

// Each test builds library elements against a real engine::Messenger. _host sits on the host
// endpoint under the same channel name the app's DropChannel uses. It records every incoming call
// in _requests and answers "center" with (500, 400) and everything else with an empty success.
// Events travel the other way through sendEvent. Both directions cross the transport
// asynchronously, so checks poll with QTRY_* or wait a fixed time before looking.
class ShakeAndDropTargetTest : public QObject
{
    Q_OBJECT

    engine::Messenger _messenger;
    // Created once in initTestCase and kept for the whole run, so its handler also records calls
    // sent by elements that earlier tests left behind.
    std::unique_ptr<engine::MethodChannel> _host;
    // Given to appContext::set as the app's surface widget; no test shows it.
    QWidget _surface;
    // Cleared by init and by some tests partway through, so each assertion counts only what
    // arrived after the last clear.
    QList<Request> _requests;

    // Sends the call from the host side, where it arrives at the app as an event. The reply is
    // dropped, so a test learns the effect only from later requests or callbacks.
    void sendEvent(const QString &name, const engine::Value &arguments = {})
    {
        _host->invokeMethod(name, arguments, [](const engine::MethodResult &) {});
    }

    // Returns copies of the matching requests in arrival order. A result taken earlier does not
    // grow when more requests come in.
    QList<Request> requestsNamed(const QString &method) const
    {
        QList<Request> found;
        for (const Request &r : _requests) {
            if (r.method == method)
                found.append(r);
        }
        return found;
    }

    // The window requests, in order; the panel's own drop targets send theirs alongside.
    QStringList methods() const
    {
        QStringList names;
        // Built from windowRequests, so setDropTarget and removeDropTarget calls from the panel's
        // targets never shift the sequences being compared.
        for (const Request &r : windowRequests())
            names.append(r.method);
        return names;
    }

    QList<Request> windowRequests() const
    {
        QList<Request> found;
        for (const Request &r : _requests) {
            // Only these three methods move or show the window; every other method is left out of
            // the window sequence.
            if (r.method == u"setFrame" || r.method == u"setVisible" || r.method == u"center")
                found.append(r);
        }
        return found;
    }

    // Turns the first count entries into doubles so a frame or rectangle can be checked with one
    // QCOMPARE. A trailing animate flag or label is compared separately.
    static QList<double> numbers(const engine::Value &list, int count)
    {
        QList<double> values;
        for (int i = 0; i < count; ++i)
            values.append(list.toList().value(i).toDouble());
        return values;
    }

    // A window holding a drop target at (20, 30) inside it.
    struct TargetWindow {
        // Owns the whole widget tree, target included. Resetting the holder destroys the
        // DropTarget, and disposingRemovesTheTarget relies on that.
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        // Not owned here: after addWidget the target belongs to the window's layout.
        DropTarget *target = nullptr;
        // The callbacks below append to these fields or count into them, so a test can see which
        // target got which event.
        QStringList performed;
        QList<QPointF> entered;
        int exited = 0;
        int concluded = 0;
    };

    // The callbacks capture the raw holder pointer, which stays valid only while the returned
    // unique_ptr lives. They are given in the order perform, enter, exit, conclude, and the last
    // one is left empty. The margins are 20 left, 30 top, 10 right and 10 bottom. A 300×200 window
    // therefore puts the target at (20, 30) with size 270×160, that is 300−30 by 200−40. The
    // window is not shown here, so each test decides whether it is laid out.
    std::unique_ptr<TargetWindow> makeTarget(const QString &label)
    {
        auto holder = std::make_unique<TargetWindow>();
        TargetWindow *h = holder.get();
        DropTarget::Callbacks callbacks{
            [h](const QStringList &items) { h->performed += items; },
            [h](QPointF point) { h->entered.append(point); },
            [h] { ++h->exited; },
            [h] { ++h->concluded; },
            {}};
        auto *layout = new QVBoxLayout(holder->window.get());
        layout->setContentsMargins(20, 30, 10, 10);
        // The target is created without a parent, and addWidget reparents it into the window.
        holder->target = new DropTarget(label, new QLabel(QStringLiteral("drop here")), callbacks);
        layout->addWidget(holder->target);
        holder->window->resize(300, 200);
        return holder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The app context is set before dropChannel() is called, so the channel that call sets up
        // uses the messenger's app endpoint.
        appContext::set(_messenger.appEndpoint(), &_surface);
        _host = std::make_unique<engine::MethodChannel>(QString::fromLatin1(DropChannel::channelName), _messenger.hostEndpoint());
        // Center gets a fixed answer, so the collapse in shakeOpensThePanelAboveThePointer has a
        // known position for its setFrame.
        _host->setMethodCallHandler([this](const engine::MethodCall &call, const engine::MethodChannel::ResultCallback &reply) {
            _requests.append({call.method, call.arguments});
            if (call.method == u"center")
                reply(engine::MethodResult::success(engine::ValueList{500.0, 400.0}));
            else
                reply(engine::MethodResult::success());
        });
        // Called only for its effect, so the app side of the channel exists before the first test
        // sends an event. The returned value is not kept.
        dropChannel();
    }

    void init()
    {
        // What the last test's elements sent on their way out arrives on later turns of the event loop.
        QTest::qWait(300);
        // Cleared after the wait, so requests sent by the previous test's elements are not
        // counted.
        _requests.clear();
        // Each test starts with an empty shelf, and concluding a drag collapses the panel unless
        // the test fills items itself.
        items() = ItemSet();
    }

    // Each row pairs a mode with the size the window opens at, which is the frame size the test
    // expects.
    void shakeOpensThePanelAboveThePointer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("pin") << int(AppMode::pin) << QSizeF(316, 240);
        QTest::newRow("panel") << int(AppMode::panel) << QSizeF(66, 234);
    }

    // Worked example for pin: the pointer is at (400, 300) and the width is 316, so x = 400 − 158
    // = 242. The expected frame is (242, 300, 316, 240), not animated. For panel, x = 400 − 33 =
    // 367. The test then checks that further shakes do nothing, that conclude collapses the panel,
    // and that the next drag can open it again.
    void shakeOpensThePanelAboveThePointer()
    {
        QFETCH(int, mode);
        QFETCH(QSizeF, size);
        // Set before MainDropApp is constructed, so the app opens at this mode's size.
        appMode() = AppMode(mode);
        MainDropApp app;
        sendEvent(QStringLiteral("shakeDetected"), engine::ValueList{400.0, 300.0});
        QTRY_COMPARE(methods(), (QStringList{QStringLiteral("setFrame"), QStringLiteral("setVisible")}));
        // Lower edge at the pointer's height, centred on it; no animation.
        const engine::ValueList frame = windowRequests()[0].arguments.toList();
        QCOMPARE(numbers(frame, 4), (QList<double>{400 - size.width() / 2, 300, size.width(), size.height()}));
        QCOMPARE(frame.value(4), engine::Value(false));
        QCOMPARE(windowRequests()[1].arguments, engine::Value(true));

        // More shakes in the same drag change nothing.
        sendEvent(QStringLiteral("shakeDetected"), engine::ValueList{10.0, 20.0});
        // Waits a fixed time, because this step checks that nothing arrives and there is no
        // request to poll for.
        QTest::qWait(100);
        QCOMPARE(methods().size(), 2);

        // The drag ends with an empty shelf: the panel collapses and hides.
        sendEvent(QStringLiteral("dragConclude"));
        // The collapse adds exactly three window requests after the two from opening: center,
        // setFrame and setVisible. Five requests ending in setVisible marks the end.
        QTRY_VERIFY_WITH_TIMEOUT(methods().endsWith(QStringLiteral("setVisible")) && methods().size() == 5, 3000);
        QCOMPARE(methods().mid(2), (QStringList{QStringLiteral("center"), QStringLiteral("setFrame"), QStringLiteral("setVisible")}));
        // Only the size is compared, because the position follows from the host's center answer.
        // The width stays the mode's width (66 for panel, 316 for pin) and the height becomes 48.
        QCOMPARE(numbers(windowRequests()[3].arguments, 4).mid(2), (QList<double>{mode == int(AppMode::panel) ? 66.0 : 316.0, 48}));
        QCOMPARE(windowRequests()[4].arguments, engine::Value(false));

        // The next drag may open it again.
        _requests.clear();
        sendEvent(QStringLiteral("shakeDetected"), engine::ValueList{400.0, 300.0});
        QTRY_COMPARE(methods(), (QStringList{QStringLiteral("setFrame"), QStringLiteral("setVisible")}));
    }

    // A non-empty shelf at the end of a drag leaves the window untouched. Requests are cleared
    // after the app is constructed, so whatever it sent on construction does not count. The fixed
    // 500 ms wait gives a collapse time to show up.
    void concludeWithItemsKeepsThePanel()
    {
        appMode() = AppMode::pin;
        MainDropApp app;
        items() = ItemSet{QStringLiteral("/tmp/kept.txt")};
        _requests.clear();
        sendEvent(QStringLiteral("dragConclude"));
        QTest::qWait(500);
        QVERIFY2(methods().isEmpty(), qPrintable(methods().join(u',')));
    }

    // The window is shown and exposed before dragStart, so the target already has a layout. Its
    // rectangle is reported in window coordinates followed by its label: the margins give (20, 30)
    // and 300−30 by 200−40 gives 270×160.
    void dragStartRegistersTheRectangle()
    {
        auto holder = makeTarget(QStringLiteral("target-a"));
        holder->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(holder->window.get()));
        QTest::qWait(50);
        sendEvent(QStringLiteral("dragStart"));
        QTRY_COMPARE(requestsNamed(QStringLiteral("setDropTarget")).size(), 1);
        const engine::ValueList rect = requestsNamed(QStringLiteral("setDropTarget")).first().arguments.toList();
        // Top-left origin in the window, y down.
        QCOMPARE(numbers(rect, 4), (QList<double>{20, 30, 270, 160}));
        QCOMPARE(rect.value(4).toString(), QStringLiteral("target-a"));
    }

    // Registration is deferred until the target is laid out, and it repeats on layout changes only
    // while a drag is under way. Worked sizes: a 400×300 window gives 370×260, and 380×280 gives
    // 350×240. Concluding removes the target by label and calls its conclude callback once.
    void targetOfAHiddenPanelRegistersAtItsLayout()
    {
        // The panel is still hidden when the drag starts and has never been laid out.
        auto holder = makeTarget(QStringLiteral("target-b"));
        sendEvent(QStringLiteral("dragStart"));
        QTest::qWait(200);
        QVERIFY(requestsNamed(QStringLiteral("setDropTarget")).isEmpty());
        // The panel opens at the shake and lays the target out; the host's view follows.
        holder->window->resize(400, 300);
        holder->window->show();
        QTRY_VERIFY(!requestsNamed(QStringLiteral("setDropTarget")).isEmpty() &&
                    numbers(requestsNamed(QStringLiteral("setDropTarget")).last().arguments, 4) == (QList<double>{20, 30, 370, 260}));
        // Later layout changes during the drag move the view again.
        holder->window->resize(380, 280);
        QTRY_VERIFY(numbers(requestsNamed(QStringLiteral("setDropTarget")).last().arguments, 4) == (QList<double>{20, 30, 350, 240}));

        sendEvent(QStringLiteral("dragConclude"));
        QTRY_VERIFY(!requestsNamed(QStringLiteral("removeDropTarget")).isEmpty());
        QCOMPARE(requestsNamed(QStringLiteral("removeDropTarget")).last().arguments, engine::Value(engine::ValueList{QStringLiteral("target-b")}));
        QCOMPARE(holder->concluded, 1);
        // After the drag they no longer do.
        const qsizetype registered = requestsNamed(QStringLiteral("setDropTarget")).size();
        holder->window->resize(350, 250);
        QTest::qWait(100);
        QCOMPARE(requestsNamed(QStringLiteral("setDropTarget")).size(), registered);
    }

    // The target is hidden through dragStart, and 1300 ms pass with no registration. Once shown it
    // registers. A shake during the same drag then adds exactly one more setDropTarget, carrying
    // the same label.
    void targetLaidOutLateRegistersThen()
    {
        auto holder = makeTarget(QStringLiteral("target-c"));
        holder->target->hide();
        holder->window->show();
        sendEvent(QStringLiteral("dragStart"));
        QTest::qWait(1300);
        QVERIFY(requestsNamed(QStringLiteral("setDropTarget")).isEmpty());
        // Shown later in the same drag, it registers as soon as it is laid out, and again at a shake.
        holder->target->show();
        QTRY_VERIFY(!requestsNamed(QStringLiteral("setDropTarget")).isEmpty());
        QTest::qWait(50);
        const qsizetype registered = requestsNamed(QStringLiteral("setDropTarget")).size();
        sendEvent(QStringLiteral("shakeDetected"), engine::ValueList{1.0, 2.0});
        QTRY_COMPARE(requestsNamed(QStringLiteral("setDropTarget")).size(), registered + 1);
        QCOMPARE(requestsNamed(QStringLiteral("setDropTarget")).last().arguments.toList().value(4).toString(), QStringLiteral("target-c"));
    }

    // The pending registration belongs to its drag. After dragConclude, showing the target sends
    // nothing within a second.
    void registrationWaitingForLayoutEndsWithItsDrag()
    {
        auto holder = makeTarget(QStringLiteral("target-d"));
        holder->target->hide();
        holder->window->show();
        sendEvent(QStringLiteral("dragStart"));
        QTest::qWait(150);
        sendEvent(QStringLiteral("dragConclude"));
        QTest::qWait(150);
        holder->target->show();
        QTest::qWait(1000);
        QVERIFY(requestsNamed(QStringLiteral("setDropTarget")).isEmpty());
    }

    // Every event carries the label first: dragEnter with x and y, dragPerform with the item list,
    // and dragExited with only the label. Only the target with that label receives them. The
    // checks wait for exited, the last event sent, before reading the others.
    void eventsReachTheTargetWithThatLabel()
    {
        auto holder = makeTarget(QStringLiteral("target-e"));
        auto other = makeTarget(QStringLiteral("target-f"));
        sendEvent(QStringLiteral("dragEnter"), engine::ValueList{QStringLiteral("target-e"), 12.0, 34.0});
        sendEvent(QStringLiteral("dragPerform"),
                  engine::ValueList{QStringLiteral("target-e"), engine::ValueList{QStringLiteral("/a"), QStringLiteral("https://b")}});
        sendEvent(QStringLiteral("dragExited"), QStringLiteral("target-e"));
        QTRY_COMPARE(holder->exited, 1);
        QCOMPARE(holder->entered, QList<QPointF>{QPointF(12, 34)});
        QCOMPARE(holder->performed, (QStringList{QStringLiteral("/a"), QStringLiteral("https://b")}));
        QVERIFY(other->performed.isEmpty() && other->entered.isEmpty() && other->exited == 0);
    }

    // Constructing a DropTarget adds it to the channel's listeners even if it is never shown.
    // Destroying it removes the listener at once. The removeDropTarget request, carrying the label
    // in a list, arrives later through the transport.
    void disposingRemovesTheTarget()
    {
        auto holder = makeTarget(QStringLiteral("target-g"));
        DragDropListener *listener = holder->target;
        QVERIFY(dropChannel().listeners.contains(listener));
        holder.reset();
        QVERIFY(!dropChannel().listeners.contains(listener));
        QTRY_COMPARE(requestsNamed(QStringLiteral("removeDropTarget")).size(), 1);
        QCOMPARE(requestsNamed(QStringLiteral("removeDropTarget")).first().arguments,
                 engine::Value(engine::ValueList{QStringLiteral("target-g")}));
    }
};

// QTEST_MAIN supplies main and the application object the widgets need.
QTEST_MAIN(ShakeAndDropTargetTest)
#include "test_shake_and_drop_target.moc"
