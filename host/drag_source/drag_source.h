#pragma once

#include "host/event_sink.h"

#include <QPointer>
#include <QWidget>


class FileIconCache;
class QDrag;
class RequestRouter;

// Starts system drags of pinned files out of the panel ("performDragSession") and reports how each ended
// ("draggingSessionEnded": 1 copy, 16 move, 0 none). It lies, zero-sized, below the app library's content.
class DragSource : public QWidget
{
    Q_OBJECT
public:
    using EventSink = ::EventSink;

    DragSource(EventSink sink, FileIconCache &icons, QWidget *contentView);

    void registerRequests(RequestRouter &router);

    // Starts the drag on a later turn of the event loop, if a mouse button is down to drag with.
    void performDragSession(const QStringList &paths);
    bool isDragging() const { return !_currentDrag.isNull(); }

    static qint64 operationBits(Qt::DropAction action);
    // What the pointer carries: the files' previews or icons as a fanned stack.
    static QPixmap dragImage(FileIconCache &icons, const QStringList &paths);

private:
    void runDrag(const QStringList &paths);

    EventSink _sink;
    FileIconCache &_icons;
    QPointer<QDrag> _currentDrag;
};
