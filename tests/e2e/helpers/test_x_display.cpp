#include "tests/e2e/helpers/test_x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

TestXDisplay::TestXDisplay(const QByteArray &name)
{
    _display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
}

TestXDisplay::~TestXDisplay()
{
    if (!_display)
        return;
    if (_selectionWindow)
        XDestroyWindow(_display, _selectionWindow);
    XCloseDisplay(_display);
}

QSize TestXDisplay::screenSize() const
{
    const int screen = DefaultScreen(_display);
    return QSize(DisplayWidth(_display, screen), DisplayHeight(_display, screen));
}

void TestXDisplay::moveTo(int x, int y)
{
    XTestFakeMotionEvent(_display, -1, x, y, CurrentTime);
    XSync(_display, False);
}

void TestXDisplay::moveBy(int dx, int dy)
{
    XTestFakeRelativeMotionEvent(_display, dx, dy, CurrentTime);
    XSync(_display, False);
}

void TestXDisplay::press(int button)
{
    XTestFakeButtonEvent(_display, unsigned(button), True, CurrentTime);
    XSync(_display, False);
}

void TestXDisplay::release(int button)
{
    XTestFakeButtonEvent(_display, unsigned(button), False, CurrentTime);
    XSync(_display, False);
}

void TestXDisplay::key(const char *keysymName, bool down)
{
    const KeyCode code = XKeysymToKeycode(_display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(_display, code, down ? True : False, CurrentTime);
    XSync(_display, False);
}

QPoint TestXDisplay::pointer() const
{
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(_display, DefaultRootWindow(_display), &root, &child, &x, &y, &wx, &wy, &mask);
    return QPoint(x, y);
}

void TestXDisplay::takeSelection(const char *selection)
{
    if (!_selectionWindow)
        _selectionWindow = XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(_display, XInternAtom(_display, selection, False), _selectionWindow, CurrentTime);
    XSync(_display, False);
}

std::optional<TestXDisplay::WindowState> TestXDisplay::windowState(unsigned long id) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(_display, id, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(_display, id, DefaultRootWindow(_display), 0, 0, &x, &y, &child);
    return WindowState{id, QRect(x, y, attributes.width, attributes.height), attributes.map_state == IsViewable};
}

std::optional<TestXDisplay::WindowState> TestXDisplay::findWindow(const QString &title) const
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count))
        return std::nullopt;
    // A toolkit may keep small helper windows under the same name: prefer a mapped one, then the largest.
    std::optional<WindowState> found;
    auto better = [](const WindowState &a, const WindowState &b) {
        if (a.mapped != b.mapped)
            return a.mapped;
        return a.geometry.width() * a.geometry.height() > b.geometry.width() * b.geometry.height();
    };
    for (unsigned int i = 0; i < count; ++i) {
        char *name = nullptr;
        if (XFetchName(_display, children[i], &name) && name) {
            if (QString::fromUtf8(name) == title) {
                const std::optional<WindowState> state = windowState(children[i]);
                if (state && (!found || better(*state, *found)))
                    found = state;
            }
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}
