/*
 * Keeps the host's record of this element's drop rectangle in step with the widget while a drag is
 * under way. A drag start or a shake turns tracking on and registers the rectangle, waiting for
 * layout when needed. From then on, moves, resizes, shows and re-parenting of the widget or of any
 * ancestor up to its window schedule one re-registration per event-loop turn. Concluding a drag
 * turns tracking off, cancels any waiting registration through a counter, and removes the
 * rectangle shortly after.
 */
#include "library/elements/drop_target.h"

#include "library/utils/async.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

DropTarget::DropTarget(const QString &label, QWidget *child, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _label(label), _child(child), _callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("DropTarget:") + label);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    // Joins the channel's listeners; the destructor removes it again.
    dropChannel().listeners.append(this);
    // Ancestors are watched because moving or resizing the panel shifts this rectangle within the
    // window, while this widget's own position relative to its parent stays the same and sends no
    // Move event.
    watchAncestors();
}

DropTarget::~DropTarget()
{
    // The label's rectangle is withdrawn from the host when the element goes away; the request
    // runs on its own and is not awaited.
    runDetached(dropChannel().removeDropTarget(_label), QStringLiteral("removeDropTarget"));
    dropChannel().removeListener(this);
}

bool DropTarget::isLaidOut() const
{
    // Laid out even while the panel itself is hidden, once it has been through a layout (a widget that was never
    // shown still waits for its first resize): the rectangle is where the drop will land once the panel shows.
    return isVisibleTo(window()) && !testAttribute(Qt::WA_PendingResizeEvent) && width() > 0 && height() > 0;
}

QRectF DropTarget::rectInWindow() const
{
    // mapTo adds up the offsets of every parent up to the window, so a target at (10,20) in a
    // panel at (100,50) yields (110,70).
    const QPoint topLeft = mapTo(window(), QPoint(0, 0));
    return QRectF(topLeft, size());
}

void DropTarget::registerRect()
{
    runDetached(dropChannel().setDropTarget(rectInWindow(), _label), QStringLiteral("setDropTarget"));
}

void DropTarget::watchAncestors()
{
    // Filters from the previous chain are taken off first, so re-parenting never leaves a filter
    // on a former ancestor or installs one twice; a QPointer that has become null skips an
    // ancestor already destroyed.
    for (const QPointer<QWidget> &ancestor : std::as_const(_watchedAncestors)) {
        if (ancestor)
            ancestor->removeEventFilter(this);
    }
    _watchedAncestors.clear();
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        _watchedAncestors.append(ancestor);
        // The walk ends at the window, because moving the window moves nothing within it.
        if (ancestor->isWindow())
            break;
    }
}

void DropTarget::scheduleUpdate()
{
    // Outside a drag nothing is sent; layout changes made then are picked up by the next drag
    // start.
    if (!_dragActive || _updateScheduled)
        return;
    // One update for a burst of layout changes.
    _updateScheduled = true;
    // A zero timer fires once the pending events are processed, so several moves and resizes from
    // one layout pass give a single registration with the final geometry.
    QTimer::singleShot(0, this, [this] {
        _updateScheduled = false;
        // Checked again because the drag may have concluded, or the widget been hidden, before the
        // timer fired.
        if (_dragActive && isLaidOut())
            registerRect();
    });
}

bool DropTarget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        scheduleUpdate();
        break;
    case QEvent::ParentChange:
        // A new parent means a new ancestor chain to watch, and usually a new place in the window.
        watchAncestors();
        scheduleUpdate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool DropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // The window's own position on screen does not move the rectangle within it.
        if (!(event->type() == QEvent::Move && watched == window()))
            scheduleUpdate();
    } else if (event->type() == QEvent::ParentChange) {
        // An ancestor moved under another parent changes the chain above this widget, so the
        // filters are laid again.
        watchAncestors();
    }
    // The base result lets the watched ancestors still receive their own events.
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> DropTarget::registerWhenLaidOut()
{
    QPointer<DropTarget> self(this);
    // Snapshot of the drag count: if the drag concludes while this waits, the count differs and
    // nothing is registered.
    const quint64 drag = _concludedDrags;
    QElapsedTimer started;
    started.start();
    // Polls every 100 ms for up to one second; the QPointer ends the wait if the widget is
    // destroyed while the coroutine is suspended.
    while (self && !self->isLaidOut()) {
        if (started.elapsed() >= 1000)
            co_return;
        co_await delay(100ms);
    }
    // The elapsed check also drops a registration whose last delay overran the limit, for example
    // one laid out at 1050 ms.
    if (self && started.elapsed() < 1000 && self->_concludedDrags == drag)
        self->registerRect();
}

void DropTarget::onDragStart()
{
    _dragActive = true;
    // Registration may have to wait for layout, so it runs in the background under a name that
    // includes the label.
    runDetached(registerWhenLaidOut(), QStringLiteral("Registering drop target ") + _label);
}

void DropTarget::shakeDetected(QPointF)
{
    // A shake also starts tracking, but registers only if already laid out; once layout arrives,
    // scheduleUpdate registers it.
    _dragActive = true;
    if (isLaidOut())
        registerRect();
}

void DropTarget::onDragEnter(QPointF point)
{
    // No haptic feedback on this platform.
    if (_callbacks.onDragEnter)
        _callbacks.onDragEnter(point);
}

void DropTarget::onDragExited()
{
    if (_callbacks.onDragExited)
        _callbacks.onDragExited();
}

void DropTarget::onDragPerform(const QStringList &paths)
{
    if (_callbacks.onDragPerform)
        _callbacks.onDragPerform(paths);
}

void DropTarget::onDragConclude()
{
    _dragActive = false;
    // Makes any registerWhenLaidOut still waiting for this drag give up.
    ++_concludedDrags;
    const QString label = _label;
    // The lambda copies the label and has no context object, so the removal still runs if this
    // element is destroyed within the 200 ms.
    QTimer::singleShot(200, [label] {
        runDetached(dropChannel().removeDropTarget(label), QStringLiteral("removeDropTarget"));
    });
    if (_callbacks.onDragConclude)
        _callbacks.onDragConclude();
}

void DropTarget::onDragSessionEnded(DropOperation operation)
{
    if (_callbacks.onDragSessionEnded)
        _callbacks.onDragSessionEnded(operation);
}
