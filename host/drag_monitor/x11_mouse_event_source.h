#pragma once

#include "host/drag_monitor/mouse_event_source.h"

#include <QString>

class QSocketNotifier;
struct _XDisplay;

// Global left-button events from XInput 2 raw events on the root window, and the drag pasteboard's change count
// as the number of times the XdndSelection selection got a new owner (XFixes). Raw events reach us even while
// another client grabs the pointer, as a drag source does. It reads on a connection of its own, woken by a socket
// notifier in the event loop.
class X11MouseEventSource : public MouseEventSource
{
    Q_OBJECT
public:
    // Opens a second connection to `displayName`; null with `error` set when the server lacks what is needed.
    static std::unique_ptr<X11MouseEventSource> open(const QByteArray &displayName, QString *error);
    ~X11MouseEventSource() override;

    // The display the application's own connection uses.
    static QByteArray applicationDisplayName();

    quint64 dragPasteboardChangeCount() const override { return _changeCount; }
    Pointer pointer() override;

private:
    explicit X11MouseEventSource(_XDisplay *display);
    bool initialise(QString *error);
    void readEvents();
    void refreshButtonMapping();
    bool isLeftButton(int physicalButton) const;

    _XDisplay *_display;
    QSocketNotifier *_notifier = nullptr;
    unsigned long _root = 0;
    int _xiOpcode = 0;
    int _fixesEventBase = 0;
    quint64 _changeCount = 0;
    bool _leftHeld = false;
    unsigned char _buttonMap[256] = {};
    int _buttonMapSize = 0;
};
