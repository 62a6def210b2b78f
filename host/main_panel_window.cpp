#include "host/main_panel_window.h"

#include "host/host_log.h"
#include "host/screen_space.h"
#include "host/window_requests.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

MainPanelWindow::MainPanelWindow()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      _frameAnimation(this, "geometry"), _opacityAnimation(this, "windowOpacity")
{
    setObjectName(QStringLiteral("MainPanelWindow"));
    setWindowTitle(QStringLiteral("Dropnest"));
    // Where the app library first finds it: the centre of the primary screen. It stays hidden until asked.
    QRect initial(0, 0, 66, 234);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        initial.moveCenter(screen->availableGeometry().center());
    setGeometry(initial);
    wire();
}

MainPanelWindow::~MainPanelWindow() = default;

void MainPanelWindow::wire()
{
    _engineViewController = new engine::EngineViewController(this);
    _channel = new engine::MethodChannel(QString::fromLatin1(dropChannelName), _engineViewController->hostEndpoint(),
                                         this);
    _dropRequests = std::make_unique<RequestRouter>(_channel);
    registerWindowRequests(*_dropRequests, *this);

    configureWindow();

    QString error;
    if (!_engineViewController->runApp(&error))
        qFatal("Cannot start the app library: %s", qPrintable(error));
}

void MainPanelWindow::configureWindow()
{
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

QRectF MainPanelWindow::frameInScreenSpace() const
{
    // While an animation runs, the frame being asked for is where the window is going.
    const QRect current = _frameAnimation.state() == QAbstractAnimation::Running
                              ? _frameAnimation.endValue().toRect()
                              : geometry();
    return screenSpace::fromQt(current);
}

bool MainPanelWindow::setFrameInScreenSpace(const QRectF &frame, bool animate)
{
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        return false;
    const QRectF visible = screenSpace::fromQt(screen->availableGeometry());
    const qreal x = qMax(visible.left(), qMin(visible.right() - frame.width(), frame.x()));
    const qreal y = qMax(visible.top(), qMin(visible.bottom() - frame.height(), frame.y()));
    const QRect target = screenSpace::toQt(QRectF(x, y, frame.width(), frame.height())).toRect();

    _frameAnimation.stop();
    if (animate && isVisible()) {
        _frameAnimation.setStartValue(geometry());
        _frameAnimation.setEndValue(target);
        _frameAnimation.start();
    } else {
        setGeometry(target);
        Q_EMIT frameAnimationFinished();
    }
    return true;
}

void MainPanelWindow::setPanelVisible(bool visible)
{
    _opacityAnimation.stop();
    if (visible) {
        setWindowOpacity(0.0);
        show();
        raise();
        _opacityAnimation.setStartValue(0.0);
        _opacityAnimation.setEndValue(1.0);
        _opacityAnimation.start();
    } else {
        hide();
        setWindowOpacity(0.0);
    }
}
