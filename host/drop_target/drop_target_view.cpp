/*
 * A transparent overlay that forwards each stage of a drag to the event sink along with its label,
 * and turns a drop into strings. Enter and move events report the position with a lower-left
 * origin and accept the drag as a copy; a leave event reports only the label. A drop extracts the
 * items into the temporary folder and alerts for refused names or save failures. It sends
 * dragPerform when anything was kept, and sends dragConclude in every case.
 */
#include "host/drop_target/drop_target_view.h"

#include "host/drop_target/pasteboard_extraction.h"
#include "host/native_alerts.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>

DropTargetView::DropTargetView(const QString &label, EventSink sink, QWidget *contentView)
    : QWidget(contentView), _label(label), _sink(std::move(sink))
{
    setObjectName(QStringLiteral("DropTargetView:") + label);
    setAcceptDrops(true);
    // No background is painted, so the content below stays visible through the view.
    setAttribute(Qt::WA_NoSystemBackground);
}

engine::ValueList DropTargetView::locationArguments(QPointF position) const
{
    const QPointF inWindow = mapTo(window(), position);
    // The y axis is flipped against the window's height. For example, y 30 in a 400-high window
    // gives 370.
    return {_label, double(inWindow.x()), double(window()->height() - inWindow.y())};
}

void DropTargetView::dragEnterEvent(QDragEnterEvent *event)
{
    _sink(QStringLiteral("dragEnter"), locationArguments(event->position()));
    // Every drag is accepted as a copy whatever it carries; whether anything is kept is decided
    // only at the drop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropTargetView::dragMoveEvent(QDragMoveEvent *event)
{
    _sink(QStringLiteral("dragUpdated"), locationArguments(event->position()));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropTargetView::dragLeaveEvent(QDragLeaveEvent *)
{
    _sink(QStringLiteral("dragExited"), _label);
}

void DropTargetView::dropEvent(QDropEvent *event)
{
    QStringList refused;
    QString saveError;
    const QString tempDir = QDir::tempPath();
    const QStringList strings = extractDroppedItems(*event->mimeData(), tempDir, &refused, &saveError);
    // Both alerts can appear for the same drop: one for refused names and one for a failed save.
    if (!refused.isEmpty())
        showNativeAlert(window(), QStringLiteral("Cannot Pin File"), refusedNamesMessage(refused),
                        QStringLiteral("critical"), {QStringLiteral("OK")}, [](const QString &) {});
    if (!saveError.isEmpty())
        showNativeAlert(window(), QStringLiteral("Cannot Pin Dropped Data"), unsavedDataMessage(tempDir, saveError),
                        QStringLiteral("critical"), {QStringLiteral("OK")}, [](const QString &) {});
    // When nothing could be kept, the drop is ignored so the source does not see a completed copy,
    // but dragConclude is still sent.
    if (strings.isEmpty()) {
        event->ignore();
    } else {
        // The arguments are [label, [strings…]], with the strings converted into a nested list
        // value.
        const engine::ValueList arguments{_label, QVariant(strings).toList()};
        _sink(QStringLiteral("dragPerform"), arguments);
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    _sink(QStringLiteral("dragConclude"), {});
}

void DropTargetView::mousePressEvent(QMouseEvent *event)
{
    // Ignored mouse events propagate to the parent, which is the content view.
    event->ignore();
}

void DropTargetView::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

void DropTargetView::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
}
