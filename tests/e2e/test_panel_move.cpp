// Moving the panel by hand with the real program, on a bare X server and under a window manager: a press on the
// panel's background or on a side button, ten pointer steps, a release. The move ends with the release, and a
// press that became a move is not a click.
#include "tests/e2e/helpers/test_x_display.h"
#include "tests/support/app_under_test.h"

#include <QTest>

namespace {
constexpr auto unsupportedLine = "The window manager does not offer moving the panel";
}

class TestPanelMove : public QObject
{
    Q_OBJECT

    // The program started, its panel shown by a second start (the sidebar, 66 × 234).
    static bool showPanel(AppUnderTest &app, WindowInfo *panel)
    {
        if (!app.start() || !app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 20000))
            return false;
        if (!app.waitForPanel([](const WindowInfo &w) { return w.geometry.size() == QSize(66, 234); }))
            return false;
        if (app.execOnDisplay(AppUnderTest::programPath(), {}) != 0)
            return false;
        return app.waitForPanel([](const WindowInfo &w) { return w.viewable; }, 10000, panel);
    }

private Q_SLOTS:
    void moveEndsWithTheRelease_data()
    {
        QTest::addColumn<QPoint>("pressAt"); // from the panel's top-left corner
        QTest::newRow("background, above the side buttons") << QPoint(33, 4);
        QTest::newRow("pin button") << QPoint(33, 40);
    }
    void moveEndsWithTheRelease()
    {
        QFETCH(QPoint, pressAt);
        AppUnderTest app;
        WindowInfo before;
        QVERIFY2(showPanel(app, &before), qPrintable(app.error() + app.lines().join(u'\n')));
        TestXDisplay x(app.display().toUtf8());
        QVERIFY(x.isOpen());

        const QPoint start = before.geometry.topLeft() + pressAt;
        x.moveTo(start.x(), start.y());
        QTest::qWait(200);
        x.press();
        for (int i = 0; i < 10; ++i) {
            x.moveBy(12, 10);
            QTest::qWait(100);
        }
        x.release();

        // The panel followed the pointer while the button was down.
        WindowInfo released;
        QVERIFY2(app.waitForPanel([&](const WindowInfo &w) { return w.geometry.topLeft() != before.geometry.topLeft(); },
                                  5000, &released),
                 qPrintable(app.lines().join(u'\n')));
        // Once the window has taken its last position, moving the pointer with no button leaves it there.
        QTest::qWait(500);
        released = *app.panelWindow();
        QVERIFY(released.geometry.x() > before.geometry.x() + 60);
        QVERIFY(released.geometry.y() > before.geometry.y() + 50);
        for (int i = 0; i < 5; ++i) {
            x.moveBy(40, 30);
            QTest::qWait(100);
        }
        QTest::qWait(500);
        const WindowInfo after = *app.panelWindow();
        QCOMPARE(after.geometry, released.geometry);
        QVERIFY(after.viewable);

        // A press that became a move switched no mode: still the bare sidebar.
        QCOMPARE(after.geometry.size(), QSize(66, 234));

        // Without a window manager the panel moved itself, and said so once; with one, the manager moved it.
        const qsizetype unsupported = app.linesContaining(QString::fromLatin1(unsupportedLine)).size();
        QCOMPARE(unsupported, AppUnderTest::windowManager().isEmpty() ? 1 : 0);

        // A click on the pin button after all that still switches to the shelf, 316 × 240 about the same centre.
        const QPoint pin = after.geometry.topLeft() + QPoint(33, 40);
        x.moveTo(pin.x(), pin.y());
        QTest::qWait(200);
        x.press();
        x.release();
        WindowInfo shelf;
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.geometry.size() == QSize(316, 240); }, 5000,
                                  &shelf),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shelf.geometry.x()).arg(shelf.geometry.y())
                                .arg(shelf.geometry.width()).arg(shelf.geometry.height())));
        QCOMPARE(shelf.geometry.x() * 2 + shelf.geometry.width(), after.geometry.x() * 2 + after.geometry.width());
        QCOMPARE(shelf.geometry.y() * 2 + shelf.geometry.height(), after.geometry.y() * 2 + after.geometry.height());
    }
};

QTEST_GUILESS_MAIN(TestPanelMove)
#include "test_panel_move.moc"
