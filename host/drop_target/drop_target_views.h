#pragma once

#include "host/drop_target/drop_target_view.h"

#include <QList>
#include <QPointer>

class RequestRouter;

// The drop target views laid over the app library's content, in creation order, and the requests that place and
// remove them: "setDropTarget" and "removeDropTarget".
class DropTargetViews
{
public:
    DropTargetViews(QWidget *contentView, DropTargetView::EventSink sink);
    ~DropTargetViews();

    void registerRequests(RequestRouter &router);

    // [left, top, width, height, label] with a top-left origin in the window; requests of another shape change
    // nothing.
    void setDropTarget(const engine::Value &arguments);
    // [label, ...]
    void removeDropTarget(const engine::Value &arguments);

    QList<DropTargetView *> dropTargets() const;

private:
    QPointer<QWidget> _contentView;
    DropTargetView::EventSink _sink;
    QList<QPointer<DropTargetView>> _dropTargets;
};
