/*
 * Owns the panel window and its triggers, and turns show, hide and pin requests into the window's
 * own entry points: the status menu's tags, or a "pinItems" event on its drop requests channel.
 */
#include "host/app_delegate.h"

#include "host/main_panel_window.h"
#include "host/panel_triggers/panel_triggers.h"
#include "host/status_menu.h"

#include <QApplication>

AppDelegate::AppDelegate(const QString &appLibraryPath)
{
    // Without this, closing the panel window would end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    _window = std::make_unique<MainPanelWindow>(appLibraryPath);
    _triggers = std::make_unique<PanelTriggers>(*_window);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::showPanel()
{
    _window->menuItemClicked(StatusMenu::showTag);
}

void AppDelegate::hidePanel()
{
    _window->menuItemClicked(StatusMenu::hideTag);
}

void AppDelegate::pin(const QStringList &items)
{
    _window->dropRequests()->sendEvent(QStringLiteral("pinItems"), QVariant(items).toList());
}
