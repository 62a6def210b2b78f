#pragma once

#include "engine/engine_view_controller.h"
#include "engine/method_channel.h"
#include "host/file_icons.h"
#include "host/previews/file_previews.h"
#include "host/native_dropdowns.h"
#include "host/native_tooltips.h"
#include "host/process_handler.h"
#include "host/request_router.h"

class ApplicationRegistry;
class DragMonitor;
class DragSource;
class DropTargetViews;
class SharePicker;

#include <QPointer>
#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QWidget>

#include <optional>

class SettingsWindowController;
class PanelMover;
class StatusMenu;
class WindowPlacement;

// The floating panel: frameless, translucent, above other windows, on every desktop; hidden until the app
// library asks for it. It owns every host object for the life of the program and wires them together.
class MainPanelWindow : public QWidget
{
    Q_OBJECT
    // The window's geometry as the host sets it (animations run on this).
    Q_PROPERTY(QRect panelGeometry READ geometry WRITE setPanelGeometry)
public:
    static constexpr auto dropChannelName = "local.dropnest.macos/drop";
    static constexpr auto settingsChannelName = "local.dropnest.macos/settings";
    static constexpr qreal cornerRadius = 32;

    // `appLibraryPath`: the app library to run; by default the one beside the executable. `skip` builds the window
    // without starting the app library, for tests that drive the app side themselves.
    enum class AppLibrary { load, skip };

    explicit MainPanelWindow(const QString &appLibraryPath = {}, AppLibrary appLibrary = AppLibrary::load);
    ~MainPanelWindow() override;

    engine::EngineViewController *engineViewController() const { return _engineViewController; }
    engine::MethodChannel *channel() const { return _channel; }
    RequestRouter *dropRequests() const { return _dropRequests.get(); }
    engine::MethodChannel *settingsChannel() const { return _settingsChannel; }
    RequestRouter *settingsRequests() const { return _settingsRequests.get(); }
    SettingsWindowController *settingsWindowController() const { return _settingsWindowController.get(); }
    StatusMenu *statusMenu() const { return _statusMenu.get(); }
    FileIconCache &iconCache() { return _iconCache; }
    FilePreviews &previews() { return *_previews; }
    DropTargetViews *dropTargets() const { return _dropTargets.get(); }
    DragSource *dragSource() const { return _dragSource; }
    DragMonitor *dragMonitor() const { return _dragMonitor.get(); }
    SharePicker *sharePicker() const { return _sharePicker.get(); }
    NativeDropdowns *dropdowns() const { return _dropdowns; }
    NativeTooltips *tooltips() const { return _tooltips; }
    ProcessHandler *processHandler() const { return _processHandler.get(); }

    // Window control in screen space (lower-left origin, y up).
    QRectF frameInScreenSpace() const;
    // Places the window, clamped into the available area of the screen under the pointer (the primary screen where
    // the platform cannot say where the pointer is). Returns false when no screen is under the pointer.
    bool setFrameInScreenSpace(const QRectF &frame, bool animate);
    void setPanelVisible(bool visible);
    QSizeF minimumPanelSize() const { return _minimumPanelSize; }
    void setMinimumPanelSize(const QSizeF &size) { _minimumPanelSize = size; }
    // A user move of the window, driven by the pointer button that is down now.
    void startDragging();
    PanelMover *panelMover() const { return _mover.get(); }

    // The status menu's choices: -1 quits, any other tag goes to the app library as "menuItemClicked".
    void menuItemClicked(int tag);
    void setupMenuBar();

    // The host's reaction to a changed setting; it stores nothing.
    void handleSettingChange(const QString &key, const engine::Value &value);
    // A change the user made: react, then tell the app library ("settingChanged").
    void handleSettingChangeFromBridge(const QString &key, const engine::Value &value);
    // Opens the settings window, or brings the open one to the front.
    void showSettingsWindow();

Q_SIGNALS:
    void frameAnimationFinished();

protected:
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void wire(const QString &appLibraryPath);
    // The drag source, drop target views and share menu, with their requests.
    void wireDragAndDrop();
    // Where ffmpeg is for video previews: the stored tool path, else the search path of the user's login shell.
    QString ffmpegProgram() const;
    void configureWindow();
    void updateShape();
    // Where the window is, or where a running frame animation takes it.
    QRect frameTarget() const;
    void setPanelGeometry(const QRect &geometry);
    // Puts the window where a running frame animation is going, at once.
    void finishFrameAnimation();

    AppLibrary _appLibrary;
    engine::EngineViewController *_engineViewController = nullptr;
    engine::MethodChannel *_channel = nullptr;
    std::unique_ptr<RequestRouter> _dropRequests;
    FileIconCache _iconCache;
    std::unique_ptr<FilePreviews> _previews;
    std::unique_ptr<DropTargetViews> _dropTargets;
    DragSource *_dragSource = nullptr;
    std::unique_ptr<ApplicationRegistry> _applications;
    std::unique_ptr<SharePicker> _sharePicker;
    std::unique_ptr<DragMonitor> _dragMonitor;
    std::unique_ptr<StatusMenu> _statusMenu;
    std::unique_ptr<ProcessHandler> _processHandler;
    engine::MethodChannel *_settingsChannel = nullptr;
    std::unique_ptr<RequestRouter> _settingsRequests;
    std::unique_ptr<SettingsWindowController> _settingsWindowController;
    std::unique_ptr<WindowPlacement> _placement;
    std::unique_ptr<PanelMover> _mover;
    NativeDropdowns *_dropdowns = nullptr;
    NativeTooltips *_tooltips = nullptr;
    bool _compositing = true;

    static constexpr int settleMs = 1000;
    QRect _requestedGeometry;
    QElapsedTimer _requestedAt;
    std::optional<QPoint> _heldPosition; // from a showing until the window is first drawn
    QSizeF _minimumPanelSize;
    QPropertyAnimation _frameAnimation;
    QPropertyAnimation _opacityAnimation;
};
