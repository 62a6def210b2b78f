// The whole path with the real program on an X server of its own: another program drags a file, the pointer
// shakes (XTest, like a mouse), Dropnest's panel opens just above the pointer, and the drop pins the file.
#include "tests/e2e/helpers/shake_drag.h"
#include "tests/e2e/helpers/test_x_display.h"
#include "tests/support/app_under_test.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class DragAndDropEndToEndTest : public QObject
{
    Q_OBJECT

    static bool started(AppUnderTest &app)
    {
        return app.start() && app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 20000);
    }

private Q_SLOTS:
    void shakeOpensThePanelAndTheDropPinsTheFile()
    {
        AppUnderTest app;
        QVERIFY2(started(app), qPrintable(app.error() + app.lines().join(u'\n')));
        const QString file = app.home() + QStringLiteral("/report.txt");
        QFile(file).open(QIODevice::WriteOnly);
        TestXDisplay x(app.display().toUtf8());
        QVERIFY(x.isOpen());

        QProcess source;
        QVERIFY(shakeDrag::startSource(source, app.environment(), {file}));

        // Press on the source and pull the file out of it, then shake left and right.
        shakeDrag::pullAndShake(x);
        QVERIFY2(app.waitForLine(QStringLiteral("Frame set and made visible")), qPrintable(app.lines().join(u'\n')));
        QCOMPARE(app.linesContaining(QStringLiteral("Processing first shake detection")).size(), 1);

        // The panel opened where the first shake was seen: its lower edge at the pointer, centred on it.
        const QRegularExpressionMatch shake = QRegularExpression(QStringLiteral("Shake detected at position: \\(([-\\d.]+), ([-\\d.]+)\\)"))
                                                  .match(app.linesContaining(QStringLiteral("Shake detected")).value(0));
        QVERIFY(shake.hasMatch());
        const QPoint at(qRound(shake.captured(1).toDouble()), x.screenSize().height() - qRound(shake.captured(2).toDouble()));
        WindowInfo panel;
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(66, 234); }, 5000, &panel),
                 qPrintable(app.lines().join(u'\n')));
        QCOMPARE(panel.geometry.y() + panel.geometry.height(), at.y());
        QCOMPARE(panel.geometry.x() + panel.geometry.width() / 2, at.x());

        // Into the panel, over its first side button, and let go.
        shakeDrag::dropAt(x, panel.geometry.topLeft() + QPoint(panel.geometry.width() - 33, 40));

        // The drag concludes: the app library checks the shelf after it.
        QVERIFY2(app.waitForLine(QStringLiteral("Post-frame callback: checking items")), qPrintable(app.lines().join(u'\n')));
        // The pin button took the file: the host read it from the drop and the shelf holds it.
        QVERIFY2(app.waitForLine(QStringLiteral("Added file URL path: ") + file, 5000), qPrintable(app.lines().join(u'\n')));
        QVERIFY2(app.waitForLine(QStringLiteral("Items changed: 1 items"), 5000), qPrintable(app.lines().join(u'\n')));
        source.kill();
        source.waitForFinished();
    }

    void plainPressAndShakeSendsNothing()
    {
        AppUnderTest app;
        QVERIFY2(started(app), qPrintable(app.error() + app.lines().join(u'\n')));
        TestXDisplay x(app.display().toUtf8());
        x.moveTo(900, 700);
        x.press();
        for (int i = 0; i < 10; ++i) {
            x.moveBy(i % 2 == 0 ? -80 : 80, 0);
            QTest::qWait(25);
        }
        x.release();
        QTest::qWait(1500);
        QVERIFY(app.linesContaining(QStringLiteral("Shake detected")).isEmpty());
        QVERIFY(app.linesContaining(QStringLiteral("Post-frame callback")).isEmpty());
        QVERIFY(!app.panelWindow()->viewable);
    }

    void withoutGlobalPointerEventsEverythingElseRuns()
    {
        AppUnderTest home; // only for its temporary home; the program runs with no X server at all
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DISPLAY"));
        QProcess dropnest;
        dropnest.setProcessEnvironment(environment);
        dropnest.setProcessChannelMode(QProcess::MergedChannels);
        dropnest.start(AppUnderTest::programPath());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += dropnest.readAll()).contains("_MainDropAppState: initState"), 20000);
        QTest::qWait(300);
        output += dropnest.readAll();
        QCOMPARE(output.count("Shake detection is unavailable"), 1);
        dropnest.terminate();
        dropnest.waitForFinished(3000);
    }
};

QTEST_GUILESS_MAIN(DragAndDropEndToEndTest)
#include "test_drag_and_drop.moc"
