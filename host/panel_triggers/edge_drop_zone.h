#pragma once

#include "host/event_sink.h"
#include "host/panel_triggers/edge_strip.h"
#include "host/panel_triggers/trigger_settings.h"

class DragMonitor;

// A drop zone along one edge of the screen under the pointer: while a drag is under way, a strip there catches it,
// and the panel opens beside it as a shake would open it. The drop then goes wherever the user puts it.
class EdgeDropZone : public QObject
{
    Q_OBJECT
public:
    // `ownDrag` tells whether a drag under way comes out of the panel itself, which the zone leaves alone: the
    // user carries it to another program, perhaps one at that very edge.
    EdgeDropZone(std::unique_ptr<EdgeStrip> strip, DragMonitor &monitor, EventSink sink, std::function<bool()> ownDrag,
                 QObject *parent = nullptr);
    ~EdgeDropZone() override;

    void setSide(triggerSettings::EdgeSide side);
    triggerSettings::EdgeSide side() const { return _side; }
    EdgeStrip *strip() const { return _strip.get(); }

    // How wide the strip is, in points.
    static constexpr int thickness = 4;

private:
    void onDragStarted();
    void onDragEntered(QPoint position);

    std::unique_ptr<EdgeStrip> _strip;
    EventSink _sink;
    std::function<bool()> _ownDrag;
    triggerSettings::EdgeSide _side = triggerSettings::EdgeSide::off;
};
