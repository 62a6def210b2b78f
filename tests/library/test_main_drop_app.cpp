#include "library/app/main_drop_app.h"
#include "library/state.h"
#include "library/utils/app_context.h"
#include "library/utils/handle_menu_item.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_host.h"

#include <QTest>

#include <optional>

using namespace engine;
Q_DECLARE_METATYPE(AppMode)

namespace {
constexpr double centerX = 500, centerY = 400;

Value frameArguments(QSizeF size)
{
    return ValueList {centerX - size.width() / 2, centerY - size.height() / 2, size.width(), size.height(), true};
}
} // namespace

// The top-level screen and the show/hide operations against a host that records the requests it gets; the
// real window's geometry is covered by the host tests.
class TestMainDropApp : public QObject
{
    Q_OBJECT

    testSupport::TestHost _host;
    QWidget _surface;
    MainDropApp *_app = nullptr;
    std::optional<testSupport::LogCapture> _log;

private Q_SLOTS:
    void initTestCase()
    {
        appContext::set(_host.appEndpoint(), &_surface);
        // The screen's drop targets talk to the host too; these tests are about the window.
        _host.recordOnly({"setMinimumSize", "center", "setFrame", "setVisible"});
    }
    void init()
    {
        _host.resetAnswers();
        _host.answer(QStringLiteral("center"), MethodResult::success(ValueList {centerX, centerY}));
        _log.emplace();
        _app = new MainDropApp(&_surface);
        _host.clearRequests();
    }
    void cleanup()
    {
        delete _app;
        _app = nullptr;
        isAboutApp() = false;
        isSetupApp() = false;
        isCropApp() = false;
        appMode() = AppMode::panel;
        items() = ItemSet();
        _log.reset();
    }

    void startsAndEndsAsAListener()
    {
        QVERIFY(_log->contains(QStringLiteral("_MainDropAppState: initState")));
        QVERIFY(dropChannel().listeners.contains(_app));
        QCOMPARE(_app->label(), QString(""));

        delete _app;
        _app = nullptr;
        QVERIFY(_log->contains(QStringLiteral("Disposing _MainDropAppState")));
        QVERIFY(!dropChannel().listeners.contains(static_cast<DragDropListener *>(nullptr)));
        QCOMPARE(dropChannel().listeners.size(), 0);
        _log->clear();
        items() = ItemSet {QStringLiteral("/a")};
        QVERIFY(!_log->contains(QStringLiteral("Items changed")));
    }

    void itemsChangeIsLogged()
    {
        items() = ItemSet {QStringLiteral("/a"), QStringLiteral("https://example.org/v")};
        QVERIFY(_log->contains(QStringLiteral("Items changed: 2 items")));
        QTest::qWait(100);
        QVERIFY(_host.requests().isEmpty());
    }

    // Emptying the shelf returns to the bare sidebar, collapses the window about its centre and hides it.
    void emptyingTheShelfCollapsesAndHides_data()
    {
        QTest::addColumn<AppMode>("mode");
        QTest::newRow("minify") << AppMode::minify;
        QTest::newRow("panel") << AppMode::panel;
    }
    void emptyingTheShelfCollapsesAndHides()
    {
        QFETCH(AppMode, mode);
        appMode() = mode;
        items() = ItemSet {QStringLiteral("/tmp/a.png")};
        _log->clear();
        items().remove(QStringLiteral("/tmp/a.png"));

        QVERIFY(_log->waitFor(QStringLiteral("Window hidden successfully")));
        QCOMPARE(appMode().value(), AppMode::panel);
        QCOMPARE(_log->sequence({"Items changed: ", "Items empty, resetting frame and hiding",
                     "frame adjustment complete", "Window hidden successfully"}),
            (QStringList {"Items changed: ", "Items empty, resetting frame and hiding", "frame adjustment complete",
                "Window hidden successfully"}));
        QVERIFY(_log->contains(QStringLiteral("Items changed: 0 items")));

        // Two operations run side by side: the change to panel (setMinimumSize, center, setFrame) and the hide
        // (after 50 ms: center, setFrame, setVisible).
        const QStringList methods = _host.methods();
        QCOMPARE(methods.size(), 6);
        QCOMPARE(methods.count(QStringLiteral("center")), 2);
        QCOMPARE(methods.first(), QStringLiteral("setMinimumSize"));
        QCOMPARE(methods.last(), QStringLiteral("setVisible"));
        QVERIFY(sameValue(_host.requests().first().arguments, ValueList {66.0, 234.0}));
        const auto frames = _host.requestsFor(QStringLiteral("setFrame"));
        QCOMPARE(frames.size(), 2);
        QVERIFY(sameValue(frames[0].arguments, frameArguments({66, 234})));
        QVERIFY(sameValue(_host.requests().last().arguments, false));
        // The hide reads the mode after its 50 ms wait. Normally the change to panel has long finished by then
        // (its frame request went out before the hide asked for the centre), so the collapse uses the sidebar's
        // width; on a starved machine it may use the width of the mode being left.
        const bool modeChangedFirst = methods.indexOf(QStringLiteral("setFrame")) < methods.lastIndexOf(u"center");
        const double width = modeChangedFirst || mode == AppMode::panel ? 66 : 316;
        QVERIFY2(
            sameValue(frames[1].arguments, frameArguments({width, 48})), qPrintable(describe(frames[1].arguments)));
    }

    // A failing frame request stops the hide at that step; the window stays as it was.
    void failingFrameRequestStopsTheHide()
    {
        _host.answer(QStringLiteral("setFrame"),
            MethodResult::error(QStringLiteral("NO_SCREEN"), QStringLiteral("Unable to determine current screen")));
        const QString failure = testSupport::failureOf(resetFrameAndHide());
        QVERIFY(failure.contains(QStringLiteral("Unable to determine current screen")));
        QCOMPARE(_host.methods(), (QStringList {"center", "setFrame"}));
        QVERIFY(!_log->contains(QStringLiteral("frame adjustment complete")));
    }

    void hideCollapsesToTheModeWidth_data()
    {
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<double>("width");
        QTest::newRow("panel") << AppMode::panel << 66.0;
        QTest::newRow("pin") << AppMode::pin << 316.0;
        QTest::newRow("archive") << AppMode::archive << 316.0;
    }
    void hideCollapsesToTheModeWidth()
    {
        QFETCH(AppMode, mode);
        QFETCH(double, width);
        appMode() = mode;
        testSupport::finish(hideApp());
        QCOMPARE(_host.methods(), (QStringList {"center", "setFrame", "setVisible"}));
        QVERIFY(sameValue(_host.requests()[1].arguments, frameArguments({width, 48})));
        QVERIFY(sameValue(_host.requests()[2].arguments, false));
        QCOMPARE(_log->sequence({"frame adjustment complete", "Window hidden successfully"}),
            (QStringList {"frame adjustment complete", "Window hidden successfully"}));
    }

    void showUsesTheScreenSize_data()
    {
        QTest::addColumn<bool>("about");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("panel") << false << false << AppMode::panel << QSizeF(66, 234);
        QTest::newRow("minify") << false << false << AppMode::minify << QSizeF(316, 468);
        QTest::newRow("crop") << false << true << AppMode::minify << QSizeF(980, 680);
        QTest::newRow("about") << true << false << AppMode::pin << QSizeF(360, 360);
        QTest::newRow("about over crop") << true << true << AppMode::minify << QSizeF(360, 360);
    }
    void showUsesTheScreenSize()
    {
        QFETCH(bool, about);
        QFETCH(bool, crop);
        QFETCH(AppMode, mode);
        QFETCH(QSizeF, size);
        isAboutApp() = about;
        isCropApp() = crop;
        appMode() = mode;
        testSupport::finish(showApp());
        QCOMPARE(_host.methods(), (QStringList {"center", "setFrame", "setVisible"}));
        QVERIFY(sameValue(_host.requests()[1].arguments, frameArguments(size)));
        QVERIFY(sameValue(_host.requests()[2].arguments, true));
    }

    // Each step waits for the one before: the window is shown only once its frame is set.
    void showWaitsForTheFrameBeforeShowing()
    {
        _host.holdReplies(QStringLiteral("setFrame"));
        auto shown = testSupport::start(showApp());
        QVERIFY(_host.waitForRequests(QStringLiteral("setFrame")));
        QTest::qWait(50);
        QCOMPARE(_host.methods(), (QStringList {"center", "setFrame"}));
        _host.takePending(QStringLiteral("setFrame")).first()(MethodResult::success());
        QVERIFY(testSupport::waitDone(shown));
        QCOMPARE(_host.methods().last(), QStringLiteral("setVisible"));
    }

    void menuItems_data()
    {
        QTest::addColumn<qint64>("tag");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("about");
        QTest::newRow("1 Show") << qint64(1) << QStringList {"center", "setFrame", "setVisible"} << false;
        QTest::newRow("2 Hide") << qint64(2) << QStringList {"center", "setFrame", "setVisible"} << false;
        QTest::newRow("3 About") << qint64(3) << QStringList {"center", "setFrame", "setVisible"} << true;
        QTest::newRow("7 nothing") << qint64(7) << QStringList {} << false;
        QTest::newRow("0 nothing") << qint64(0) << QStringList {} << false;
        QTest::newRow("-1 nothing") << qint64(-1) << QStringList {} << false;
    }
    void menuItems()
    {
        QFETCH(qint64, tag);
        QFETCH(QStringList, requests);
        QFETCH(bool, about);
        appMode() = AppMode::pin;
        const MethodResult reply = _host.sendEvent(QStringLiteral("menuItemClicked"), tag);
        QVERIFY(reply.isSuccess());
        QVERIFY(isNull(reply.value()));
        if (!requests.isEmpty())
            QVERIFY(_host.waitForRequests(QStringLiteral("setVisible")));
        // Long enough for a hide (50 ms + 200 ms) to have sent anything it would send.
        QTest::qWait(350);
        QCOMPARE(_host.methods(), requests);
        QCOMPARE(isAboutApp().value(), about);
        if (tag == 1 || tag == 3)
            QVERIFY(sameValue(
                _host.requests()[1].arguments, frameArguments(tag == 3 ? QSizeF(360, 360) : QSizeF(316, 240))));
        if (tag == 2)
            QVERIFY(sameValue(_host.requests()[1].arguments, frameArguments({316, 48})));
    }

    // The About and setup screens replace the drop screen; the crop screen covers it and leaves it in place.
    void fullWindowScreensHideTheDropScreen()
    {
        QWidget *drop = _app->dropScreen();
        QVERIFY(!drop->isHidden());
        isAboutApp() = true;
        QVERIFY(drop->isHidden());
        isAboutApp() = false;
        QVERIFY(!drop->isHidden());
        isSetupApp() = true;
        QVERIFY(drop->isHidden());
        isSetupApp() = false;
        isCropApp() = true;
        QVERIFY(!drop->isHidden());
    }
};

QTEST_MAIN(TestMainDropApp)
#include "test_main_drop_app.moc"
