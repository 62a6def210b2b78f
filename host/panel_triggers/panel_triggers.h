#pragma once

#include <QObject>

#include <memory>

class EdgeDropZone;
class GlobalShortcut;
class MainPanelWindow;

// The ways to open the panel besides a shake and the tray: the drop zone at a screen edge and the global shortcut.
// Follows their settings as they are stored, whoever stores them.
class PanelTriggers : public QObject
{
    Q_OBJECT
public:
    explicit PanelTriggers(MainPanelWindow &window, QObject *parent = nullptr);
    ~PanelTriggers() override;

    // Null where drags cannot be watched on this display.
    EdgeDropZone *edgeZone() const { return _edgeZone.get(); }
    GlobalShortcut *shortcut() const { return _shortcut.get(); }

    // The shortcut's action: shows the panel centred at the pointer, or hides it when it shows.
    void togglePanel();

private:
    void applySetting(const QString &key);

    MainPanelWindow &_window;
    std::unique_ptr<EdgeDropZone> _edgeZone;
    std::unique_ptr<GlobalShortcut> _shortcut;
};
