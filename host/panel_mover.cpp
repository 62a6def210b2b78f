#include "host/panel_mover.h"

#include "host/host_log.h"
#include "host/platform/window_placement.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {
// How often the pointer is asked whether the button is still down: the window manager holds the pointer during
// its move, so no release event reaches the program.
constexpr int watchIntervalMs = 15;
} // namespace

PanelMover::PanelMover(QWidget &window, WindowPlacement &placement) : _window(window), _placement(placement)
{
    _watch.setInterval(watchIntervalMs);
    connect(&_watch, &QTimer::timeout, this, &PanelMover::watch);
}

void PanelMover::start()
{
    QWindow *handle = _window.windowHandle();
    if (_kind != Kind::none || !handle || !_window.isVisible() || !_placement.isPointerButtonDown())
        return;
    _lastFrame = _window.geometry();
    if (handle->startSystemMove()) {
        _kind = Kind::system;
    } else {
        if (!_unsupportedLogged) {
            qCInfo(lcHost).noquote() << unsupportedLine;
            _unsupportedLogged = true;
        }
        _kind = Kind::own;
        _grab = QCursor::pos() - _window.pos();
        qApp->installEventFilter(this);
    }
    _watch.start();
}

bool PanelMover::eventFilter(QObject *, QEvent *event)
{
    if (_kind == Kind::own && event->type() == QEvent::MouseMove)
        follow(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
    return false;
}

void PanelMover::follow(QPoint pointer)
{
    const QPoint topLeft = pointer - _grab;
    if (topLeft != _window.pos())
        _window.move(topLeft);
}

void PanelMover::watch()
{
    if (_kind == Kind::system)
        _lastFrame = _window.geometry();
    if (_placement.isPointerButtonDown()) {
        if (_kind == Kind::own)
            follow(QCursor::pos());
        return;
    }
    finish();
}

void PanelMover::finish()
{
    _watch.stop();
    if (_kind == Kind::own) {
        qApp->removeEventFilter(this);
        follow(QCursor::pos());
    } else if (_kind == Kind::system && _placement.endStrayMove(&_window, _lastFrame.topLeft())) {
        // The window manager took the pointer after the release and would have gone on moving the panel.
        qCInfo(lcHost).noquote() << "Ended a panel move the window manager began after the button was released";
    }
    _kind = Kind::none;
    Q_EMIT moveEnded();
}
