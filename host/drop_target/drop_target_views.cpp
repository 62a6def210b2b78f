/*
 * Keeps the drop target views over the content view, one per label. setDropTarget checks the
 * request and maps the window rectangle into the content view. It then either moves the existing
 * view with that label or creates, raises and shows a new one. removeDropTarget hides the view
 * with the label and schedules it for deletion. Views are held through QPointer, and entries that
 * have become null are pruned or skipped.
 */
#include "host/drop_target/drop_target_views.h"

#include "host/request_router.h"

#include <algorithm>

using engine::Value;
using engine::ValueList;

DropTargetViews::DropTargetViews(QWidget *contentView, DropTargetView::EventSink sink)
    : _contentView(contentView), _sink(std::move(sink))
{
}

DropTargetViews::~DropTargetViews() = default;

void DropTargetViews::registerRequests(RequestRouter &router)
{
    // Both requests are answered with success even when the arguments were malformed and nothing
    // changed.
    router.on(QStringLiteral("setDropTarget"), [this](const Value &arguments, const RequestRouter::Reply &reply) {
        setDropTarget(arguments);
        reply(engine::MethodResult::success());
    });
    router.on(QStringLiteral("removeDropTarget"), [this](const Value &arguments, const RequestRouter::Reply &reply) {
        removeDropTarget(arguments);
        reply(engine::MethodResult::success());
    });
}

QList<DropTargetView *> DropTargetViews::dropTargets() const
{
    QList<DropTargetView *> views;
    // A view deleted elsewhere leaves a null QPointer, which is skipped here.
    for (const QPointer<DropTargetView> &view : _dropTargets) {
        if (view)
            views.append(view);
    }
    return views;
}

void DropTargetViews::setDropTarget(const Value &arguments)
{
    const ValueList entries = arguments.toList();
    // The request needs five entries: four coordinates and a string label. A destroyed content
    // view also ends the request without any change.
    if (!engine::isList(arguments) || entries.size() != 5 ||
        !std::all_of(entries.begin(), entries.begin() + 4, engine::isCoordinate) || !engine::isString(entries[4]) ||
        !_contentView)
        return;
    QWidget *window = _contentView->window();
    const QRectF inWindow(entries[0].toDouble(), entries[1].toDouble(), entries[2].toDouble(), entries[3].toDouble());
    // Only the origin is mapped from the window into the content view; both the origin and the
    // size are rounded to whole pixels. For example, [10.4, 20.6, 100.5, 50] gives a 101 x 50
    // rectangle at window point (10, 21).
    const QRect geometry(_contentView->mapFrom(window, inWindow.topLeft().toPoint()), inWindow.size().toSize());

    const QString label = entries[4].toString();
    // Null entries are pruned first, so the loop below can dereference every view.
    _dropTargets.removeIf([](const QPointer<DropTargetView> &view) { return view.isNull(); });
    for (const QPointer<DropTargetView> &view : _dropTargets) {
        // Reusing the view for an existing label keeps labels unique in the list.
        if (view->label() == label) {
            view->setGeometry(geometry);
            return;
        }
    }
    // The content view is the new view's parent and owner. Raising it puts the view above its
    // siblings so that drags reach it.
    auto *view = new DropTargetView(label, _sink, _contentView);
    view->setGeometry(geometry);
    view->raise();
    view->show();
    _dropTargets.append(view);
}

void DropTargetViews::removeDropTarget(const Value &arguments)
{
    const ValueList entries = arguments.toList();
    if (!engine::isList(arguments) || entries.isEmpty() || !engine::isString(entries[0]))
        return;
    const QString label = entries[0].toString();
    const auto first = std::find_if(_dropTargets.begin(), _dropTargets.end(), [&](const QPointer<DropTargetView> &view) {
        return view && view->label() == label;
    });
    if (first == _dropTargets.end())
        return;
    // Deleted later: the request may arrive while the view is still inside one of its own drag callbacks.
    (*first)->hide();
    (*first)->deleteLater();
    // Removes every entry with the label, along with any null entries left by deleted views.
    _dropTargets.removeIf([&](const QPointer<DropTargetView> &view) { return !view || view->label() == label; });
}
