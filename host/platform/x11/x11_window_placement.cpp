#include "host/platform/x11/x11_window_placement.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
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

// A mapped window's states belong to the window manager: ask it with a client message (EWMH, "_NET_WM_STATE").
void sendToWindowManager(Display *dpy, Window window, Atom type, long l0, long l1, long l2)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = 1; // from a normal application
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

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
        sendToWindowManager(dpy, window, netWmState, add, long(wanted[0]), long(wanted[1]));
        sendToWindowManager(dpy, window, netWmState, add, long(wanted[2]), 0);
        sendToWindowManager(dpy, window, netWmDesktop, long(allDesktops), 0, 0);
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
