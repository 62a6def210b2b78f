/*
 * Holds one key combination grabbed on the X root window through a display connection of its own,
 * and emits `activated` on each fresh press of it. grab() grabs the key in every Caps Lock and
 * NumLock state. readEvents() filters the key events and grabs anew when a mapping change moves
 * the key. release() undoes the same four grabs.
 */
#include "host/panel_triggers/x11_key_grab.h"

#include "host/host_log.h"
#include "host/panel_triggers/key_names.h"

#include <QKeySequence>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Xlib reports a refused grab through its process-wide error handler; it is swapped in only around the requests.
bool grabRefused = false;

int noteRefusal(Display *, XErrorEvent *error)
{
    // Only BadAccess, the error for a key another client already grabs, is noted; every other
    // error is ignored.
    if (error->error_code == BadAccess)
        grabRefused = true;
    return 0;
}

} // namespace

std::unique_ptr<X11KeyGrab> X11KeyGrab::open(const QByteArray &displayName, QString *error)
{
    Display *display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display) {
        *error = QStringLiteral("cannot open display ") + QString::fromLocal8Bit(displayName);
        return nullptr;
    }
    return std::unique_ptr<X11KeyGrab>(new X11KeyGrab(display));
}

X11KeyGrab::X11KeyGrab(Display *display) : _display(display)
{
    // A held key then repeats as presses alone, with no releases between them, so one press is one toggle.
    XkbSetDetectableAutoRepeat(_display, True, nullptr);
    _notifier = new QSocketNotifier(ConnectionNumber(_display), QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &X11KeyGrab::readEvents);
}

X11KeyGrab::~X11KeyGrab()
{
    release();
    delete _notifier;
    XCloseDisplay(_display);
}

unsigned int X11KeyGrab::numLockMask() const
{
    unsigned int mask = 0;
    const KeyCode numLock = XKeysymToKeycode(_display, XK_Num_Lock);
    XModifierKeymap *map = XGetModifierMapping(_display);
    // Looks through all eight modifier rows for NumLock's keycode: if it sits in row 4 the mask is
    // 1 << 4 = 0x10, and with no NumLock key it is 0.
    for (int modifier = 0; map && numLock && modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = 1u << modifier;
        }
    }
    if (map)
        XFreeModifiermap(map);
    return mask;
}

bool X11KeyGrab::grab(QKeyCombination combination, QString *error)
{
    // Any earlier grab is dropped first, so one instance holds one combination.
    release();
    const unsigned long keysym = keyNames::keysymFor(combination.key());
    const int keycode = keysym ? XKeysymToKeycode(_display, keysym) : 0;
    if (!keycode) {
        *error = QStringLiteral("the keyboard has no key for %1")
                     .arg(QKeySequence(combination).toString(QKeySequence::NativeText));
        return false;
    }
    unsigned int modifiers = 0;
    const Qt::KeyboardModifiers qt = combination.keyboardModifiers();
    if (qt & Qt::ShiftModifier)
        modifiers |= ShiftMask;
    if (qt & Qt::ControlModifier)
        modifiers |= ControlMask;
    // Alt is taken as Mod1 and Meta as Mod4.
    if (qt & Qt::AltModifier)
        modifiers |= Mod1Mask;
    if (qt & Qt::MetaModifier)
        modifiers |= Mod4Mask;
    const unsigned int numLock = numLockMask();
    const Window root = DefaultRootWindow(_display);

    // Flushes earlier requests so their errors reach the previous handler, not noteRefusal.
    XSync(_display, False);
    grabRefused = false;
    XErrorHandler previous = XSetErrorHandler(noteRefusal);
    // Four grabs cover Caps Lock and NumLock off and on; with no NumLock key the mask is 0 and the
    // same grab is simply repeated.
    for (unsigned int locks : {0u, unsigned(LockMask), numLock, unsigned(LockMask) | numLock})
        XGrabKey(_display, keycode, modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
    // Waits until the server has answered every grab, so any BadAccess arrives while noteRefusal
    // is installed.
    XSync(_display, False);
    XSetErrorHandler(previous);

    // The round trips above may have queued events the socket will not announce again.
    QMetaObject::invokeMethod(this, &X11KeyGrab::readEvents, Qt::QueuedConnection);
    // Stored before the refusal check so that release() can ungrab whichever of the four grabs did
    // succeed.
    _keycode = keycode;
    _combination = combination;
    _modifiers = modifiers;
    _ignored = unsigned(LockMask) | numLock;
    if (grabRefused) {
        release();
        *error = QStringLiteral("another program already uses %1")
                     .arg(QKeySequence(combination).toString(QKeySequence::NativeText));
        return false;
    }
    return true;
}

void X11KeyGrab::release()
{
    if (!_keycode)
        return;
    const Window root = DefaultRootWindow(_display);
    // `_ignored & ~LockMask` is the NumLock mask again, so these are the same four variants grab()
    // made.
    for (unsigned int locks : {0u, unsigned(LockMask), _ignored & ~unsigned(LockMask), _ignored})
        XUngrabKey(_display, _keycode, _modifiers | locks, root);
    XSync(_display, False);
    _keycode = 0;
    _held = false;
}

void X11KeyGrab::readEvents()
{
    while (XPending(_display) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            // A new keyboard layout may put the key (or NumLock) elsewhere: then grab the combination anew.
            const unsigned long keysym = keyNames::keysymFor(_combination.key());
            // Pointer mapping changes are skipped; a regrab happens only when the key's keycode or
            // the NumLock mask has moved.
            if (_keycode && event.xmapping.request != MappingPointer &&
                (XKeysymToKeycode(_display, keysym) != _keycode || (unsigned(LockMask) | numLockMask()) != _ignored)) {
                QString error;
                if (!grab(_combination, &error))
                    qCWarning(lcHost).noquote() << "The global shortcut was lost with the keyboard's new layout:" << error;
            }
            continue;
        }
        if ((event.type != KeyPress && event.type != KeyRelease) || int(event.xkey.keycode) != _keycode)
            continue;
        if (event.type == KeyRelease) {
            _held = false;
            continue;
        }
        // Lock bits are masked off and the rest must equal the grabbed modifiers: Ctrl+Alt+P with
        // Caps Lock on has Control, Mod1 and Lock, which leaves Control and Mod1, a match. `_held`
        // ignores repeats until the key is released.
        if ((event.xkey.state & ~_ignored) != _modifiers || _held)
            continue;
        _held = true;
        Q_EMIT activated();
    }
}
