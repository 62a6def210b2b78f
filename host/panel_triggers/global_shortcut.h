#pragma once

#include <QKeySequence>
#include <QObject>

#include <memory>

class PortalShortcut;
class X11KeyGrab;

// A key combination that works whichever program has the focus: through the desktop's global-shortcuts service
// where it is offered, else through a key grab on the X server. What it ended up with is in `state()`, for the
// settings window to show.
class GlobalShortcut : public QObject
{
    Q_OBJECT
public:
    enum class Way { none, desktop, keyGrab };
    struct State {
        Way way = Way::none;
        QKeySequence shortcut;
        // Why the shortcut does not work, for the user; empty when it works or none is set.
        QString problem;
        // The trigger as the desktop shows it, when the desktop took the shortcut.
        QString desktopTrigger;
    };

    explicit GlobalShortcut(QObject *parent = nullptr);
    ~GlobalShortcut() override;

    // Sets the combination; an empty one turns the shortcut off.
    void setShortcut(const QKeySequence &shortcut);
    const State &state() const { return _state; }

    // The one in use in this program, for the settings window; null before it exists.
    static GlobalShortcut *current();

Q_SIGNALS:
    void activated();
    void stateChanged();

private:
    void apply();
    void useKeyGrab();
    void setState(State state);

    enum class Desktop { unknown, asking, offered, absent } _desktop = Desktop::unknown;
    std::unique_ptr<PortalShortcut> _portal;
    std::unique_ptr<X11KeyGrab> _keyGrab;
    State _state;
    QKeySequence _wanted;
};
