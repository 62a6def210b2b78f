#include "library/app/main_drop_app.h"

#include "library/app/crop_app/crop_app.h"
#include "library/app/about_app/about_app.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop/grab_handle.h"
#include "library/app/main_drop/main_sidebar.h"
#include "library/app/sections/mode_panels.h"
#include "library/app/setup_app/setup_app.h"
#include "library/utils/async.h"
#include "library/utils/handle_menu_item.h"
#include "library/utils/logger.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int sidebarWidth = 56;
} // namespace

MainDropApp::MainDropApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainDropApp"));
    setMouseTracking(true);
    logger().log(QStringLiteral("_MainDropAppState: initState"));
    dropChannel().listeners.append(this);
    _itemsListener = items().addListener([this] { onItemsChanged(); });
    _modeListener = appMode().addListener([this] { rebuildModeRow(); });
    _aboutListener = isAboutApp().addListener([this] { updateScreens(); });
    _setupListener = isSetupApp().addListener([this] { updateScreens(); });
    _cropListener = isCropApp().addListener([this] { updateScreens(); });

    _stack = new QStackedLayout(this);
    _stack->setStackingMode(QStackedLayout::StackAll);
    _stack->setContentsMargins(0, 0, 0, 0);

    _dropScreen = new QWidget;
    _dropScreen->setObjectName(QStringLiteral("dropScreen"));
    _dropScreen->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    _grabHandle = new GrabHandle(_dropScreen);
    _modeRow = new QWidget(_dropScreen);
    _modeRow->setObjectName(QStringLiteral("modeRow"));
    _contentArea = new QWidget(_modeRow);
    _contentArea->setObjectName(QStringLiteral("contentArea"));
    _contentArea->setGraphicsEffect(new QGraphicsOpacityEffect(_contentArea));
    _sidebarBox = new QWidget(_modeRow);
    _sidebarBox->setObjectName(QStringLiteral("sidebarBox"));
    _stack->addWidget(_dropScreen);
    _setupApp = new SetupApp;
    _stack->addWidget(_setupApp);

    // The shelf sits in the content area, inset 8 points left, right and bottom; the processing panels take it
    // into their own layouts in their modes.
    _content = new QVBoxLayout(_contentArea);
    _content->setContentsMargins(8, 0, 8, 8);
    _content->addWidget(&DropSection::shared());
    auto *sidebar = new QVBoxLayout(_sidebarBox);
    sidebar->setContentsMargins(0, 0, 0, 0);
    sidebar->addWidget(new MainSidebar(handleModeChanged, {}, {}), 0, Qt::AlignHCenter);

    // Topmost: the crop screen covers the drop screen, which stays in place underneath.
    _cropApp = new CropApp;
    // Hidden screens still count in the stack's minimum size; what the crop screen needs must not widen the panel.
    _cropApp->setMinimumSize(1, 1);
    _stack->addWidget(_cropApp);

    rebuildModeRow();
    updateScreens();
}

MainDropApp::~MainDropApp()
{
    logger().log(QStringLiteral("Disposing _MainDropAppState"));
    dropChannel().removeListener(this);
    items().removeListener(_itemsListener);
    appMode().removeListener(_modeListener);
    isAboutApp().removeListener(_aboutListener);
    isSetupApp().removeListener(_setupListener);
    isCropApp().removeListener(_cropListener);
}

void MainDropApp::updateScreens()
{
    // Hidden rather than covered, so that it takes no pointer events under the About or setup screen.
    _dropScreen->setVisible(!isAboutApp() && !isSetupApp());
    _setupApp->setVisible(isSetupApp());
    if (isSetupApp())
        _setupApp->raise();
    // The crop screen is the topmost.
    _cropApp->setVisible(isCropApp());
    if (isCropApp())
        _cropApp->raise();
    // The About screen lives only while it is shown, so each visit asks for the version afresh.
    if (isAboutApp() && !_aboutApp) {
        _aboutApp = new AboutApp;
        _stack->addWidget(_aboutApp);
        _aboutApp->show();
        _aboutApp->raise();
    } else if (!isAboutApp() && _aboutApp) {
        _stack->removeWidget(_aboutApp);
        _aboutApp->hide();
        _aboutApp->deleteLater();
        _aboutApp = nullptr;
    }
}

void MainDropApp::onItemsChanged()
{
    const qsizetype count = items().value().size();
    logger().log(QStringLiteral("Items changed: %1 items").arg(count));
    if (count == 0) {
        logger().log(QStringLiteral("Items empty, resetting frame and hiding"));
        runDetached(handleDefaultMode(), QStringLiteral("handleDefaultMode"));
        runDetached(resetFrameAndHide(), QStringLiteral("resetFrameAndHide"));
    }
}

void MainDropApp::rebuildModeRow()
{
    const AppMode mode = appMode();
    _grabHandle->setMode(mode);

    auto *effect = static_cast<QGraphicsOpacityEffect *>(_contentArea->graphicsEffect());
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(450);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setEndValue(mode == AppMode::panel ? 0.0 : 1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    showModePanel(mode);
    // The faded-out shelf of the bare sidebar takes no keyboard focus.
    _contentArea->setEnabled(mode != AppMode::panel);
    layoutModeRow();
}

void MainDropApp::showModePanel(AppMode mode)
{
    if (_modePanel && sharesModePanel(_modePanelMode, mode)) {
        _modePanelMode = mode;
        return;
    }
    // The shelf comes back to the content area before the panel holding it goes.
    if (DropSection::shared().parentWidget() != _contentArea)
        _content->insertWidget(0, &DropSection::shared());
    delete _modePanel;
    _modePanel = createModePanel(mode);
    _modePanelMode = mode;
    if (_modePanel)
        _content->addWidget(_modePanel);
}

void MainDropApp::layoutModeRow()
{
    const int w = width(), h = height();
    _grabHandle->setGeometry(0, 0, w, GrabHandle::height);
    _modeRow->setGeometry(0, GrabHandle::height, w, h - GrabHandle::height);
    const int contentWidth = qMax(0, w - sidebarWidth);
    _contentArea->setGeometry(0, 0, contentWidth, h - GrabHandle::height);
    _sidebarBox->setGeometry(contentWidth, 0, sidebarWidth, qMax(0, h - 16));
}

void MainDropApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutModeRow();
}

void MainDropApp::setHovered(bool hovered)
{
    _hovered = hovered;
    _grabHandle->setHovered(hovered);
}

void MainDropApp::enterEvent(QEnterEvent *)
{
    setHovered(true);
}

void MainDropApp::leaveEvent(QEvent *)
{
    setHovered(false);
}

void MainDropApp::keyPressEvent(QKeyEvent *event)
{
    // Keys no control took end here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        runDetached(resetFrameAndHide(), QStringLiteral("resetFrameAndHide"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainDropApp::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging the background moves the window.
    if (event->buttons() != Qt::NoButton)
        runDetached(dropChannel().startDragging(), QStringLiteral("startDragging"));
}

void MainDropApp::shakeDetected(QPointF point)
{
    logger().log(QStringLiteral("Shake detected at position: (%1, %2)").arg(point.x()).arg(point.y()));
    if (_shakeShown)
        return;
    logger().log(QStringLiteral("Processing first shake detection"));
    _shakeShown = true;
    // A shake is for dropping: the shelf, not the About screen, must take the drop.
    isAboutApp() = false;
    runDetached(openAbovePointer(point), QStringLiteral("Opening the panel at the shake"));
}

QCoro::Task<> MainDropApp::openAbovePointer(QPointF point)
{
    const QSizeF size = modeInfo(appMode()).windowSize;
    logger().log(QStringLiteral("Setting frame with size: %1x%2").arg(size.width()).arg(size.height()));
    // Lower edge at the pointer, centred on it horizontally.
    const QRectF frame = frameAround(QPointF(point.x(), point.y() + size.height() / 2), size);
    co_await dropChannel().setFrame(frame, false);
    co_await dropChannel().setVisible(true);
    logger().log(QStringLiteral("Frame set and made visible"));
}

void MainDropApp::onDragConclude()
{
    _shakeShown = false;
    QTimer::singleShot(100, this, [] {
        logger().log(QStringLiteral("Post-frame callback: checking items"));
        if (items().value().isEmpty()) {
            logger().log(QStringLiteral("No items, resetting frame"));
            runDetached(resetFrameAndHide(), QStringLiteral("resetFrameAndHide"));
        }
    });
    update();
}
