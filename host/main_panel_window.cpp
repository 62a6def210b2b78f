#include "host/main_panel_window.h"

#include "host/drag_monitor/drag_monitor.h"
#include "host/drag_source/drag_source.h"
#include "host/drag_source/share_picker.h"
#include "host/drop_target/drop_target_views.h"
#include "host/host_log.h"
#include "host/icon_theme.h"
#include "host/native_alerts.h"
#include "host/panel_mover.h"
#include "host/platform/window_placement.h"
#include "host/screen_space.h"
#include "host/settings_bridge.h"
#include "host/settings_channel.h"
#include "host/settings_table.h"
#include "host/settings_window/settings_window_controller.h"
#include "host/status_menu.h"
#include "host/temp_file_cleanup.h"
#include "host/window_requests.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

MainPanelWindow::MainPanelWindow(const QString &appLibraryPath, AppLibrary appLibrary)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), _appLibrary(appLibrary),
      _frameAnimation(this, "panelGeometry"), _opacityAnimation(this, "windowOpacity")
{
    setObjectName(QStringLiteral("MainPanelWindow"));
    setWindowTitle(QStringLiteral("Dropnest"));
    // Where the app library first finds it: the centre of the primary screen. It stays hidden until asked.
    QRect initial(0, 0, 66, 234);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        initial.moveCenter(screen->availableGeometry().center());
    setGeometry(initial);
    wire(appLibraryPath);
}

MainPanelWindow::~MainPanelWindow()
{
    // Channels unregister from the transport when they go, so they must go before the engine that owns it.
    qDeleteAll(findChildren<engine::MethodChannel *>(Qt::FindDirectChildrenOnly));
}

void MainPanelWindow::wire(const QString &appLibraryPath)
{
    // Before anything could write a new temporary file.
    cleanupTempFiles();
    // Before the first setting is read or written.
    SettingsBridge::checkStore();
    // Before the first icon is looked up, here or in the app library.
    useInstalledIconThemeIfNoneIsSet();

    _engineViewController = new engine::EngineViewController(this);
    _channel = new engine::MethodChannel(QString::fromLatin1(dropChannelName), _engineViewController->hostEndpoint(),
                                         this);
    _dropRequests = std::make_unique<RequestRouter>(_channel);
    _previews = std::make_unique<FilePreviews>([this] { return ffmpegProgram(); });
    _iconCache.setPictureSource([this](const QString &path) { return _previews->preview(path); });
    registerWindowRequests(*_dropRequests, *this);
    wireDragAndDrop();
    registerNativeAlerts(*_dropRequests, *this);

    _dropdowns = new NativeDropdowns(_engineViewController->hostEndpoint(), _engineViewController->view(), this);

    configureWindow();

    _statusMenu = std::make_unique<StatusMenu>();
    connect(_statusMenu.get(), &StatusMenu::itemClicked, this, &MainPanelWindow::menuItemClicked);
    registerStatusItemRequests(*_dropRequests, *_statusMenu);
    setupMenuBar();

    _processHandler = std::make_unique<ProcessHandler>(*_dropRequests);
    qCInfo(lcHost).noquote() << "ProcessHandler initialized";

    _tooltips = new NativeTooltips(_engineViewController->hostEndpoint(), _engineViewController->view(), this);

    _settingsChannel = new engine::MethodChannel(QString::fromLatin1(settingsChannelName),
                                                 _engineViewController->hostEndpoint(), this);
    _settingsRequests = std::make_unique<RequestRouter>(_settingsChannel);
    _settingsWindowController = std::make_unique<SettingsWindowController>();
    connect(_statusMenu.get(), &StatusMenu::settingsRequested, this, &MainPanelWindow::showSettingsWindow);
    registerSettingsRequests(*_settingsRequests, this);

    QString error;
    if (_appLibrary == AppLibrary::load && !_engineViewController->runApp(&error, appLibraryPath))
        qFatal("Cannot start the app library: %s", qPrintable(error));
}

void MainPanelWindow::wireDragAndDrop()
{
    QWidget *content = _engineViewController->view();
    const EventSink sendEvent = _dropRequests->eventSink();
    _dragMonitor = installDragMonitor(sendEvent);
    _dragSource = new DragSource(sendEvent, _iconCache, content);
    _dragSource->registerRequests(*_dropRequests);
    _dropTargets = std::make_unique<DropTargetViews>(content, sendEvent);
    _dropTargets->registerRequests(*_dropRequests);
    _applications = createGioApplicationRegistry();
    _sharePicker = std::make_unique<SharePicker>(*_applications, content);
    _sharePicker->registerRequests(*_dropRequests);
}

QString MainPanelWindow::ffmpegProgram() const
{
    const engine::Value stored = SettingsBridge::getSetting(QString::fromLatin1(settingsKeys::ffmpegPath));
    if (engine::isString(stored) && !stored.toString().isEmpty() && QFileInfo(stored.toString()).isExecutable())
        return stored.toString();
    QStringList searchPath;
    if (_processHandler && _processHandler->environment().isReady())
        searchPath = _processHandler->environment().environment().value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"), searchPath);
}

void MainPanelWindow::configureWindow()
{
    _placement = createWindowPlacement();
    _mover = std::make_unique<PanelMover>(*this, *_placement);
    // After a move by hand the window is where the user left it, not where it was last asked to be.
    connect(_mover.get(), &PanelMover::moveEnded, this, [this] { _requestedAt.invalidate(); });
    _compositing = _placement->hasCompositor();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_engineViewController->view());

    _frameAnimation.setDuration(200);
    _frameAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_frameAnimation, &QPropertyAnimation::finished, this, &MainPanelWindow::frameAnimationFinished);
    _opacityAnimation.setDuration(150);
    // The native window exists from launch (unmapped), so the desktop and tests can find it before it is shown.
    winId();
}

void MainPanelWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (_heldPosition && pos() != *_heldPosition && !_mover->isMoving())
        move(*_heldPosition);
}

QRect MainPanelWindow::frameTarget() const
{
    if (_frameAnimation.state() == QAbstractAnimation::Running)
        return _frameAnimation.endValue().toRect();
    // Under a window manager the window's geometry follows the server's notices, which lag behind the requests and
    // may still tell of an earlier step of an animation: a frame asked for a moment ago is the truer answer.
    if (geometry() != _requestedGeometry && _requestedAt.isValid() && _requestedAt.elapsed() < settleMs &&
        !_mover->isMoving())
        return _requestedGeometry;
    return geometry();
}

void MainPanelWindow::setPanelGeometry(const QRect &geometry)
{
    _requestedGeometry = geometry;
    _requestedAt.start();
    setGeometry(geometry);
}

void MainPanelWindow::paintEvent(QPaintEvent *)
{
    // Mapped and drawn: the window manager has placed it by now.
    _heldPosition.reset();
    // A translucent, menu-like backdrop behind the app library's drawing.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor backdrop = palette().color(QPalette::Window);
    backdrop.setAlphaF(0.86);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backdrop);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

void MainPanelWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

void MainPanelWindow::updateShape()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    const QRegion rounded(path.toFillPolygon().toPolygon());
    // The app library's drawing is clipped to the rounded corners.
    _engineViewController->view()->setMask(rounded);
    // Without a compositor the corners outside would show as black; cut them from the window itself.
    if (_compositing)
        clearMask();
    else
        setMask(rounded);
}

QRectF MainPanelWindow::frameInScreenSpace() const
{
    // While an animation runs, the frame being asked for is where the window is going.
    return screenSpace::fromQt(frameTarget());
}

bool MainPanelWindow::setFrameInScreenSpace(const QRectF &frame, bool animate)
{
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    // Wayland tells a program where the pointer is only while it is over one of the program's windows: there the
    // panel goes on the primary screen rather than nowhere.
    if (!screen && QGuiApplication::platformName() != u"xcb")
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRectF visible = screenSpace::fromQt(screen->availableGeometry());
    const qreal x = qMax(visible.left(), qMin(visible.right() - frame.width(), frame.x()));
    const qreal y = qMax(visible.top(), qMin(visible.bottom() - frame.height(), frame.y()));
    // Whole pixels, rounded in the wire's space before the flip, so that the centre asked for is the centre the
    // window gets and reports back (rounding after the flip would move x and y in opposite directions).
    const QRect pixels(qRound(x), qRound(y), qRound(frame.width()), qRound(frame.height()));
    const QRect target = screenSpace::toQt(QRectF(pixels)).toRect();

    _frameAnimation.stop();
    if (_heldPosition)
        _heldPosition = animate && isVisible() ? std::nullopt : std::optional<QPoint>(target.topLeft());
    if (animate && isVisible()) {
        _frameAnimation.setStartValue(geometry());
        _frameAnimation.setEndValue(target);
        _frameAnimation.start();
    } else {
        setPanelGeometry(target);
        Q_EMIT frameAnimationFinished();
    }
    return true;
}

void MainPanelWindow::setPanelVisible(bool visible)
{
    _opacityAnimation.stop();
    if (visible) {
        _placement->prepareToShow(this);
        // A compositor may have started or stopped since the last showing.
        _compositing = _placement->hasCompositor();
        updateShape();
        if (!isVisible()) {
            setWindowOpacity(0.0);
            // A window manager may place a window it maps anew where it sees fit; the panel goes where it was put.
            _heldPosition = frameTarget().topLeft();
        }
        show();
        raise();
        _opacityAnimation.setStartValue(windowOpacity());
        _opacityAnimation.setEndValue(1.0);
        _opacityAnimation.start();
    } else {
        // A window hidden part-way through a resize would keep that size on the server (and show with it).
        finishFrameAnimation();
        hide();
        setWindowOpacity(0.0);
    }
}

void MainPanelWindow::finishFrameAnimation()
{
    if (_frameAnimation.state() != QAbstractAnimation::Running)
        return;
    const QRect end = _frameAnimation.endValue().toRect();
    _frameAnimation.stop();
    setPanelGeometry(end);
    Q_EMIT frameAnimationFinished();
}

void MainPanelWindow::startDragging()
{
    // On a later turn, as the request has been answered by then. Every pointer move of a press asks again; the
    // mover starts one move per press.
    QTimer::singleShot(0, this, [this] {
        if (_mover->isMoving() || !isVisible() || !_placement->isPointerButtonDown())
            return;
        // A resize under way ends at once rather than pulling the window against the pointer.
        finishFrameAnimation();
        _mover->start();
    });
}

void MainPanelWindow::menuItemClicked(int tag)
{
    if (tag == StatusMenu::quitTag) {
        QCoreApplication::quit();
        return;
    }
    _dropRequests->sendEvent(QStringLiteral("menuItemClicked"), qint64(tag));
}

void MainPanelWindow::setupMenuBar()
{
    _statusMenu->setupMenuBar();
}

void MainPanelWindow::showSettingsWindow()
{
    _settingsWindowController->showSettingsWindow();
}
