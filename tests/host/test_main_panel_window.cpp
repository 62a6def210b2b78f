// The panel window and its drop-channel requests, driven by the app library's own client on a real X server.
#include "host_test_support.h"

#include "host/status_menu.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <limits>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using engine::Value;
using engine::ValueList;

namespace {

Display *xDisplay()
{
    // Every X query here uses the same display connection Qt itself uses.
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// Reads up to 1024 items of a property, starting at offset 0. It returns an empty list when the
// request fails or the property is absent.
QStringList atomsOf(WId window, const char *property)
{
    Display *dpy = xDisplay();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    QStringList names;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, property, False), 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) == Success &&
        data) {
        // Xlib delivers 32-bit property items as an array of long, even where long is 64 bits.
        const auto *values = reinterpret_cast<const long *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (type == XA_ATOM) {
                char *name = XGetAtomName(dpy, Atom(values[i]));
                names << QString::fromLatin1(name);
                XFree(name);
            } else {
                // The mask keeps the low 32 bits, so a value Xlib sign-extended to 64 bits prints
                // as its 32-bit form. For example, -1 reads "4294967295".
                names << QString::number(static_cast<unsigned long>(values[i]) & 0xFFFFFFFFul);
            }
        }
        // The returned buffer is allocated by Xlib and must be freed with XFree.
        XFree(data);
    }
    return names;
}

int mapState(WId window)
{
    // The attributes are zeroed first, so if the query fails map_state stays 0, which is
    // IsUnmapped.
    XWindowAttributes attributes{};
    XGetWindowAttributes(xDisplay(), window, &attributes);
    return attributes.map_state;
}

// Screen space: lower-left origin of the primary screen, y up.
QRect qtRectFromScreenSpace(qreal x, qreal y, qreal width, qreal height)
{
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // Converts from screen space to Qt's top-left, y-down geometry as screenHeight − y − height.
    // On a 1080-pixel screen, (100, 200, 300, 200) becomes a top edge of 1080 − 200 − 200 = 680.
    // Fractions are truncated by int.
    return QRect(int(x), int(screenHeight - y - height), int(width), int(height));
}

} // namespace

class TestMainPanelWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Temporary files left by an earlier run are gone before the window is up.
        QFile leftover(QDir(QDir::tempPath()).filePath(QStringLiteral("temp_file_LEFTOVER.png")));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        // _program owns the delegate; _window is a pointer into it that does not own the window.
        _program = hostTest::startProgram();
        _window = _program->mainWindow();
        QVERIFY(!leftover.exists());
    }

    void init()
    {
        // The pointer decides the screen a frame is placed on.
        QVERIFY(hostTest::movePointerTo(QPoint(960, 540)));
        // init runs before every test function. The pointer goes to the centre of the 1920×1080
        // screen, and the test waits until Qt reports it there.
        QTRY_COMPARE(QCursor::pos(), QPoint(960, 540));
    }

    void hiddenAfterLaunchUntilAsked()
    {
        // Start-up is over (the app library has placed the panel) and nothing has asked to show it.
        QTest::qWait(300);
        QVERIFY(!_window->isVisible());
        QCOMPARE(mapState(_window->winId()), IsUnmapped);
        // With no system tray on this display the program runs on, its status item waiting for a tray.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(_window->statusMenu()->hasStatusItem());
    }

    void setVisibleShowsAndFades()
    {
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), true).value);
        QVERIFY(_window->isVisible());
        // Showing maps the window at once, then fades its opacity up to 1. QTRY waits for the fade
        // to finish.
        QTRY_COMPARE(_window->windowOpacity(), 1.0);
        QTRY_COMPARE(mapState(_window->winId()), IsViewable);

        QVERIFY(hostTest::request(QStringLiteral("setVisible"), false).value);
        QVERIFY(!_window->isVisible());
        // Hiding sets the opacity to 0 immediately, not through a fade; the unmap may still lag
        // behind.
        QCOMPARE(_window->windowOpacity(), 0.0);
        QTRY_COMPARE(mapState(_window->winId()), IsUnmapped);

        // Showing after a hide must fade back to full opacity. The test then hides again, so the
        // next test starts hidden.
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), true).value);
        QTRY_COMPARE(_window->windowOpacity(), 1.0);
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), false).value);
    }

    void shownOnEveryDesktopAndOffTheTaskbar()
    {
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), true).value);
        // A window manager owns the states once the window is mapped and keeps only those it knows (it names them
        // on the root window); one without a sticky state shows the window on every desktop by its desktop number.
        const QStringList supported = atomsOf(DefaultRootWindow(xDisplay()), "_NET_SUPPORTED");
        // A property on the root window that points to a window manager's check window means a
        // window manager is running.
        const bool managed = !atomsOf(DefaultRootWindow(xDisplay()), "_NET_SUPPORTING_WM_CHECK").isEmpty();
        QStringList wanted{QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"), QStringLiteral("_NET_WM_STATE_SKIP_PAGER"),
                           QStringLiteral("_NET_WM_STATE_ABOVE")};
        // Sticky is expected only when no window manager is running or when the window manager
        // lists it among its supported states.
        if (!managed || supported.contains(QStringLiteral("_NET_WM_STATE_STICKY")))
            wanted << QStringLiteral("_NET_WM_STATE_STICKY");
        for (const QString &state : std::as_const(wanted))
            QTRY_VERIFY2(atomsOf(_window->winId(), "_NET_WM_STATE").contains(state),
                         qPrintable(atomsOf(_window->winId(), "_NET_WM_STATE").join(u' ')));
        // 4294967295 is 0xFFFFFFFF, which the EWMH _NET_WM_DESKTOP property uses to mean every
        // desktop.
        QTRY_COMPARE(atomsOf(_window->winId(), "_NET_WM_DESKTOP"), QStringList{QStringLiteral("4294967295")});
        const Qt::WindowFlags flags = _window->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(_window->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), false).value);
    }

    void cornersAreRounded()
    {
        // A 316×200 frame, so its centre in widget coordinates is (158, 100).
        QVERIFY(hostTest::request(QStringLiteral("setFrame"), ValueList{200.0, 200.0, 316.0, 200.0, false}).value);
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), true).value);
        const QWidget *surface = _window->engineViewController()->view();
        const QPoint center(158, 100);
        // The app library's drawing is clipped to radius 32 ...
        QVERIFY(surface->mask().contains(center));
        // (2, 2) and (313, 197) lie in the cut-off top-left and bottom-right corners. (32, 2) is
        // where the top edge runs straight after the radius-32 curve.
        QVERIFY(!surface->mask().contains(QPoint(2, 2)));
        QVERIFY(!surface->mask().contains(QPoint(313, 197)));
        QVERIFY(surface->mask().contains(QPoint(32, 2)));
        // ... and with no compositor on this X server the window itself is cut to the same shape.
        QVERIFY(!_window->mask().isEmpty());
        // (2, 197) is the bottom-left corner, which must also be cut out of the window's own mask.
        QVERIFY(!_window->mask().contains(QPoint(2, 197)));
        QVERIFY(_window->mask().contains(center));
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), false).value);
    }

    void visibleRequiresBoolean_data()
    {
        QTest::addColumn<Value>("argument");
        QTest::newRow("integer") << Value(qint64(1));
        QTest::newRow("string") << Value(QStringLiteral("true"));
        // A null Value stands for a missing argument.
        QTest::newRow("missing") << Value();
    }
    void visibleRequiresBoolean()
    {
        QFETCH(Value, argument);
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("setVisible"), argument);
        QCOMPARE(outcome.errorCode, QStringLiteral("INVALID_ARGUMENT"));
        QCOMPARE(outcome.errorMessage, QStringLiteral("Visible must be a boolean"));
        // The previous tests ended hidden, so a rejected request must leave the window hidden.
        QVERIFY(!_window->isVisible());
    }

    void frameIsClampedIntoTheScreen_data()
    {
        QTest::addColumn<ValueList>("frame");
        QTest::addColumn<QRect>("expected"); // in screen space: x, y of the lower-left corner, width, height

        // The virtual screen is 1920 × 1080 with no panels, so its available area is all of it.
        QTest::newRow("inside") << ValueList{100.0, 200.0, 300.0, 200.0, false} << QRect(100, 200, 300, 200);
        // 1800 + 300 = 2100 goes past 1920, so x becomes 1920 − 300 = 1620.
        QTest::newRow("past the right edge moves left")
            << ValueList{1800.0, 500.0, 300.0, 200.0, false} << QRect(1620, 500, 300, 200);
        // Integer coordinates and qint64(0) for the animate flag are accepted. A y of −50 is moved
        // up to 0.
        QTest::newRow("below the bottom moves up")
            << ValueList{100, -50, 300, 200, qint64(0)} << QRect(100, 0, 300, 200);
        // An x of −40 becomes 0. The top edge 1000 + 200 = 1200 goes past 1080, so y becomes 1080
        // − 200 = 880.
        QTest::newRow("past the top-left corner")
            << ValueList{-40.0, 1000.0, 300.0, 200.0, false} << QRect(0, 880, 300, 200);
        // The 2000-pixel width is kept and x is set to 0, so the window runs past the right edge
        // instead of the left.
        QTest::newRow("wider than the screen ends at its left edge")
            << ValueList{100.0, 100.0, 2000.0, 200.0, false} << QRect(0, 100, 2000, 200);
        // Rounded to whole pixels the same way in x and y, so that a centre keeps to the pixel across the flip.
        QTest::newRow("half pixels round up")
            << ValueList{100.5, 200.5, 67.0, 49.0, false} << QRect(101, 201, 67, 49);
        // 100.25 rounds to 100 and 200.75 rounds to 201.
        QTest::newRow("fractions round to the nearest pixel")
            << ValueList{100.25, 200.75, 66.0, 48.0, false} << QRect(100, 201, 66, 48);
    }
    void frameIsClampedIntoTheScreen()
    {
        QFETCH(ValueList, frame);
        QFETCH(QRect, expected);
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("setFrame"), frame);
        QVERIFY(outcome.value);
        // A successful setFrame answers with a null value, not an error.
        QVERIFY(engine::isNull(*outcome.value));
        QCOMPARE(_window->geometry(),
                 qtRectFromScreenSpace(expected.x(), expected.y(), expected.width(), expected.height()));
    }

    void nullEntriesKeepTheCurrentFrame()
    {
        QVERIFY(hostTest::request(QStringLiteral("setFrame"), ValueList{400.0, 300.0, 120.0, 80.0, false}).value);
        // Null x and y keep 400 and 300 from the previous frame, while the size changes.
        QVERIFY(hostTest::request(QStringLiteral("setFrame"), ValueList{Value(), Value(), 300.0, 200.0, false}).value);
        QCOMPARE(_window->geometry(), qtRectFromScreenSpace(400, 300, 300, 200));
        // Only the width is kept this time: x moves to 500, y stays 300 and width stays 300.
        QVERIFY(hostTest::request(QStringLiteral("setFrame"), ValueList{500.0, Value(), Value(), 90.0, false}).value);
        QCOMPARE(_window->geometry(), qtRectFromScreenSpace(500, 300, 300, 90));
    }

    void animatedFrameWhileVisible()
    {
        QVERIFY(hostTest::request(QStringLiteral("setFrame"), ValueList{100.0, 100.0, 200.0, 100.0, false}).value);
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), true).value);
        // The spy is attached before the animated request, so a finish that happens quickly is
        // still recorded.
        QSignalSpy finished(_window, &MainPanelWindow::frameAnimationFinished);
        QVERIFY(hostTest::request(QStringLiteral("setFrame"), ValueList{600.0, 400.0, 300.0, 200.0, true}).value);
        // While the window moves, its frame is reported where it is going.
        const hostTest::Outcome center = hostTest::request(QStringLiteral("center"));
        // The centre of the destination frame is (600 + 300/2, 400 + 200/2) = (750, 500), not the
        // centre of the frame the window is passing through.
        QCOMPARE(center.value->toList(), (ValueList{750.0, 500.0}));
        // The animation may already have finished by the time this runs, so an existing signal
        // counts as done without waiting.
        QVERIFY(finished.count() == 1 || finished.wait());
        QCOMPARE(_window->geometry(), qtRectFromScreenSpace(600, 400, 300, 200));
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), false).value);
    }

    void frameMustBeFiveNumbers_data()
    {
        QTest::addColumn<Value>("frame");
        QTest::newRow("four entries") << Value(ValueList{1.0, 2.0, 3.0, 4.0});
        QTest::newRow("six entries") << Value(ValueList{1.0, 2.0, 3.0, 4.0, 0.0, 0.0});
        QTest::newRow("a string entry") << Value(ValueList{1.0, QStringLiteral("2"), 3.0, 4.0, 0.0});
        QTest::newRow("a boolean size") << Value(ValueList{1.0, 2.0, true, 4.0, 0.0});
        QTest::newRow("not a list") << Value(QStringLiteral("1,2,3,4,0"));
        QTest::newRow("missing") << Value();
        // Numbers no window can have, which rounding to pixels would turn into undefined values.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("a NaN width") << Value(ValueList{1.0, 2.0, nan, 4.0, 0.0});
        QTest::newRow("an infinite y") << Value(ValueList{1.0, -inf, 3.0, 4.0, 0.0});
        QTest::newRow("a huge height") << Value(ValueList{1.0, 2.0, 3.0, 1e300, 0.0});
        // The largest qint64 is a number, but it is too large for a pixel coordinate, so it is
        // rejected with the same message.
        QTest::newRow("a huge integer x") << Value(ValueList{std::numeric_limits<qint64>::max(), 2.0, 3.0, 4.0, 0.0});
    }
    void frameMustBeFiveNumbers()
    {
        QFETCH(Value, frame);
        const QRect before = _window->geometry();
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("setFrame"), frame);
        QCOMPARE(outcome.errorCode, QStringLiteral("INVALID_ARGUMENT"));
        QCOMPARE(outcome.errorMessage, QStringLiteral("Frame must be an array of 5 numbers"));
        // A rejected frame leaves the geometry exactly as it was.
        QCOMPARE(_window->geometry(), before);
    }

    void centerDoesNotMoveTheWindow()
    {
        QVERIFY(hostTest::request(QStringLiteral("setFrame"), ValueList{300.0, 200.0, 100.0, 50.0, false}).value);
        const QRect before = _window->geometry();
        const hostTest::Outcome first = hostTest::request(QStringLiteral("center"));
        const hostTest::Outcome second = hostTest::request(QStringLiteral("center"));
        // The frame (300, 200, 100, 50) has its centre at (350, 225). A second request must give
        // the same answer, and the geometry must not move.
        QCOMPARE(first.value->toList(), (ValueList{350.0, 225.0}));
        QCOMPARE(second.value->toList(), first.value->toList());
        QCOMPARE(_window->geometry(), before);
    }

    void minimumSize_data()
    {
        QTest::addColumn<Value>("size");
        QTest::addColumn<bool>("valid");
        // A double and an integer may be mixed in the size.
        QTest::newRow("two numbers") << Value(ValueList{66.0, qint64(234)}) << true;
        QTest::newRow("one number") << Value(ValueList{66.0}) << false;
        QTest::newRow("a string") << Value(ValueList{66.0, QStringLiteral("234")}) << false;
        QTest::newRow("not a list") << Value(66.0) << false;
        QTest::newRow("a NaN") << Value(ValueList{66.0, std::numeric_limits<double>::quiet_NaN()}) << false;
        QTest::newRow("a huge number") << Value(ValueList{1e300, 234.0}) << false;
    }
    void minimumSize()
    {
        QFETCH(Value, size);
        QFETCH(bool, valid);
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("setMinimumSize"), size);
        if (valid) {
            QVERIFY(outcome.value);
            QCOMPARE(_window->minimumPanelSize(), QSizeF(66, 234));
        } else {
            QCOMPARE(outcome.errorCode, QStringLiteral("INVALID_ARGUMENT"));
            QCOMPARE(outcome.errorMessage, QStringLiteral("Minimum size must be an array of 2 numbers"));
        }
    }

    void fileIconIsAPng_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directory");
        QTest::newRow("text file") << QStringLiteral("notes.txt") << false;
        QTest::newRow("image") << QStringLiteral("photo.png") << false;
        QTest::newRow("no extension") << QStringLiteral("README") << false;
        QTest::newRow("folder") << QStringLiteral("folder") << true;
        QTest::newRow("missing file") << QStringLiteral("gone.pdf") << false;
    }
    void fileIconIsAPng()
    {
        QFETCH(QString, name);
        QFETCH(bool, directory);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (directory) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (!name.startsWith(u"gone")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("some content\n");
        }
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("getFileIcon"), path);
        QVERIFY2(outcome.value, qPrintable(outcome.errorMessage));
        QVERIFY(engine::isBytes(*outcome.value));
        const QImage image = QImage::fromData(outcome.value->toByteArray(), "PNG");
        QVERIFY(!image.isNull());
        // Every row, including the folder and the missing file, must give a PNG between 1 and 128
        // pixels wide.
        QVERIFY(image.width() > 0 && image.width() <= 128);
    }

    void fileIconsComeFromAnInstalledThemeWhenTheSessionNamesNone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("themeIcon");
        QTest::newRow("text file") << QStringLiteral("notes.txt") << QStringLiteral("text-x-generic");
        QTest::newRow("archive") << QStringLiteral("bundle.zip") << QStringLiteral("package-x-generic");
    }
    void fileIconsComeFromAnInstalledThemeWhenTheSessionNamesNone()
    {
        QFETCH(QString, name);
        QFETCH(QString, themeIcon);
        // This X server runs no desktop session that names a theme; Adwaita is installed here.
        QCOMPARE(QIcon::themeName(), QStringLiteral("Adwaita"));
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The zip row writes four bytes instead of the text line.
        file.write(name.endsWith(u".zip") ? QByteArray("PK\x03\x04", 4) : QByteArray("some content\n"));
        file.close();
        const QIcon icon = FileIconCache::themeIconForFile(file.fileName());
        // startsWith accepts longer theme names that begin with the expected icon name.
        QVERIFY2(icon.name().startsWith(themeIcon), qPrintable(icon.name()));
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("getFileIcon"), file.fileName());
        QVERIFY(outcome.value);
        const QImage sent = QImage::fromData(outcome.value->toByteArray(), "PNG");
        const QImage themed = QIcon::fromTheme(themeIcon).pixmap(sent.size()).toImage();
        // The PNG sent through the channel must match the theme icon drawn at the same size, pixel
        // for pixel. Both are converted to ARGB32 so a difference in pixel format alone cannot
        // fail the comparison.
        QCOMPARE(sent.convertToFormat(QImage::Format_ARGB32), themed.convertToFormat(QImage::Format_ARGB32));
    }

    void fileIconNeedsAString()
    {
        // Only a bare string is accepted; a list that holds a string is refused.
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("getFileIcon"), ValueList{QStringLiteral("/")});
        QCOMPARE(outcome.errorCode, QStringLiteral("INVALID_ARGUMENT"));
        QCOMPARE(outcome.errorMessage, QStringLiteral("Path must be a string"));
    }

    void appVersionIsTheBuiltVersion()
    {
        // The version must equal the DROPNEST_VERSION macro the program was built with.
        QCOMPARE(hostTest::await(dropChannel().getAppVersion()), QStringLiteral(DROPNEST_VERSION));
    }

    void startDraggingAnswersAtOnce()
    {
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("startDragging"));
        QVERIFY(outcome.value);
        QVERIFY(engine::isNull(*outcome.value));
        // startDragging answers with null straight away, and after 50 ms the panel must still be
        // hidden.
        QTest::qWait(50);
        QVERIFY(!_window->isVisible());
    }

    void otherRequestsAreNotImplemented()
    {
        // Request names are matched exactly.
        QVERIFY(hostTest::request(QStringLiteral("noSuchRequest")).notImplemented);
        // Case and spacing matter.
        QVERIFY(hostTest::request(QStringLiteral("SetVisible"), true).notImplemented);
        QVERIFY(hostTest::request(QStringLiteral(" center")).notImplemented);
    }

    void closingLeavesTheProgramRunning()
    {
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), true).value);
        // Closing the window must not end the program: quitting on the last closed window is off,
        // the status item remains, and setVisible shows the same window again.
        QVERIFY(_window->close());
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        QVERIFY(_window->statusMenu()->hasStatusItem());
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), true).value);
        QVERIFY(_window->isVisible());
        QVERIFY(hostTest::request(QStringLiteral("setVisible"), false).value);
    }

private:
    std::unique_ptr<AppDelegate> _program;
    MainPanelWindow *_window = nullptr;
};

QTEST_MAIN(TestMainPanelWindow)
#include "test_main_panel_window.moc"
