#include "host/platform/x11/x11_window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr unsigned long allDesktops = 0xFFFFFFFF;

Display *display()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

Atom atom(Display *dpy, const char *name, bool onlyIfExists = false)
{
    return XInternAtom(dpy, name, onlyIfExists ? True : False);
}

std::vector<Atom> currentStates(Display *dpy, Window window, Atom netWmState)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    std::vector<Atom> states;
    if (XGetWindowProperty(dpy, window, netWmState, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining,
                           &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const auto *atoms = reinterpret_cast<const long *>(data);
            states.assign(atoms, atoms + count);
        }
        XFree(data);
    }
    return states;
}

// Requests about a mapped window go to the window manager as client messages (EWMH).
void sendToWindowManager(Display *dpy, Window window, Atom type, std::array<long, 5> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The source indication of a request: a normal application.
constexpr long fromApplication = 1;

} // namespace

void X11WindowPlacement::prepareToShow(QWidget *widget)
{
    Display *dpy = display();
    if (!dpy)
        return;
    const Window window = widget->winId();
    const Atom netWmState = atom(dpy, "_NET_WM_STATE");
    const Atom netWmDesktop = atom(dpy, "_NET_WM_DESKTOP");
    const Atom wanted[] = {atom(dpy, "_NET_WM_STATE_STICKY"), atom(dpy, "_NET_WM_STATE_SKIP_TASKBAR"),
                           atom(dpy, "_NET_WM_STATE_SKIP_PAGER")};

    if (widget->isVisible()) {
        constexpr long add = 1;
        sendToWindowManager(dpy, window, netWmState, {add, long(wanted[0]), long(wanted[1]), fromApplication, 0});
        sendToWindowManager(dpy, window, netWmState, {add, long(wanted[2]), 0, fromApplication, 0});
        sendToWindowManager(dpy, window, netWmDesktop, {long(allDesktops), fromApplication, 0, 0, 0});
    } else {
        // Before mapping, the window's own properties are read by the window manager (and Qt keeps states it
        // does not know when it writes its own).
        std::vector<Atom> states = currentStates(dpy, window, netWmState);
        for (Atom state : wanted) {
            if (std::find(states.begin(), states.end(), state) == states.end())
                states.push_back(state);
        }
        std::vector<long> data(states.begin(), states.end());
        XChangeProperty(dpy, window, netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(data.data()), int(data.size()));
        const long desktop = long(allDesktops);
        XChangeProperty(dpy, window, netWmDesktop, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&desktop), 1);
    }

    // KWin blurs what lies behind a window that carries this property (empty: the whole window).
    if (const Atom blur = atom(dpy, "_KDE_NET_WM_BLUR_BEHIND_REGION", true); blur != None)
        XChangeProperty(dpy, window, blur, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    XFlush(dpy);
}

bool X11WindowPlacement::hasCompositor() const
{
    Display *dpy = display();
    if (!dpy)
        return true;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(dpy));
    return XGetSelectionOwner(dpy, atom(dpy, name.constData())) != None;
}

bool X11WindowPlacement::isPointerButtonDown() const
{
    Display *dpy = display();
    if (!dpy)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rootX, &rootY, &x, &y, &mask))
        return false;
    return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
}

bool X11WindowPlacement::endStrayMove(QWidget *widget, QPoint topLeft)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    // The window manager holds the pointer for as long as its move runs.
    const Window root = DefaultRootWindow(dpy);
    if (XGrabPointer(dpy, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess) {
        XUngrabPointer(dpy, CurrentTime);
        XFlush(dpy);
        return false;
    }
    // _NET_WM_MOVERESIZE: x, y, direction (11 cancels), button, source. A cancelled move may put the window
    // back where it began.
    constexpr long cancel = 11;
    const QPoint pointer = QCursor::pos();
    sendToWindowManager(dpy, widget->winId(), atom(dpy, "_NET_WM_MOVERESIZE"),
                        {pointer.x(), pointer.y(), cancel, 1, fromApplication});
    XMoveWindow(dpy, widget->winId(), topLeft.x(), topLeft.y());
    XFlush(dpy);
    return true;
}
