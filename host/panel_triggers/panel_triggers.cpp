/*
 * Wires the edge drop zone and the global shortcut to the main panel window, and keeps both in
 * step with their stored settings.
 */
#include "host/panel_triggers/panel_triggers.h"

#include "host/drag_source/drag_source.h"
#include "host/main_panel_window.h"
#include "host/panel_triggers/edge_drop_zone.h"
#include "host/panel_triggers/global_shortcut.h"
#include "host/panel_triggers/trigger_settings.h"
#include "host/screen_space.h"
#include "host/settings_bridge.h"
#include "host/settings_table.h"
#include "host/status_menu.h"

#include <QCursor>

PanelTriggers::PanelTriggers(MainPanelWindow &window, QObject *parent) : QObject(parent), _window(window)
{
    if (DragMonitor *monitor = window.dragMonitor()) {
        // The zone exists only when the window watches drags and the display yields a strip; its
        // predicate reports whether the window's own drag source is dragging, and is false when
        // there is none.
        if (std::unique_ptr<EdgeStrip> strip = createEdgeStrip()) {
            DragSource *source = window.dragSource();
            _edgeZone = std::make_unique<EdgeDropZone>(std::move(strip), *monitor, window.dropRequests()->eventSink(),
                                                       [source] { return source && source->isDragging(); });
        }
    }
    _shortcut = std::make_unique<GlobalShortcut>();
    connect(_shortcut.get(), &GlobalShortcut::activated, this, &PanelTriggers::togglePanel);
    connect(&SettingsBridge::events(), &SettingsStoreEvents::stored, this, &PanelTriggers::applySetting);
    // Applied once here so the stored values take effect at start; the `stored` signal only
    // reports later changes.
    applySetting(QString::fromLatin1(settingsKeys::edgeDropZone));
    applySetting(QString::fromLatin1(settingsKeys::globalShortcut));
}

PanelTriggers::~PanelTriggers() = default;

void PanelTriggers::applySetting(const QString &key)
{
    if (key == QLatin1String(settingsKeys::edgeDropZone) && _edgeZone)
        _edgeZone->setSide(triggerSettings::storedEdgeSide());
    else if (key == QLatin1String(settingsKeys::globalShortcut))
        _shortcut->setShortcut(triggerSettings::storedShortcut());
}

void PanelTriggers::togglePanel()
{
    // A visible panel is hidden through the status menu's hide action.
    if (_window.isVisible()) {
        _window.menuItemClicked(StatusMenu::hideTag);
        return;
    }
    // The app library shows the panel around the window's centre: put that centre at the pointer first.
    QRectF frame = _window.frameInScreenSpace();
    // pointFromQt turns Qt's cursor position into the window's screen-space coordinates before the
    // frame is recentred on it.
    frame.moveCenter(screenSpace::pointFromQt(QCursor::pos()));
    _window.setFrameInScreenSpace(frame, false);
    _window.menuItemClicked(StatusMenu::showTag);
}
