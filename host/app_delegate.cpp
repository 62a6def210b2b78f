#include "host/app_delegate.h"

#include "host/main_panel_window.h"

#include <QApplication>

AppDelegate::AppDelegate()
{
    QApplication::setQuitOnLastWindowClosed(false);
    _window = std::make_unique<MainPanelWindow>();
}

AppDelegate::~AppDelegate() = default;
