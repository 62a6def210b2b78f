/*
 * Picks how the global shortcut is delivered and keeps that choice in `_desktop`. The first
 * non-empty shortcut asks the desktop portal whether it offers a shortcut service, and the answer
 * runs apply() again. That second run either binds through PortalShortcut or falls back to an X
 * key grab, and a portal failure later marks the desktop absent and retries through the grab.
 * Every outcome goes through setState(), which logs it and emits stateChanged, while both ways
 * forward their activation to `activated`.
 */
#include "host/panel_triggers/global_shortcut.h"

#include "host/drag_monitor/x11_mouse_event_source.h"
#include "host/host_log.h"
#include "host/panel_triggers/key_names.h"
#include "host/panel_triggers/portal_shortcut.h"
#include "host/panel_triggers/x11_key_grab.h"

#include <QGuiApplication>
#include <QPointer>

namespace {
// A QPointer, so current() returns null once that object is destroyed; the most recently
// constructed instance is the one returned.
QPointer<GlobalShortcut> currentShortcut;
}

GlobalShortcut::GlobalShortcut(QObject *parent) : QObject(parent)
{
    currentShortcut = this;
}

GlobalShortcut::~GlobalShortcut() = default;

GlobalShortcut *GlobalShortcut::current()
{
    return currentShortcut;
}

void GlobalShortcut::setShortcut(const QKeySequence &shortcut)
{
    _wanted = shortcut;
    apply();
}

void GlobalShortcut::apply()
{
    // An empty shortcut releases whichever way holds it but keeps `_desktop` and the portal
    // object, so a later shortcut does not ask the desktop again.
    if (_wanted.isEmpty()) {
        if (_portal)
            _portal->close();
        if (_keyGrab)
            _keyGrab->release();
        setState({});
        return;
    }
    switch (_desktop) {
    case Desktop::unknown:
        // Set before asking: calls to apply() while the answer is pending stop at `asking`, and
        // the callback's apply() then uses whatever `_wanted` holds by that time.
        _desktop = Desktop::asking;
        _portal = std::make_unique<PortalShortcut>(QDBusConnection::sessionBus());
        _portal->checkOffered([this](bool offered) {
            _desktop = offered ? Desktop::offered : Desktop::absent;
            qCInfo(lcHost).noquote() << (offered ? "Global shortcut: through the desktop's shortcut service"
                                                 : "Global shortcut: the desktop offers no shortcut service");
            if (offered) {
                connect(_portal.get(), &PortalShortcut::activated, this, &GlobalShortcut::activated);
                connect(_portal.get(), &PortalShortcut::bound, this, [this](const QString &trigger) {
                    setState({Way::desktop, _wanted, {}, trigger});
                });
                connect(_portal.get(), &PortalShortcut::failed, this, [this](const QString &why) {
                    qCWarning(lcHost).noquote() << "The desktop's shortcut service failed:" << why;
                    // The key grab is the next best way in.
                    _desktop = Desktop::absent;
                    _portal->close();
                    apply();
                });
            } else {
                _portal.reset();
            }
            apply();
        });
        return;
    case Desktop::asking:
        return;
    case Desktop::offered:
        // Only the sequence's first combination is used; portalTrigger() gives an empty trigger
        // for a key that has no X keysym.
        _portal->bind(keyNames::portalTrigger(_wanted[0]));
        return;
    case Desktop::absent:
        useKeyGrab();
        return;
    }
}

void GlobalShortcut::useKeyGrab()
{
    QString error;
    // The grab is opened once and reused for every later shortcut.
    if (!_keyGrab && QGuiApplication::platformName() == u"xcb") {
        _keyGrab = X11KeyGrab::open(X11MouseEventSource::applicationDisplayName(), &error);
        if (_keyGrab)
            connect(_keyGrab.get(), &X11KeyGrab::activated, this, &GlobalShortcut::activated);
    }
    if (!_keyGrab) {
        setState({Way::none, _wanted,
                  QStringLiteral("This desktop offers no global shortcuts to programs, and no X server can catch "
                                 "the keys either."),
                  {}});
        return;
    }
    if (!_keyGrab->grab(_wanted[0], &error)) {
        setState({Way::none, _wanted, QStringLiteral("The shortcut cannot be used: %1.").arg(error), {}});
        return;
    }
    setState({Way::keyGrab, _wanted, {}, {}});
}

void GlobalShortcut::setState(State state)
{
    _state = std::move(state);
    // PortableText keeps the logged form the same whatever the locale.
    const QString shortcut = _state.shortcut.toString(QKeySequence::PortableText);
    if (!_state.problem.isEmpty())
        qCWarning(lcHost).noquote() << "Global shortcut" << shortcut << "unavailable:" << _state.problem;
    else if (_state.way == Way::keyGrab)
        qCInfo(lcHost).noquote() << "Global shortcut" << shortcut << "grabbed on the X server";
    else if (_state.way == Way::desktop)
        qCInfo(lcHost).noquote() << "Global shortcut" << shortcut << "bound by the desktop as" << _state.desktopTrigger;
    else if (_state.shortcut.isEmpty())
        qCInfo(lcHost).noquote() << "Global shortcut off";
    Q_EMIT stateChanged();
}
