/*
 * Follows each left-button press from the mouse source. The press records the drag pasteboard's
 * change count, motions after a change report a content drag and feed the shake test, and the
 * release ends it. Events reach the app library through the sink, while contentDragStarted and
 * contentDragEnded mirror dragStart and dragConclude.
 */
#include "host/drag_monitor/drag_monitor.h"

#include <chrono>

DragMonitor::DragMonitor(std::unique_ptr<MouseEventSource> source, EventSink sink, Clock clock, QObject *parent)
    : QObject(parent), _source(std::move(source)), _sink(std::move(sink)),
      _clock(clock ? std::move(clock) : Clock(&DragMonitor::steadySeconds))
{
    connect(_source.get(), &MouseEventSource::leftMouseDown, this, &DragMonitor::onLeftMouseDown);
    connect(_source.get(), &MouseEventSource::leftMouseDragged, this, &DragMonitor::onLeftMouseDragged);
    connect(_source.get(), &MouseEventSource::leftMouseUp, this, &DragMonitor::onLeftMouseUp);
}

DragMonitor::~DragMonitor() = default;

double DragMonitor::steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void DragMonitor::onLeftMouseDown()
{
    // Each press starts afresh: a new baseline, an empty sample window and no drag yet.
    _baselineChangeCount = _source->dragPasteboardChangeCount();
    _samples.clear();
    _mouseDown = true;
    _dragStarted = false;
}

void DragMonitor::onLeftMouseDragged()
{
    if (!_mouseDown)
        return;
    // Nothing new on the drag pasteboard since the press: a selection or a window move, not a content drag.
    if (_source->dragPasteboardChangeCount() == _baselineChangeCount)
        return;
    if (!_dragStarted) {
        _sink(QStringLiteral("dragStart"), {});
        _dragStarted = true;
        Q_EMIT contentDragStarted();
    }
    const MouseEventSource::Pointer pointer = _source->pointer();
    const double now = _clock();
    // Holding shift reports a shake on every motion without adding a sample.
    if (pointer.shift) {
        sendShake(pointer.position);
        return;
    }
    if (_samples.addAndTest(pointer.position, now))
        sendShake(pointer.position);
}

void DragMonitor::onLeftMouseUp()
{
    _dragStarted = false;
    // A release with no pasteboard change since the press sends nothing; dragStart can only have
    // been sent after such a change.
    if (_source->dragPasteboardChangeCount() == _baselineChangeCount)
        return;
    _mouseDown = false;
    _samples.clear();
    _sink(QStringLiteral("dragConclude"), {});
    Q_EMIT contentDragEnded();
}

void DragMonitor::sendShake(QPointF position)
{
    const engine::ValueList point{position.x(), position.y()};
    _sink(QStringLiteral("shakeDetected"), point);
}

std::unique_ptr<DragMonitor> installDragMonitor(DragMonitor::EventSink sink)
{
    std::unique_ptr<MouseEventSource> source = createMouseEventSource();
    if (!source)
        return nullptr;
    return std::make_unique<DragMonitor>(std::move(source), std::move(sink));
}
