/*
 * Implements the edge strip on X. createEdgeStrip() opens it only under the xcb platform, on a
 * display connection of its own whose socket a QSocketNotifier watches. createWindow() makes the
 * XDND-aware window, and showAt() and hide() map and unmap it. readEvents() answers the drag
 * source's client messages and emits dragEntered once per showing until the drag leaves.
 */
#include "host/panel_triggers/x11_edge_strip.h"

#include "host/drag_monitor/x11_mouse_event_source.h"
#include "host/host_log.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
constexpr long xdndVersion = 5;
}

std::unique_ptr<EdgeStrip> createEdgeStrip()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    QString error;
    std::unique_ptr<X11EdgeStrip> strip = X11EdgeStrip::open(X11MouseEventSource::applicationDisplayName(), &error);
    if (!strip)
        qCWarning(lcHost).noquote() << "The screen-edge drop zone is unavailable:" << error;
    return strip;
}

std::unique_ptr<X11EdgeStrip> X11EdgeStrip::open(const QByteArray &displayName, QString *error)
{
    // An empty name lets Xlib pick the display from the environment.
    Display *display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display) {
        *error = QStringLiteral("cannot open display ") + QString::fromLocal8Bit(displayName);
        return nullptr;
    }
    std::unique_ptr<X11EdgeStrip> strip(new X11EdgeStrip(display));
    strip->createWindow();
    return strip;
}

X11EdgeStrip::X11EdgeStrip(Display *display) : _display(display) {}

X11EdgeStrip::~X11EdgeStrip()
{
    // The notifier watches the connection's socket, so it goes before the display is closed.
    delete _notifier;
    XDestroyWindow(_display, _window);
    XCloseDisplay(_display);
}

void X11EdgeStrip::createWindow()
{
    const auto atom = [this](const char *name) { return XInternAtom(_display, name, False); };
    _atoms = {atom("XdndAware"), atom("XdndEnter"), atom("XdndPosition"), atom("XdndStatus"),
              atom("XdndLeave"),  atom("XdndDrop"),  atom("XdndFinished")};
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from framing or moving the window.
    attributes.override_redirect = True;
    // Input-only: nothing is drawn, so nothing shows even without a compositor.
    _window = XCreateWindow(_display, DefaultRootWindow(_display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                            CWOverrideRedirect, &attributes);
    XStoreName(_display, _window, windowTitle);
    // Advertises XDND version 5 on the window, which is what makes drag sources send it messages.
    XChangeProperty(_display, _window, _atoms.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&xdndVersion), 1);
    XSync(_display, False);
    _notifier = new QSocketNotifier(ConnectionNumber(_display), QSocketNotifier::Read);
    connect(_notifier, &QSocketNotifier::activated, this, &X11EdgeStrip::readEvents);
    // The round trips above may have queued events the socket will not announce again.
    readEvents();
}

void X11EdgeStrip::showAt(const QRect &area)
{
    // X refuses windows of zero width or height, so each side is at least one pixel.
    XMoveResizeWindow(_display, _window, area.x(), area.y(), unsigned(qMax(1, area.width())),
                      unsigned(qMax(1, area.height())));
    XMapRaised(_display, _window);
    XFlush(_display);
    _shown = true;
    // Cleared on each showing so that the next position message emits dragEntered again.
    _entered = false;
}

void X11EdgeStrip::hide()
{
    if (!_shown)
        return;
    XUnmapWindow(_display, _window);
    XFlush(_display);
    _shown = false;
    _entered = false;
}

void X11EdgeStrip::answer(unsigned long sourceWindow, unsigned long messageType, long accepted)
{
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = _display;
    reply.xclient.window = sourceWindow;
    reply.xclient.message_type = messageType;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = long(_window);
    reply.xclient.data.l[1] = accepted;
    XSendEvent(_display, sourceWindow, False, NoEventMask, &reply);
    XFlush(_display);
}

void X11EdgeStrip::readEvents()
{
    while (XPending(_display) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        // XdndEnter is skipped along with everything else; the first XdndPosition stands for the
        // entry.
        if (event.type != ClientMessage || event.xclient.window != _window)
            continue;
        const XClientMessageEvent &message = event.xclient;
        const auto source = static_cast<unsigned long>(message.data.l[0]);
        if (message.message_type == _atoms.position) {
            // Every position wants a status, or the source waits for it; "no" (bit 0 clear), but keep telling me
            // (bit 1) so that the source never decides on its own that the strip is done with.
            answer(source, _atoms.status, 2);
            if (!_entered && _shown) {
                _entered = true;
                // XdndPosition packs x into the high 16 bits and y into the low 16: (300 << 16) |
                // 40 gives QPoint(300, 40).
                const auto packed = static_cast<unsigned long>(message.data.l[2]);
                Q_EMIT dragEntered(QPoint(int((packed >> 16) & 0xffff), int(packed & 0xffff)));
            }
        } else if (message.message_type == _atoms.drop) {
            // A drop still gets XdndFinished, marked not accepted, so the source is not left
            // waiting.
            answer(source, _atoms.finished, 0);
        } else if (message.message_type == _atoms.leave) {
            // After a leave, a later return of the drag emits dragEntered again.
            _entered = false;
        }
    }
}
