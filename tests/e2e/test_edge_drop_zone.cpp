// The drop zone at a screen edge, with the real program on an X server of its own: another program's drag that
// reaches the chosen edge opens the panel there and the drop pins the file; with the zone off nothing happens at
// the edge; and outside drags a click at the edge reaches the window below.
#include "tests/e2e/helpers/shake_drag.h"
#include "tests/e2e/helpers/test_x_display.h"
#include "tests/support/app_under_test.h"

#include <QProcess>
#include <QTest>

#include <X11/Xlib.h>

namespace {

constexpr auto stripTitle = "Dropnest drop zone";
XErrorHandler defaultErrorHandler = nullptr;

// A plain window of the test's own that records the button presses it gets.
class ClickRecorder
{
public:
    ClickRecorder(const QByteArray &displayName, const QRect &area)
    {
        _display = XOpenDisplay(displayName.constData());
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(_display, DefaultScreen(_display));
        attributes.event_mask = ButtonPressMask;
        _window = XCreateWindow(_display, DefaultRootWindow(_display), area.x(), area.y(), unsigned(area.width()),
                                unsigned(area.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XStoreName(_display, _window, "click-recorder");
        XMapRaised(_display, _window);
        XSync(_display, False);
    }
    ~ClickRecorder()
    {
        XDestroyWindow(_display, _window);
        XCloseDisplay(_display);
    }

    // Waits for a press; true with where it landed (root coordinates) when one came.
    bool waitForPress(QPoint *at)
    {
        return QTest::qWaitFor([&] {
            XEvent event;
            if (!XCheckWindowEvent(_display, _window, ButtonPressMask, &event))
                return false;
            *at = QPoint(event.xbutton.x_root, event.xbutton.y_root);
            return true;
        });
    }

private:
    Display *_display = nullptr;
    Window _window = 0;
};

// A point on the edge `side` of a screen of `size`.
QPoint edgePoint(const QString &side, QSize size)
{
    if (side == u"left")
        return QPoint(0, 500);
    if (side == u"top")
        return QPoint(960, 0);
    return QPoint(size.width() - 1, 500);
}

// A narrow window along that edge, clear of the drag source's window.
QRect besideEdge(const QString &side, QSize size)
{
    if (side == u"left")
        return QRect(0, 300, 60, 400);
    if (side == u"top")
        return QRect(760, 0, 400, 60);
    return QRect(size.width() - 60, 300, 60, 400);
}

bool startWithZone(AppUnderTest &app, const QString &side)
{
    app.storeSetting(QStringLiteral("edgeDropZone"), side);
    return app.start() && app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 20000);
}

} // namespace

class EdgeDropZoneEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Looking windows up by name races with windows that go (the drag source's, the window manager's frames):
        // one that went between the listing and the lookup is no failure, where Xlib would end the test.
        defaultErrorHandler = XSetErrorHandler([](Display *display, XErrorEvent *error) {
            return error->error_code == BadWindow ? 0 : defaultErrorHandler(display, error);
        });
    }

    void dragReachingTheEdgeOpensThePanelThere_data()
    {
        QTest::addColumn<QString>("side");
        QTest::newRow("right") << QStringLiteral("right");
        QTest::newRow("left") << QStringLiteral("left");
        QTest::newRow("top") << QStringLiteral("top");
    }
    void dragReachingTheEdgeOpensThePanelThere()
    {
        QFETCH(QString, side);
        AppUnderTest app;
        QVERIFY2(startWithZone(app, side), qPrintable(app.error() + app.lines().join(u'\n')));
        const QString file = app.home() + QStringLiteral("/edge report.txt");
        QFile(file).open(QIODevice::WriteOnly);
        TestXDisplay x(app.display().toUtf8());
        QVERIFY(x.isOpen());
        const QSize screen = x.screenSize();
        // Outside drags the strip is not on screen at all.
        QVERIFY(!x.findWindow(QString::fromLatin1(stripTitle)).value_or(TestXDisplay::WindowState{}).mapped);

        QProcess source;
        QVERIFY(shakeDrag::startSource(source, app.environment(), {file}));
        shakeDrag::pull(x);
        shakeDrag::carryTo(x, edgePoint(side, screen));

        // The panel opens in the size a shake gives, against that edge, with no shake.
        WindowInfo panel;
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(66, 234); },
                                  10000, &panel),
                 qPrintable(app.lines().join(u'\n')));
        QVERIFY(app.linesContaining(QStringLiteral("A drag reached the drop zone at the %1 edge").arg(side)).size() == 1);
        if (side == u"right")
            QCOMPARE(panel.geometry.right(), screen.width() - 1);
        else if (side == u"left")
            QCOMPARE(panel.geometry.left(), 0);
        else
            QCOMPARE(panel.geometry.top(), 0);
        // Its work done, the strip leaves the edge to the panel.
        QTRY_VERIFY(!x.findWindow(QString::fromLatin1(stripTitle))->mapped);

        // The drop goes where the user puts it: on the pin button.
        shakeDrag::dropAt(x, panel.geometry.topLeft() + QPoint(panel.geometry.width() - 33, 40));
        QVERIFY2(app.waitForLine(QStringLiteral("Added file URL path: ") + file, 20000), qPrintable(app.lines().join(u'\n')));
        QVERIFY2(app.waitForLine(QStringLiteral("Items changed: 1 items"), 5000), qPrintable(app.lines().join(u'\n')));
        source.kill();
        source.waitForFinished();
    }

    void withTheZoneOffNothingHappensAtTheEdge()
    {
        AppUnderTest app;
        QVERIFY2(startWithZone(app, QStringLiteral("off")), qPrintable(app.error() + app.lines().join(u'\n')));
        const QString file = app.home() + QStringLiteral("/report.txt");
        QFile(file).open(QIODevice::WriteOnly);
        TestXDisplay x(app.display().toUtf8());
        QProcess source;
        QVERIFY(shakeDrag::startSource(source, app.environment(), {file}));
        shakeDrag::pull(x);
        shakeDrag::carryTo(x, edgePoint(QStringLiteral("right"), x.screenSize()));
        x.moveBy(0, 20);
        QTest::qWait(1500);
        QVERIFY(!app.panelWindow()->viewable);
        QVERIFY(app.linesContaining(QStringLiteral("drop zone")).isEmpty());
        QVERIFY(app.linesContaining(QStringLiteral("Shake detected")).isEmpty());
        x.release();
        source.kill();
        source.waitForFinished();
    }

    void clickAtTheEdgeReachesTheWindowBelow_data()
    {
        QTest::addColumn<QString>("side");
        QTest::newRow("zone off, right edge") << QStringLiteral("off");
        QTest::newRow("zone on the right") << QStringLiteral("right");
        QTest::newRow("zone on the left") << QStringLiteral("left");
        QTest::newRow("zone at the top") << QStringLiteral("top");
    }
    void clickAtTheEdgeReachesTheWindowBelow()
    {
        QFETCH(QString, side);
        AppUnderTest app;
        QVERIFY2(startWithZone(app, side), qPrintable(app.error() + app.lines().join(u'\n')));
        TestXDisplay x(app.display().toUtf8());
        const QString edge = side == u"off" ? QStringLiteral("right") : side;
        ClickRecorder below(app.display().toUtf8(), besideEdge(edge, x.screenSize()));
        const QPoint target = edgePoint(edge, x.screenSize());

        // Also right after a drag: the strip went with it.
        const QString file = app.home() + QStringLiteral("/report.txt");
        QFile(file).open(QIODevice::WriteOnly);
        QProcess source;
        QVERIFY(shakeDrag::startSource(source, app.environment(), {file}));
        shakeDrag::pull(x);
        shakeDrag::dropAt(x, QPoint(700, 300));
        source.kill();
        source.waitForFinished();
        QTRY_VERIFY(!x.findWindow(QString::fromLatin1(stripTitle)).value_or(TestXDisplay::WindowState{}).mapped);

        x.moveTo(target.x(), target.y());
        x.press();
        x.release();
        QPoint at;
        QVERIFY(below.waitForPress(&at));
        QCOMPARE(at, target);
    }
};

QTEST_GUILESS_MAIN(EdgeDropZoneEndToEndTest)
#include "test_edge_drop_zone.moc"
