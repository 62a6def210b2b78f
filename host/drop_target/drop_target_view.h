#pragma once

#include "host/event_sink.h"

#include <QWidget>


// A transparent view laid over the app library's drop target of the same label while a drag is under way. It
// reports the drag over it and turns a drop into strings for the shelf.
class DropTargetView : public QWidget
{
    Q_OBJECT
public:
    using EventSink = ::EventSink;

    DropTargetView(const QString &label, EventSink sink, QWidget *contentView);

    const QString &label() const { return _label; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // It lies over the content only during a drag; clicks pass on to the content view.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // The drag location in the window, origin at its lower-left corner.
    engine::ValueList locationArguments(QPointF position) const;

    QString _label;
    EventSink _sink;
};
