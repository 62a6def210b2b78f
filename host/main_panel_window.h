#pragma once

#include "engine/engine_view_controller.h"
#include "engine/method_channel.h"
#include "host/request_router.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

// The floating panel: frameless, translucent, above other windows, on every desktop; hidden until the app
// library asks for it. It owns every host object for the life of the program and wires them together.
class MainPanelWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr auto dropChannelName = "local.dropnest.macos/drop";

    MainPanelWindow();
    ~MainPanelWindow() override;

    engine::EngineViewController *engineViewController() const { return _engineViewController; }
    engine::MethodChannel *channel() const { return _channel; }
    RequestRouter *dropRequests() const { return _dropRequests.get(); }

    // Window control in screen space (lower-left origin, y up).
    QRectF frameInScreenSpace() const;
    // Places the window, clamped into the available area of the screen under the pointer. Returns false when no
    // screen is under the pointer.
    bool setFrameInScreenSpace(const QRectF &frame, bool animate);
    void setPanelVisible(bool visible);
    QSizeF minimumPanelSize() const { return _minimumPanelSize; }
    void setMinimumPanelSize(const QSizeF &size) { _minimumPanelSize = size; }

Q_SIGNALS:
    void frameAnimationFinished();

private:
    void wire();
    void configureWindow();

    engine::EngineViewController *_engineViewController = nullptr;
    engine::MethodChannel *_channel = nullptr;
    std::unique_ptr<RequestRouter> _dropRequests;

    QSizeF _minimumPanelSize;
    QPropertyAnimation _frameAnimation;
    QPropertyAnimation _opacityAnimation;
};
