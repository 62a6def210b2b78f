// The real program started in a Wayland session: with XWayland there and no platform chosen it runs on X11, where
// shakes and placement work; a platform the user chose stands.
#include "tests/e2e/helpers/pin_by_dragging.h"

#include <QFile>
#include <QTest>

namespace {

// A Wayland session as the program sees it: only the socket's name matters, nothing listens there.
void enterWaylandSession(AppUnderTest &app)
{
    app.addEnvironment(QStringLiteral("WAYLAND_DISPLAY"), app.home() + QStringLiteral("/runtime/wayland-test"));
    app.addEnvironment(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
}

} // namespace

class WaylandSessionEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void platformChoice_data()
    {
        QTest::addColumn<QString>("platform"); // empty: not set
        QTest::addColumn<QString>("line");
        QTest::newRow("none chosen") << QString() << "Session: Wayland with XWayland, running on xcb; shakes are seen";
        QTest::newRow("xcb chosen") << "xcb" << "Session: Wayland with XWayland, running on xcb (chosen by QT_QPA_PLATFORM)";
        QTest::newRow("offscreen chosen")
            << "offscreen" << "Session: Wayland with XWayland, running on offscreen (chosen by QT_QPA_PLATFORM)";
    }
    void platformChoice()
    {
        QFETCH(QString, platform);
        QFETCH(QString, line);
        AppUnderTest app;
        enterWaylandSession(app);
        if (platform.isEmpty())
            app.removeEnvironment(QStringLiteral("QT_QPA_PLATFORM"));
        else
            app.addEnvironment(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(app.waitForLine(line, 30000), qPrintable(app.lines().join(u'\n')));
        QCOMPARE(app.linesContaining(QStringLiteral("Session: ")).size(), 1);
    }

    void aShakeOpensThePanelOnXWayland()
    {
        AppUnderTest app;
        enterWaylandSession(app);
        app.removeEnvironment(QStringLiteral("QT_QPA_PLATFORM"));
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(app.waitForLine(QStringLiteral("running on xcb"), 30000), qPrintable(app.lines().join(u'\n')));
        QVERIFY2(app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 30000),
                 qPrintable(app.lines().join(u'\n')));
        const QString file = app.home() + QStringLiteral("/shaken.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        TestXDisplay x(app.display().toUtf8());
        QString error;
        QVERIFY2(pinByDragging(app, x, {file}, &error), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(WaylandSessionEndToEndTest)
#include "test_wayland_session.moc"
