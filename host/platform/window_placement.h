#pragma once

#include <QPoint>

#include <memory>

class QWidget;

// What Qt cannot say about a floating panel on the desktop: on every virtual desktop, off the taskbar and pager,
// and whether a compositor draws its translucent corners.
class WindowPlacement
{
public:
    virtual ~WindowPlacement() = default;

    // Called before each showing: window managers drop these states when a window is hidden.
    virtual void prepareToShow(QWidget *window) = 0;
    // Without a compositor, translucent pixels are not blended and the rounded corners need a shape mask.
    virtual bool hasCompositor() const = 0;
    // Whether a pointer button is down now, asked of the display itself: while the window manager moves a window
    // it holds the pointer, and the program sees no button events.
    virtual bool isPointerButtonDown() const = 0;
    // Ends a move the window manager still runs for `window` with no button down (one it started after the
    // release never sees a release) and leaves the window's top-left corner at `topLeft`. False when there was
    // none to end.
    virtual bool endStrayMove(QWidget *window, QPoint topLeft) = 0;
};

// The implementation for the running windowing system (X11, or one that does nothing elsewhere).
std::unique_ptr<WindowPlacement> createWindowPlacement();
