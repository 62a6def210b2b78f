#include "host/main_panel_window.h"
#include "library/app/main_app.h"
#include "library/app/main_drop_app.h"
#include "library/state.h"
#include "library/utils/app_context.h"
#include "library/utils/drop_channel.h"
#include "library/utils/handle_menu_item.h"
#include "library/utils/platform_exception.h"
#include "tests/host/host_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_wait.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

#include <X11/Xlib.h>

using engine::Value;
using engine::ValueList;

namespace {
// Where the X server has the window, in screen space (lower-left origin, y up): with a window manager this is what
// it granted, which may differ from what was asked.
QRectF serverFrame(const QWidget &window)
{
    Display *dpy = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    XSync(dpy, False);
    Window root = None, child = None;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(dpy, window.winId(), &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(dpy, window.winId(), root, 0, 0, &x, &y, &child);
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    return QRectF(x, screenHeight - y - int(height), width, height);
}

// The frame of `size` centred on `centre`, to the pixel.
QRectF centred(QPointF centre, QSizeF size)
{
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}
} // namespace

// Both the window's own idea of its frame and the server's are exactly `expected`.
#define COMPARE_FRAME(expected)                                                                                    \
    do {                                                                                                           \
        QTRY_COMPARE(frame(), (expected));                                                                         \
        QTRY_COMPARE(serverFrame(*_window), (expected));                                                           \
    } while (false)

// The app library's screen and show/hide operations driving the real panel window and its window requests,
// on an X server of the test's own.
class TestMainDropAppOnTheWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainPanelWindow> _window;
    MainDropApp *_app = nullptr;
    std::optional<testSupport::LogCapture> _log;
    QPointF _home;

    QRectF frame() const { return _window->frameInScreenSpace(); }

    // Sends a status-menu click the way the host does.
    void clickMenu(int tag) { _window->dropRequests()->sendEvent(QStringLiteral("menuItemClicked"), qint64(tag)); }

private Q_SLOTS:
    void initTestCase()
    {
        _window = std::make_unique<MainPanelWindow>(QString(), MainPanelWindow::AppLibrary::skip);
        _app = hostTest::startScreensOn(*_window);
        QVERIFY(_app);
        const QRectF screen = QRectF(QPointF(0, 0), QGuiApplication::primaryScreen()->size());
        _home = screen.center();
    }
    void init()
    {
        isAboutApp() = false;
        isCropApp() = false;
        appMode() = AppMode::panel;
        QVERIFY(_window->setFrameInScreenSpace(frameAround(_home, QSizeF(66, 234)), false));
        _window->setPanelVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _log.emplace();
    }
    void cleanup()
    {
        _log.reset();
        items() = ItemSet {QStringLiteral("/keep")}; // so that later resets do not start a hide
    }
    void cleanupTestCase() { _window.reset(); }

    void modeChangesResizeTheWindowAboutItsCentre()
    {
        testSupport::finish(handleModeChanged(AppMode::pin));
        COMPARE_FRAME(centred(_home, QSizeF(316, 240)));
        QCOMPARE(_window->minimumPanelSize(), QSizeF(316, 240));

        testSupport::finish(handleModeChanged(AppMode::pin));
        QCOMPARE(appMode().value(), AppMode::panel);
        COMPARE_FRAME(centred(_home, QSizeF(66, 234)));
        QCOMPARE(_window->minimumPanelSize(), QSizeF(66, 234));
    }

    void emptyingTheShelfInMinifyCollapsesAndHides()
    {
        items() = ItemSet {QStringLiteral("/tmp/a.mov")};
        testSupport::finish(handleModeChanged(AppMode::minify));
        COMPARE_FRAME(centred(_home, QSizeF(316, 468)));
        const QPointF centre = frame().center();
        _log->clear();
        QElapsedTimer clock;
        qint64 modeChangedAfter = -1;
        const ListenerId listener = appMode().addListener([&] { modeChangedAfter = clock.elapsed(); });

        clock.start();
        items().clear();
        QVERIFY(_log->waitFor(QStringLiteral("Window hidden successfully")));
        appMode().removeListener(listener);
        QCOMPARE(appMode().value(), AppMode::panel);
        QVERIFY(!_window->isVisible());
        // The hide reads the mode after waiting 50 ms (which Qt may cut by up to 5 %); normally the change to panel
        // is long done by then and the collapse uses the sidebar's width. Only a starved machine can miss that.
        const bool modeChangedFirst = modeChangedAfter >= 0 && modeChangedAfter < 45;
        if (!modeChangedFirst)
            qWarning("the mode changed only after %lld ms; not checking the collapsed width", modeChangedAfter);
        QTRY_COMPARE(frame().height(), 48.0);
        COMPARE_FRAME(centred(centre, QSizeF(modeChangedFirst ? 66 : frame().width(), 48)));
        QCOMPARE(_log->sequence({"Items changed: 0 items", "Items empty, resetting frame and hiding",
                     "frame adjustment complete", "Window hidden successfully"}),
            (QStringList {"Items changed: 0 items", "Items empty, resetting frame and hiding",
                "frame adjustment complete", "Window hidden successfully"}));
    }

    void aboutShowsTheHiddenPanelAtAboutSize()
    {
        _window->setPanelVisible(false);
        appMode() = AppMode::pin;
        clickMenu(3);
        QTRY_VERIFY(_window->isVisible());
        COMPARE_FRAME(centred(_home, QSizeF(360, 360)));
        QVERIFY(isAboutApp());
        QVERIFY(!_app->dropScreen()->isVisible());
    }

    void showWhileCroppingUsesTheCropSize()
    {
        isCropApp() = true;
        clickMenu(1);
        COMPARE_FRAME(centred(_home, QSizeF(980, 680)));
        QVERIFY(_window->isVisible());
        // The crop screen covers the drop screen, which stays in place.
        QVERIFY(_app->dropScreen()->isVisible());
    }

    void showAndHideFromTheMenu()
    {
        appMode() = AppMode::archive;
        clickMenu(1);
        COMPARE_FRAME(centred(_home, QSizeF(316, 432)));
        _log->clear();
        clickMenu(2);
        QVERIFY(_log->waitFor(QStringLiteral("Window hidden successfully")));
        QVERIFY(!_window->isVisible());
        COMPARE_FRAME(centred(_home, QSizeF(316, 48)));
    }

    void otherMenuTagsDoNothing()
    {
        const QRectF before = frame();
        clickMenu(7);
        QTest::qWait(350);
        QVERIFY(_window->isVisible());
        QCOMPARE(frame(), before);
        QVERIFY(!isAboutApp());
    }

    // The window requests as the app library's client meets them.
    void frameRequestEdgeCases()
    {
        const QRectF before = frame();
        // Null keeps the current value.
        const ValueList keepWidth {before.x() - 10, before.y(), Value(), 100.0, false};
        testSupport::finish(dropChannel().invoke(QStringLiteral("setFrame"), keepWidth));
        QCOMPARE(frame(), QRectF(before.x() - 10, before.y(), before.width(), 100));

        const ValueList four {1.0, 2.0, 3.0, 4.0};
        try {
            testSupport::finish(dropChannel().invoke(QStringLiteral("setFrame"), four));
            QFAIL("a frame of 4 numbers was accepted");
        } catch (const PlatformException &error) {
            QCOMPARE(error.code, QStringLiteral("INVALID_ARGUMENT"));
            QCOMPARE(error.message, QStringLiteral("Frame must be an array of 5 numbers"));
        }
        QCOMPARE(testSupport::failureOf(dropChannel().invoke(QStringLiteral("setVisible"), QStringLiteral("yes"))),
            QStringLiteral("PlatformException(INVALID_ARGUMENT, Visible must be a boolean)"));
        const ValueList oneNumber {1.0};
        QCOMPARE(testSupport::failureOf(dropChannel().invoke(QStringLiteral("setMinimumSize"), oneNumber)),
            QStringLiteral("PlatformException(INVALID_ARGUMENT, Minimum size must be an array of 2 numbers)"));
        QVERIFY(testSupport::failureOf(dropChannel().invoke(QStringLiteral("noSuchRequest")))
                    .startsWith(QStringLiteral("No implementation found for method noSuchRequest")));
    }
};

QTEST_MAIN(TestMainDropAppOnTheWindow)
#include "test_main_drop_app.moc"
