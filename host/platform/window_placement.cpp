#include "host/platform/window_placement.h"

#include "host/platform/dummy/dummy_window_placement.h"
#include "host/platform/x11/x11_window_placement.h"

#include <QGuiApplication>

std::unique_ptr<WindowPlacement> createWindowPlacement()
{
    if (QGuiApplication::platformName() == u"xcb")
        return std::make_unique<X11WindowPlacement>();
    return std::make_unique<DummyWindowPlacement>();
}
