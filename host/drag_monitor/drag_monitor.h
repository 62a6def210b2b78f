#pragma once

#include "host/event_sink.h"
#include "host/drag_monitor/mouse_event_source.h"
#include "host/drag_monitor/shake_test.h"

#include <functional>

// Watches drags anywhere on screen and tells the app library "dragStart", "shakeDetected" and "dragConclude".
// A press counts as a content drag once the drag pasteboard has changed since the press.
class DragMonitor : public QObject
{
    Q_OBJECT
public:
    using EventSink = ::EventSink;
    using Clock = std::function<double()>; // seconds

    DragMonitor(std::unique_ptr<MouseEventSource> source, EventSink sink, Clock clock = {},
                QObject *parent = nullptr);
    ~DragMonitor() override;

    bool dragStarted() const { return _dragStarted; }
    MouseEventSource *source() const { return _source.get(); }

    static double steadySeconds();

Q_SIGNALS:
    // Alongside "dragStart" and "dragConclude", for the host's own parts that follow drags.
    void contentDragStarted();
    void contentDragEnded();

private:
    void onLeftMouseDown();
    void onLeftMouseDragged();
    void onLeftMouseUp();
    void sendShake(QPointF position);

    std::unique_ptr<MouseEventSource> _source;
    EventSink _sink;
    Clock _clock;

    bool _dragStarted = false;
    quint64 _baselineChangeCount = 0;
    bool _mouseDown = false;
    ShakeSamples _samples;
};

// Installs the monitor for the program's display; null when this display cannot be watched.
std::unique_ptr<DragMonitor> installDragMonitor(DragMonitor::EventSink sink);
