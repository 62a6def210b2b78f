#pragma once

#include "library/state.h"
#include "library/utils/drop_channel.h"

#include <QWidget>

class CropApp;
class AboutApp;
class GrabHandle;
class QHBoxLayout;
class QVBoxLayout;
class QStackedLayout;
class SetupApp;

// The top-level screen inside the rounded frame: the drop screen (grab handle over the mode row) with the
// full-window screens stacked above it, shown by their flags.
class MainDropApp : public QWidget, public DragDropListener
{
    Q_OBJECT
public:
    explicit MainDropApp(QWidget *parent = nullptr);
    ~MainDropApp() override;

    QString label() const override { return QString(); }
    // Opens the panel just above the pointer at the first shake of a drag; collapses it after the drag if the
    // shelf stayed empty.
    void shakeDetected(QPointF point) override;
    void onDragConclude() override;

    bool isHovered() const { return _hovered; }
    GrabHandle *grabHandle() const { return _grabHandle; }
    QWidget *dropScreen() const { return _dropScreen; }
    QWidget *contentArea() const { return _contentArea; }
    // The processing panel of the current mode, or nullptr while the shelf is shown alone.
    QWidget *modePanel() const { return _modePanel; }
    CropApp *cropApp() const { return _cropApp; }
    SetupApp *setupApp() const { return _setupApp; }
    // The About screen while it is shown; none otherwise.
    AboutApp *aboutApp() const { return _aboutApp; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onItemsChanged();
    void rebuildModeRow();
    void updateScreens();
    void layoutModeRow();
    void showModePanel(AppMode mode);
    void setHovered(bool hovered);
    QCoro::Task<> openAbovePointer(QPointF point);

    bool _hovered = false;
    bool _shakeShown = false;

    QStackedLayout *_stack;
    QWidget *_dropScreen;
    GrabHandle *_grabHandle;
    QWidget *_modeRow;
    QWidget *_contentArea;
    QWidget *_sidebarBox;
    QVBoxLayout *_content;
    QWidget *_modePanel = nullptr;
    AppMode _modePanelMode = AppMode::panel;
    SetupApp *_setupApp;
    AboutApp *_aboutApp = nullptr;

    ListenerId _itemsListener;
    ListenerId _modeListener;
    ListenerId _aboutListener;
    ListenerId _setupListener;
    ListenerId _cropListener;
    CropApp *_cropApp;
};
