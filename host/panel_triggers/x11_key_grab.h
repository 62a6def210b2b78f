#pragma once

#include <QKeyCombination>
#include <QObject>

#include <memory>

class QSocketNotifier;
struct _XDisplay;

// One key combination grabbed on the X server's root window, so that it reaches us whichever window has the focus.
// The grab covers the combination with NumLock and CapsLock on or off too, which the user does not think of as
// modifiers. Reads on a connection of its own, woken by a socket notifier in the event loop.
class X11KeyGrab : public QObject
{
    Q_OBJECT
public:
    // Null with `error` set where there is no X server to grab on.
    static std::unique_ptr<X11KeyGrab> open(const QByteArray &displayName, QString *error);
    ~X11KeyGrab() override;

    // Grabs `combination`, releasing the one held before; false with `error` set when the server refuses, as it
    // does when another program holds the same combination.
    bool grab(QKeyCombination combination, QString *error);
    void release();

Q_SIGNALS:
    // The combination was pressed (once per press, however long the key is held).
    void activated();

private:
    explicit X11KeyGrab(_XDisplay *display);
    void readEvents();
    unsigned int numLockMask() const;

    _XDisplay *_display;
    QSocketNotifier *_notifier = nullptr;
    int _keycode = 0;
    QKeyCombination _combination;
    unsigned int _modifiers = 0;
    unsigned int _ignored = 0;
    bool _held = false;
};
