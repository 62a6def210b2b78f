/*
 * Tests the library's shared state: the table of app modes and their window sizes, the way mode
 * changes drive the window, and the Observable, ObservableSet and ItemSet building blocks. The
 * mode tests run against a recording TestHost. Their sequence is setMinimumSize, then center, then
 * setFrame with a frame centred on the host's reported centre. init resets the host's answers so
 * center reports (500, 400) and clears the recorded requests. Because appMode is global and lasts
 * from test to test, each mode test sets its start with startIn. Work that runs asynchronously is
 * driven with testSupport::finish, start, waitDone and failureOf, then the test waits for setFrame
 * to arrive.
 */
#include "library/state.h"
#include "library/utils/app_context.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_host.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>

using namespace engine;
// Lets AppMode be used as a data column read with QFETCH.
Q_DECLARE_METATYPE(AppMode)

namespace {
// Where the recording host says the window's centre is.
constexpr double centerX = 500, centerY = 400;

// The setFrame arguments the host should receive for a window of this size centred on (500, 400).
// For example, 316×468 gives (342, 166, 316, 468, true).
Value frameArguments(QSizeF size, bool animate = true)
{
    return ValueList {centerX - size.width() / 2, centerY - size.height() / 2, size.width(), size.height(), animate};
}
} // namespace

class TestState : public QObject
{
    Q_OBJECT

    testSupport::TestHost _host;

    // Assigns a mode directly, as a test's starting point (the app itself changes it only through
    // handleModeChanged).
    void startIn(AppMode mode) { appMode() = mode; }

private Q_SLOTS:
    // No surface widget is passed, since these tests create no widgets.
    void initTestCase() { appContext::set(_host.appEndpoint(), nullptr); }
    void init()
    {
        // Answers installed by one test are dropped here, so a test's custom replies never reach
        // the next one.
        _host.resetAnswers();
        _host.answer(QStringLiteral("center"), MethodResult::success(ValueList {centerX, centerY}));
        _host.clearRequests();
    }

    void modeTable_data()
    {
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QSizeF>("size");
        // The first four modes have an empty display name; the others carry readable text.
        QTest::newRow("panel") << AppMode::panel << "panel" << QString() << QSizeF(66, 234);
        QTest::newRow("pin") << AppMode::pin << "pin" << QString() << QSizeF(316, 240);
        QTest::newRow("minify") << AppMode::minify << "minify" << QString() << QSizeF(316, 468);
        QTest::newRow("archive") << AppMode::archive << "archive" << QString() << QSizeF(316, 432);
        QTest::newRow("extractAudio") << AppMode::extractAudio << "extractAudio"
                                      << "Extract Audio" << QSizeF(316, 468);
        QTest::newRow("convertToIco") << AppMode::convertToIco << "convertToIco"
                                      << "Convert to ICO" << QSizeF(316, 468);
        QTest::newRow("downloadVideo") << AppMode::downloadVideo << "downloadVideo"
                                       << "Download Video" << QSizeF(316, 468);
        QTest::newRow("downloadMedia") << AppMode::downloadMedia << "downloadMedia"
                                       << "Download Media" << QSizeF(316, 468);
    }
    void modeTable()
    {
        QFETCH(AppMode, mode);
        QFETCH(QString, name);
        QFETCH(QString, displayName);
        QFETCH(QSizeF, size);
        QCOMPARE(modeInfo(mode).name, name);
        QCOMPARE(modeInfo(mode).displayName, displayName);
        QCOMPARE(modeInfo(mode).windowSize, size);
    }
    // allAppModes must list every mode in declaration order; the same eight appear in
    // modeTable_data.
    void modesInDeclarationOrder()
    {
        QCOMPARE(allAppModes(),
            (QList<AppMode> {AppMode::panel, AppMode::pin, AppMode::minify, AppMode::archive, AppMode::extractAudio,
                AppMode::convertToIco, AppMode::downloadVideo, AppMode::downloadMedia}));
    }

    void frameIsCentredOnThePoint()
    {
        // Worked example: (500 − 66/2, 400 − 48/2) = (467, 376). The second case gives 0.5 − 158.5
        // = −158 and −10 − 117.5 = −127.5, so negative and fractional origins pass through
        // unrounded.
        QCOMPARE(frameAround(QPointF(500, 400), QSizeF(66, 48)), QRectF(467, 376, 66, 48));
        QCOMPARE(frameAround(QPointF(0.5, -10), QSizeF(317, 235)), QRectF(-158, -127.5, 317, 235));
    }

    // Choosing the current mode again returns to the panel, unless forced to stay.
    void choosingTheCurrentModeAgain_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<AppMode>("expectedMode");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("returns to panel") << false << AppMode::panel << QSizeF(66, 234);
        QTest::newRow("forced stays") << true << AppMode::pin << QSizeF(316, 240);
    }

    void choosingTheCurrentModeAgain()
    {
        QFETCH(bool, force);
        QFETCH(AppMode, expectedMode);
        QFETCH(QSizeF, size);
        startIn(AppMode::pin);
        // finish runs the change to completion before the mode is checked.
        testSupport::finish(handleModeChanged(AppMode::pin, force));
        QCOMPARE(appMode().value(), expectedMode);
        QVERIFY(_host.waitForRequests(QStringLiteral("setFrame")));
        // The minimum size is requested first, with the target mode's size. The centre is then
        // asked for, and the frame is built from its answer.
        QCOMPARE(_host.methods(), (QStringList {"setMinimumSize", "center", "setFrame"}));
        QVERIFY(sameValue(_host.requests()[0].arguments, ValueList {size.width(), size.height()}));
        QVERIFY(sameValue(_host.requests()[2].arguments, frameArguments(size)));
    }

    void handleDefaultModeGoesToPanel_data()
    {
        QTest::addColumn<AppMode>("from");
        QTest::newRow("from minify") << AppMode::minify;
        QTest::newRow("from panel") << AppMode::panel;
    }
    void handleDefaultModeGoesToPanel()
    {
        QFETCH(AppMode, from);
        // Starting in panel is included, so going to panel from panel still sends a new frame.
        startIn(from);
        testSupport::finish(handleDefaultMode());
        QCOMPARE(appMode().value(), AppMode::panel);
        QVERIFY(_host.waitForRequests(QStringLiteral("setFrame")));
        QVERIFY(sameValue(_host.requestsFor(QStringLiteral("setFrame")).value(0).arguments, frameArguments({66, 234})));
    }

    // The window is asked for its new size before the mode changes; leaving the bare sidebar waits 100 ms first,
    // so the window has started growing before the wider content is laid out.
    void leavingPanelWaitsBeforeTheModeChanges_data()
    {
        QTest::addColumn<AppMode>("from");
        QTest::addColumn<bool>("waits");
        QTest::newRow("from panel") << AppMode::panel << true;
        QTest::newRow("from pin") << AppMode::pin << false;
        QTest::newRow("from archive") << AppMode::archive << false;
    }
    void leavingPanelWaitsBeforeTheModeChanges()
    {
        QFETCH(AppMode, from);
        QFETCH(bool, waits);
        startIn(from);
        QElapsedTimer sinceCenter;
        std::optional<AppMode> modeWhenFrameArrived;
        // Starts the clock the moment the centre is answered, so the listener below measures the
        // delay until the mode changes.
        _host.answer(QStringLiteral("center"), [&](const Value &, const testSupport::TestHost::Reply &reply) {
            sinceCenter.start();
            reply(MethodResult::success(ValueList {centerX, centerY}));
        });
        // Records the mode in force when setFrame reaches the host, which shows whether the frame
        // request came before the mode changed.
        _host.answer(QStringLiteral("setFrame"), [&](const Value &, const testSupport::TestHost::Reply &reply) {
            modeWhenFrameArrived = appMode().value();
            reply(MethodResult::success());
        });
        qint64 changedAfter = -1;
        // Removed right after the change finishes, so later assignments cannot write to this
        // function's locals.
        const ListenerId listener = appMode().addListener([&] { changedAfter = sinceCenter.elapsed(); });

        testSupport::finish(handleModeChanged(AppMode::minify));
        appMode().removeListener(listener);
        QVERIFY(_host.waitForRequests(QStringLiteral("setFrame")));
        _host.resetAnswers(); // they refer to this function's locals

        QCOMPARE(appMode().value(), AppMode::minify);
        // Minify's size from the mode table, 316×468, is what both requests carry.
        QVERIFY(sameValue(_host.requestsFor(QStringLiteral("setMinimumSize"))[0].arguments, ValueList {316.0, 468.0}));
        QVERIFY(sameValue(_host.requestsFor(QStringLiteral("setFrame"))[0].arguments, frameArguments({316, 468})));
        // The frame request is sent as soon as the centre is known. With the wait, it reaches the host while the
        // old mode still holds; without it, the mode has already changed in the same turn.
        QVERIFY(modeWhenFrameArrived.has_value());
        QCOMPARE(*modeWhenFrameArrived, waits ? from : AppMode::minify);
        if (waits) {
            // Qt's default timers may fire up to 5 % early.
            QVERIFY2(changedAfter >= 95, qPrintable(QString::number(changedAfter)));
        }
    }

    void failingCenterLeavesTheModeAlone()
    {
        startIn(AppMode::pin);
        _host.answer(QStringLiteral("center"), MethodResult::error(QStringLiteral("E"), QStringLiteral("no window")));
        // An error reply to center makes the change fail. The mode stays pin and no setFrame is
        // sent.
        QVERIFY(!testSupport::failureOf(handleModeChanged(AppMode::minify)).isNull());
        QCOMPARE(appMode().value(), AppMode::pin);
        QCOMPARE(_host.methods(), (QStringList {"setMinimumSize", "center"}));
    }

    // Two changes in quick succession interleave at their waits; the later assignment wins.
    void laterAssignmentWins()
    {
        startIn(AppMode::panel);
        // Both changes are started before either is waited on, so they overlap. Each still sends
        // its own setFrame, making two in all.
        auto first = testSupport::start(handleModeChanged(AppMode::minify));
        auto second = testSupport::start(handleModeChanged(AppMode::archive));
        QVERIFY(testSupport::waitDone(first));
        QVERIFY(testSupport::waitDone(second));
        QCOMPARE(appMode().value(), AppMode::archive);
        QVERIFY(_host.waitForRequests(QStringLiteral("setFrame"), 2));
    }

    void stateValuesStartAsDocumentedAndAreShared()
    {
        // These are checked against their starting values, which holds only because no earlier
        // test in this class assigns them.
        QCOMPARE(isAboutApp().value(), false);
        QCOMPARE(isSetupApp().value(), false);
        QCOMPARE(isCropApp().value(), false);
        QVERIFY(!setupSuccess().value().has_value());
        QCOMPARE(updateAvailable().value(), false);
        QCOMPARE(isCheckingForUpdate().value(), false);
        QVERIFY(!updateVersion().value().has_value());
        QVERIFY(!updateError().value().has_value());
        QVERIFY(items().value().isEmpty());
        QVERIFY(selectedItems().value().isEmpty());
        // Each accessor returns the same object on every call, and different accessors return
        // different objects.
        QCOMPARE(&items(), &items());
        QVERIFY(&items() != &selectedItems());
    }

    // ---- observable values ----

    void assigningADifferentValueNotifiesInOrder()
    {
        Observable<int> value(1);
        QStringList calls;
        value.addListener([&] { calls << QStringLiteral("a%1").arg(value.value()); });
        value.addListener([&] { calls << QStringLiteral("b%1").arg(value.value()); });
        // Assigning an equal value does not notify. A different value notifies the listeners in
        // the order they were added, and each already sees the new value.
        value = 1;
        QVERIFY(calls.isEmpty());
        value = 2;
        QCOMPARE(calls, (QStringList {"a2", "b2"}));
    }

    void listenersMayRemoveListenersWhileNotified()
    {
        Observable<int> value;
        QStringList calls;
        ListenerId second = 0;
        const ListenerId first = value.addListener([&] {
            calls << QStringLiteral("first");
            // Removing a later listener from inside a notification keeps it out of the current
            // round, so "second" is never recorded.
            value.removeListener(second);
        });
        second = value.addListener([&] { calls << QStringLiteral("second"); });
        value.addListener([&] { calls << QStringLiteral("third"); });
        value = 1;
        QCOMPARE(calls, (QStringList {"first", "third"}));
        value.removeListener(first);
        calls.clear();
        value = 2;
        QCOMPARE(calls, QStringList {"third"});
    }

    void setsNotifyOnEveryAssignment()
    {
        ObservableSet set;
        int notified = 0;
        set.addListener([&] { ++notified; });
        set = ItemSet {QStringLiteral("/a"), QStringLiteral("/b")};
        // Unlike Observable, the set notifies on the second, equal assignment as well.
        set = ItemSet {QStringLiteral("/a"), QStringLiteral("/b")};
        QCOMPARE(notified, 2);
    }

    void removeAssignsANewSetInOrder()
    {
        ObservableSet set(ItemSet {QStringLiteral("/c"), QStringLiteral("/a"), QStringLiteral("/b")});
        int notified = 0;
        set.addListener([&] { ++notified; });
        // remove returns the new set, keeps the remaining items in order and notifies exactly
        // once.
        const ItemSet result = set.remove(QStringLiteral("/a"));
        QCOMPARE(result.toList(), (QStringList {"/c", "/b"}));
        QCOMPARE(set.value().toList(), (QStringList {"/c", "/b"}));
        QCOMPARE(notified, 1);
        QVERIFY(!set.value().contains(QStringLiteral("/a")));
    }

    void removeOfAMissingItemStillNotifies()
    {
        ObservableSet set(ItemSet {QStringLiteral("/a")});
        int notified = 0;
        set.addListener([&] { ++notified; });
        // A missing item still counts as an assignment and notifies, and the contents are left as
        // they were.
        const ItemSet result = set.remove(QStringLiteral("/missing"));
        QCOMPARE(notified, 1);
        QCOMPARE(result.toList(), QStringList {"/a"});
        QCOMPARE(set.value().toList(), QStringList {"/a"});
    }

    void clearOfAnEmptySetStillNotifies()
    {
        ObservableSet set;
        int notified = 0;
        set.addListener([&] { ++notified; });
        QVERIFY(set.clear().isEmpty());
        QCOMPARE(notified, 1);
        set = ItemSet {QStringLiteral("/x")};
        QVERIFY(set.clear().isEmpty());
        QVERIFY(set.value().isEmpty());
        // Worked count: clearing the empty set notifies once (1), the assignment notifies (2) and
        // the second clear notifies (3).
        QCOMPARE(notified, 3);
    }

    void itemSetKeepsFirstInsertionOrderAndUniqueness()
    {
        // Duplicates are dropped, and each item keeps the position of its first occurrence.
        ItemSet set = ItemSet::fromList({"/b", "/a", "/b", "https://x/", "/a"});
        QCOMPARE(set.toList(), (QStringList {"/b", "/a", "https://x/"}));
        QVERIFY(!set.insert(QStringLiteral("/a")));
        QVERIFY(set.insert(QStringLiteral("/c")));
        set.remove(QStringLiteral("/b"));
        // An item that is removed and inserted again goes to the end, not back to its old place.
        QVERIFY(set.insert(QStringLiteral("/b")));
        QCOMPARE(set.toList(), (QStringList {"/a", "https://x/", "/c", "/b"}));
    }
};

QTEST_MAIN(TestState)
#include "test_state.moc"
