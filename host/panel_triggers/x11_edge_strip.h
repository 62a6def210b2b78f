#pragma once

#include "host/panel_triggers/edge_strip.h"

#include <QString>

class QSocketNotifier;
struct _XDisplay;

// An input-only, override-redirect X window that is XDND-aware. It is mapped only while a drag is under way:
// drag sources skip windows whose input shape leaves the pointer out, so a strip that let clicks through all the
// time would never be found by them either. It speaks the target's side of XDND on a connection of its own,
// declining every drop so that the source carries on to whatever window comes next.
class X11EdgeStrip : public EdgeStrip
{
    Q_OBJECT
public:
    static std::unique_ptr<X11EdgeStrip> open(const QByteArray &displayName, QString *error);
    ~X11EdgeStrip() override;

    void showAt(const QRect &area) override;
    void hide() override;
    bool isShown() const override { return _shown; }

    // The window's title, by which tests find it.
    static constexpr auto windowTitle = "Dropnest drop zone";

private:
    explicit X11EdgeStrip(_XDisplay *display);
    void createWindow();
    void readEvents();
    void answer(unsigned long sourceWindow, unsigned long messageType, long accepted);

    _XDisplay *_display;
    QSocketNotifier *_notifier = nullptr;
    unsigned long _window = 0;
    bool _shown = false;
    bool _entered = false;
    struct Atoms {
        unsigned long aware, enter, position, status, leave, drop, finished;
    } _atoms{};
};
