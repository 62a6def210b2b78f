// The real program on its own X server: start-up lines, and a panel that exists but stays hidden until asked.
#include "tests/support/app_under_test.h"

#include <QTest>

#include <algorithm>

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void panelExistsHiddenAtSidebarSize()
    {
        AppUnderTest app;
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(app.waitForLine(QStringLiteral("_MainDropAppState: initState")), qPrintable(app.lines().join(u'\n')));
        // The ready line comes once the screens are built and the status item has its image, never before.
        QVERIFY2(app.waitForLine(QStringLiteral("Start-up complete")), qPrintable(app.lines().join(u'\n')));
        const QStringList lines = app.lines();
        const auto position = [&lines](const QString &text) {
            return std::find_if(lines.cbegin(), lines.cend(), [&text](const QString &line) { return line.contains(text); });
        };
        QVERIFY(position(QStringLiteral("_MainDropAppState: initState")) < position(QStringLiteral("Start-up complete")));
        QCOMPARE(app.linesContaining(QStringLiteral("setTrayIcon failed")), QStringList());

        WindowInfo panel;
        QVERIFY(app.waitForPanel([](const WindowInfo &w) { return w.geometry.size() == QSize(66, 234); }, 10000,
                                 &panel));
        QVERIFY(!panel.viewable);

        // Nothing shows it on its own: still hidden a while later.
        QTest::qWait(1500);
        const auto later = app.panelWindow();
        QVERIFY(later);
        QVERIFY(!later->viewable);
        QVERIFY(app.isRunning());
    }

    void secondLaunchShowsThePanelAboutItsCentre()
    {
        AppUnderTest app;
        QVERIFY2(app.start(), qPrintable(app.error()));
        WindowInfo hidden;
        QVERIFY(app.waitForPanel([](const WindowInfo &w) { return w.geometry.size() == QSize(66, 234); }, 10000,
                                 &hidden));

        // A second start hands over to the running program, which shows its panel.
        QVERIFY2(app.execOnDisplay(AppUnderTest::programPath(), {}) == 0, qPrintable(app.lines().join(u'\n')));
        WindowInfo shown;
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable; }, 10000, &shown),
                 qPrintable(app.lines().join(u'\n')));
        QCOMPARE(shown.geometry, hidden.geometry);
        QVERIFY(app.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
