#pragma once

#include "host/platform/window_placement.h"

// EWMH hints: sticky (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP 0xFFFFFFFF), skip taskbar and pager, and KWin's
// blur behind where it is offered.
class X11WindowPlacement : public WindowPlacement
{
public:
    void prepareToShow(QWidget *window) override;
    bool hasCompositor() const override;
    bool isPointerButtonDown() const override;
    bool endStrayMove(QWidget *window, QPoint topLeft) override;
};
