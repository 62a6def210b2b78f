/*
 * Keeps one settings window behind a guarded pointer, which turns null once the window deletes
 * itself on close. A request while the window is visible only brings it forward. Otherwise any
 * remaining window is deleted, and a new one is created, centred on the screen under the pointer,
 * and shown.
 */
#include "host/settings_window/settings_window_controller.h"

#include "host/host_log.h"
#include "host/settings_window/settings_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

void bringToFront(SettingsWindow *window)
{
    // showNormal restores a minimized window; raise and activateWindow then bring it forward and
    // give it focus.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

SettingsWindowController::SettingsWindowController(QObject *parent) : QObject(parent) {}

SettingsWindowController::~SettingsWindowController()
{
    // Deleting a null guarded pointer does nothing, which covers a window that already closed and
    // deleted itself.
    delete _window.data();
}

SettingsWindow *SettingsWindowController::window() const
{
    return _window;
}

void SettingsWindowController::showSettingsWindow()
{
    qCInfo(lcHost).noquote() << "[SETTINGS] showSettingsWindow method called";
    if (_window && _window->isVisible()) {
        qCInfo(lcHost).noquote() << "[SETTINGS] Settings window already visible, bringing to front";
        bringToFront(_window);
        return;
    }

    qCInfo(lcHost).noquote() << "[SETTINGS] Creating new settings window";
    // A window hidden some other way is replaced as well.
    delete _window.data();
    _window = new SettingsWindow;
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    // Falls back to the primary screen when no screen holds the pointer. With no screen at all,
    // the window keeps its default position.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // An available area of 1920 × 1040 centres at about (960, 520), giving the 640 × 480
        // window a top-left of (640, 280).
        QRect frame(QPoint(0, 0), SettingsWindow::contentSize);
        frame.moveCenter(screen->availableGeometry().center());
        _window->move(frame.topLeft());
    }

    qCInfo(lcHost).noquote() << "[SETTINGS] About to show settings window";
    bringToFront(_window);
    qCInfo(lcHost).noquote() << "[SETTINGS] Settings window should now be visible";
}
