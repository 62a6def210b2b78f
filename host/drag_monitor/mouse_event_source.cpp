/*
 * Picks the global mouse source for the running platform; only xcb has one, and any failure is
 * warned about once per process, with its reason, before null is returned.
 */
#include "host/drag_monitor/mouse_event_source.h"

#include "host/drag_monitor/x11_mouse_event_source.h"
#include "host/host_log.h"

#include <QGuiApplication>

std::unique_ptr<MouseEventSource> createMouseEventSource()
{
    QString why;
    if (QGuiApplication::platformName() == u"xcb") {
        if (auto source = X11MouseEventSource::open(X11MouseEventSource::applicationDisplayName(), &why))
            return source;
    } else {
        why = QStringLiteral("the %1 platform offers no global pointer events").arg(QGuiApplication::platformName());
    }
    static bool logged = false;
    if (!logged) {
        logged = true;
        qCWarning(lcHost).noquote() << "Shake detection is unavailable:" << why;
    }
    return nullptr;
}
