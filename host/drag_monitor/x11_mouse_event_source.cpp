/*
 * Watches the whole X display on a connection of its own. Raw XInput 2 button and motion events on
 * the root window drive the left-button signals, and XFixes notices of a new XdndSelection owner
 * advance the drag pasteboard's change count. After open() and initialise(), a socket notifier on
 * the connection calls readEvents(), which drains everything queued, while pointer() asks the
 * server for the position on demand.
 */
#include "host/drag_monitor/x11_mouse_event_source.h"

#include "host/screen_space.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

std::unique_ptr<X11MouseEventSource> X11MouseEventSource::open(const QByteArray &displayName, QString *error)
{
    Display *display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display) {
        *error = QStringLiteral("cannot open display ") + QString::fromLocal8Bit(displayName);
        return nullptr;
    }
    std::unique_ptr<X11MouseEventSource> source(new X11MouseEventSource(display));
    if (!source->initialise(error))
        return nullptr;
    return source;
}

QByteArray X11MouseEventSource::applicationDisplayName()
{
    // The same display Qt is using, so the watched screen is the one the panel is on; DISPLAY is
    // the fallback when Qt offers no X11 interface.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return XDisplayString(x11->display());
    return qgetenv("DISPLAY");
}

X11MouseEventSource::X11MouseEventSource(Display *display) : _display(display) {}

X11MouseEventSource::~X11MouseEventSource()
{
    // The notifier watches this connection's socket, so it goes before the connection is closed.
    delete _notifier;
    XCloseDisplay(_display);
}

bool X11MouseEventSource::initialise(QString *error)
{
    int event = 0, xiError = 0;
    if (!XQueryExtension(_display, "XInputExtension", &_xiOpcode, &event, &xiError)) {
        *error = QStringLiteral("the X server has no XInput extension");
        return false;
    }
    // Raw events arrive during other clients' grabs only for clients that speak XInput 2.1 or later.
    int major = 2, minor = 2;
    // XIQueryVersion announces 2.2 and gets back in major and minor what the server supports; 2.1
    // or later is accepted.
    if (XIQueryVersion(_display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
        *error = QStringLiteral("the X server has no XInput 2.1");
        return false;
    }
    int fixesError = 0;
    if (!XFixesQueryExtension(_display, &_fixesEventBase, &fixesError)) {
        *error = QStringLiteral("the X server has no XFixes extension");
        return false;
    }

    _root = DefaultRootWindow(_display);
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawButtonPress);
    XISetMask(mask, XI_RawButtonRelease);
    XISetMask(mask, XI_RawMotion);
    XIEventMask eventMask{XIAllMasterDevices, int(sizeof mask), mask};
    XISelectEvents(_display, _root, &eventMask, 1);
    // Under the XDND protocol a drag source owns XdndSelection, so each new owner is taken as new
    // drag content.
    XFixesSelectSelectionInput(_display, _root, XInternAtom(_display, "XdndSelection", False),
                               XFixesSetSelectionOwnerNotifyMask);
    refreshButtonMapping();
    // XSync sends the requests and waits for the server, so any error about them arrives now.
    XSync(_display, False);

    _notifier = new QSocketNotifier(ConnectionNumber(_display), QSocketNotifier::Read);
    connect(_notifier, &QSocketNotifier::activated, this, &X11MouseEventSource::readEvents);
    // Replies read while setting up may have queued events already.
    readEvents();
    return true;
}

void X11MouseEventSource::refreshButtonMapping()
{
    // Fills the array, up to its size, with the logical button of each physical one and keeps how
    // many buttons there are.
    _buttonMapSize = XGetPointerMapping(_display, _buttonMap, int(sizeof _buttonMap));
}

bool X11MouseEventSource::isLeftButton(int physicalButton) const
{
    // Raw events carry the device's button; a left-handed mapping makes another one the logical left button.
    if (physicalButton >= 1 && physicalButton <= _buttonMapSize)
        return _buttonMap[physicalButton - 1] == 1;
    return physicalButton == 1;
}

void X11MouseEventSource::readEvents()
{
    // Xlib may have queued events while reading a reply, so drain the queue rather than trusting the socket alone.
    while (XPending(_display) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        if (event.type == _fixesEventBase + XFixesSelectionNotify) {
            ++_changeCount;
            continue;
        }
        // A changed pointer mapping rereads the button map, so switching to left-handed takes
        // effect while running.
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            if (event.xmapping.request == MappingPointer)
                refreshButtonMapping();
            continue;
        }
        if (event.type != GenericEvent || event.xcookie.extension != _xiOpcode)
            continue;
        const int type = event.xcookie.evtype;
        int detail = 0;
        if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
            if (!XGetEventData(_display, &event.xcookie))
                continue;
            detail = static_cast<XIRawEvent *>(event.xcookie.data)->detail;
            XFreeEventData(_display, &event.xcookie);
        }
        // _leftHeld pairs presses with releases, so a second press or a release without a press
        // sends nothing.
        if (type == XI_RawButtonPress && isLeftButton(detail) && !_leftHeld) {
            _leftHeld = true;
            Q_EMIT leftMouseDown();
        } else if (type == XI_RawButtonRelease && isLeftButton(detail) && _leftHeld) {
            _leftHeld = false;
            Q_EMIT leftMouseUp();
        } else if (type == XI_RawMotion && _leftHeld) {
            // Every sample reads the pointer's position now, so motions already superseded by a queued one would
            // only repeat it: take the last of a run.
            XEvent next;
            // XPeekEvent waits for an event when none is queued, so it is called only after
            // XPending reports one.
            if (XPending(_display) > 0) {
                XPeekEvent(_display, &next);
                if (next.type == GenericEvent && next.xcookie.extension == _xiOpcode &&
                    next.xcookie.evtype == XI_RawMotion)
                    continue;
            }
            Q_EMIT leftMouseDragged();
        }
    }
}

MouseEventSource::Pointer X11MouseEventSource::pointer()
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer(_display, _root, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    // The server counts device pixels; Qt's coordinates are device-independent.
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Example: a root position of 1000, 500 on a screen with ratio 2 becomes 500, 250 in Qt's
    // units before it is turned into screen space.
    const qreal ratio = primary ? primary->devicePixelRatio() : 1.0;
    return {screenSpace::pointFromQt(QPointF(rootX, rootY) / ratio), (mask & ShiftMask) != 0};
}
