#include "host/main_panel_window.h"
#include "library/app/about_app/about_app.h"
#include "library/app/about_app/close_button.h"
#include "library/app/main_app.h"
#include "library/app/main_drop_app.h"
#include "library/state.h"
#include "library/utils/app_context.h"
#include "tests/host/host_test_support.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// The About screen on the real panel window and its window requests, on an X server of the test's own: the
// About menu item shows it at its size with the host's version, its close button hides the panel, and Show then
// brings back the sidebar with the drop screen.
class TestAboutScreenOnTheWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainPanelWindow> _window;
    MainDropApp *_app = nullptr;

    QRectF frame() const { return _window->frameInScreenSpace(); }
    void clickMenu(int tag) { _window->dropRequests()->sendEvent(QStringLiteral("menuItemClicked"), qint64(tag)); }

private Q_SLOTS:
    void initTestCase()
    {
        _window = std::make_unique<MainPanelWindow>(QString(), MainPanelWindow::AppLibrary::skip);
        _app = hostTest::startScreensOn(*_window);
        QVERIFY(_app);
        items() = ItemSet{QStringLiteral("/keep")}; // an empty shelf would hide the panel on its own
        const QPointF centre = QRectF(QPointF(0, 0), QGuiApplication::primaryScreen()->size()).center();
        QVERIFY(_window->setFrameInScreenSpace(frameAround(centre, QSizeF(66, 234)), false));
    }
    void cleanupTestCase() { _window.reset(); }

    void aboutThenCloseThenShow()
    {
        _window->setPanelVisible(false);
        appMode() = AppMode::pin;
        clickMenu(3);
        QTRY_VERIFY(_window->isVisible());
        QTRY_COMPARE(frame().size(), QSizeF(360, 360));
        AboutApp *about = _app->aboutApp();
        QVERIFY(about);
        QVERIFY(about->isVisible());
        QVERIFY(!_app->dropScreen()->isVisible());
        // The version the host reports for the program.
        QTRY_COMPARE(about->versionLabel()->text(), QStringLiteral("Version " DROPNEST_VERSION));

        QTest::mouseClick(about->closeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!_window->isVisible(), 10000);
        QVERIFY(!isAboutApp());
        QCOMPARE(appMode().value(), AppMode::panel);
        QVERIFY(!_app->aboutApp());

        clickMenu(1);
        QTRY_VERIFY(_window->isVisible());
        QTRY_COMPARE(frame().size(), QSizeF(66, 234));
        QVERIFY(_app->dropScreen()->isVisible());
        QVERIFY(!_app->aboutApp());
    }
};

QTEST_MAIN(TestAboutScreenOnTheWindow)
#include "test_about_screen.moc"
