#include "host/panel_triggers/edge_drop_zone.h"

#include "host/drag_monitor/drag_monitor.h"
#include "host/host_log.h"
#include "host/screen_space.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

using triggerSettings::EdgeSide;

EdgeDropZone::EdgeDropZone(std::unique_ptr<EdgeStrip> strip, DragMonitor &monitor, EventSink sink,
                           std::function<bool()> ownDrag, QObject *parent)
    : QObject(parent), _strip(std::move(strip)), _sink(std::move(sink)), _ownDrag(std::move(ownDrag))
{
    connect(&monitor, &DragMonitor::contentDragStarted, this, &EdgeDropZone::onDragStarted);
    // Outside drags the strip is gone, so that it never takes a click meant for a window below.
    connect(&monitor, &DragMonitor::contentDragEnded, _strip.get(), &EdgeStrip::hide);
    connect(_strip.get(), &EdgeStrip::dragEntered, this, &EdgeDropZone::onDragEntered);
}

EdgeDropZone::~EdgeDropZone() = default;

void EdgeDropZone::setSide(EdgeSide side)
{
    if (side == _side)
        return;
    _side = side;
    qCInfo(lcHost).noquote() << "Screen-edge drop zone:" << triggerSettings::edgeSideName(side);
    if (side == EdgeSide::off)
        _strip->hide();
}

void EdgeDropZone::onDragStarted()
{
    if (_side == EdgeSide::off || (_ownDrag && _ownDrag()))
        return;
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        return;
    // The strip lives in the server's pixels; Qt's screen geometry is in device-independent points.
    const qreal ratio = screen->devicePixelRatio();
    const QRect edge = screen->geometry();
    const QRect pixels(QPoint(qRound(edge.x() * ratio), qRound(edge.y() * ratio)),
                       QSize(qRound(edge.width() * ratio), qRound(edge.height() * ratio)));
    const int thick = qMax(1, qRound(thickness * ratio));
    switch (_side) {
    case EdgeSide::left:
        _strip->showAt(QRect(pixels.left(), pixels.top(), thick, pixels.height()));
        break;
    case EdgeSide::right:
        _strip->showAt(QRect(pixels.right() + 1 - thick, pixels.top(), thick, pixels.height()));
        break;
    case EdgeSide::top:
        _strip->showAt(QRect(pixels.left(), pixels.top(), pixels.width(), thick));
        break;
    case EdgeSide::off:
        break;
    }
}

void EdgeDropZone::onDragEntered(QPoint position)
{
    // Its work is done for this drag: gone, it leaves the whole edge to the panel that opens there.
    _strip->hide();
    const QScreen *primary = QGuiApplication::primaryScreen();
    const qreal ratio = primary ? primary->devicePixelRatio() : 1.0;
    const QPointF point = screenSpace::pointFromQt(QPointF(position) / ratio);
    qCInfo(lcHost).noquote() << QStringLiteral("A drag reached the drop zone at the %1 edge")
                                    .arg(triggerSettings::edgeSideName(_side));
    // The same request as a shake: the panel opens in the mode and size a shake gives, clamped onto the screen.
    _sink(QStringLiteral("shakeDetected"), engine::ValueList{point.x(), point.y()});
}
