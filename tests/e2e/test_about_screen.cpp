// The About screen in the real program, reached the way a user does, from the status item in a real system tray:
// it opens at its own size on a hidden panel, its close button hides the panel, Show then brings back the
// sidebar, and a shake afterwards still opens the shelf and pins what is dropped.
#include "tests/e2e/helpers/shake_drag.h"
#include "tests/e2e/helpers/test_x_display.h"
#include "tests/support/app_under_test.h"

#include <QProcess>
#include <QTest>

#include <functional>

namespace {

bool started(AppUnderTest &app)
{
    return app.start() && app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 20000);
}

// Opens the status item's menu with a secondary click in the tray and picks the entry `position` places down
// (1 Show, 2 Hide, 3 About) with the keyboard, as the menu takes the keyboard while it is open.
bool chooseFromTrayMenu(TestXDisplay &x, int position)
{
    std::optional<TestXDisplay::WindowState> tray;
    // The tray grows from its empty width once it has taken the status item in.
    if (!QTest::qWaitFor([&] { return (tray = x.findWindow(QStringLiteral("panel"))) && tray->mapped &&
                                      tray->geometry.width() >= 16; }, 20000))
        return false;
    QTest::qWait(300);
    x.moveTo(tray->geometry.center().x(), tray->geometry.center().y());
    x.press(3);
    x.release(3);
    QTest::qWait(700);
    for (int i = 0; i < position; ++i) {
        x.key("Down", true);
        x.key("Down", false);
        QTest::qWait(60);
    }
    x.key("Return", true);
    x.key("Return", false);
    return true;
}

// Chooses the entry until the panel shows as `expected` says: on a loaded machine the menu can open after the keys
// were sent, and a user would simply try again.
bool chooseUntil(AppUnderTest &app, TestXDisplay &x, int position, const std::function<bool(const WindowInfo &)> &expected,
                 WindowInfo *panel)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!chooseFromTrayMenu(x, position))
            return false;
        if (app.waitForPanel(expected, 5000, panel))
            return true;
        x.key("Escape", true);
        x.key("Escape", false);
    }
    return false;
}

} // namespace

class AboutScreenEndToEndTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The status item must use the X server's own tray, never a desktop's D-Bus one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dropnest-test-bus");
    }

    void aboutFromTheTrayThenCloseThenShowThenShake()
    {
        AppUnderTest app;
        QVERIFY2(started(app), qPrintable(app.error() + app.lines().join(u'\n')));
        QProcess trayHost;
        trayHost.setProcessEnvironment(app.environment());
        trayHost.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                        QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                        QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("false"),
                        QStringLiteral("--SetPartialStrut"), QStringLiteral("false"), QStringLiteral("--transparent"),
                        QStringLiteral("false")});
        QVERIFY(trayHost.waitForStarted());
        TestXDisplay x(app.display().toUtf8());
        QVERIFY(x.isOpen());
        QVERIFY(app.waitForPanel([](const WindowInfo &w) { return !w.viewable && w.geometry.size() == QSize(66, 234); }));

        // About on the hidden panel: 360 × 360 with the About screen.
        WindowInfo panel;
        QVERIFY2(chooseUntil(app, x, 3,
                             [](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(360, 360); },
                             &panel),
                 qPrintable(app.lines().join(u'\n')));
        // The start-up check against the closed local feed ended as an error, not a hang or a crash.
        QVERIFY(app.waitForLine(QStringLiteral("[UPDATER] Update check failed: ")));

        // The close button, 10 points in from the top-left corner.
        x.moveTo(panel.geometry.left() + 22, panel.geometry.top() + 22);
        QTest::qWait(200);
        x.press();
        x.release();
        QVERIFY2(app.waitForLine(QStringLiteral("Window hidden successfully")), qPrintable(app.lines().join(u'\n')));
        QVERIFY(app.waitForPanel([](const WindowInfo &w) { return !w.viewable; }));

        // Show brings back the sidebar, not the About screen.
        QVERIFY2(chooseUntil(app, x, 1,
                             [](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(66, 234); },
                             &panel),
                 qPrintable(app.lines().join(u'\n')));

        // A drag with a shake opens the shelf above the pointer, and the drop is pinned.
        const QString file = app.home() + QStringLiteral("/notes.txt");
        QFile(file).open(QIODevice::WriteOnly);
        QProcess source;
        QVERIFY(shakeDrag::startSource(source, app.environment(), {file}));
        shakeDrag::pullAndShake(x);
        QVERIFY2(app.waitForLine(QStringLiteral("Frame set and made visible")), qPrintable(app.lines().join(u'\n')));
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(66, 234); },
                                  5000, &panel),
                 qPrintable(app.lines().join(u'\n')));
        shakeDrag::dropAt(x, panel.geometry.topLeft() + QPoint(panel.geometry.width() - 33, 40));
        QVERIFY2(app.waitForLine(QStringLiteral("Items changed: 1 items"), 10000), qPrintable(app.lines().join(u'\n')));

        source.kill();
        source.waitForFinished();
        trayHost.terminate();
        trayHost.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(AboutScreenEndToEndTest)
#include "test_about_screen.moc"
