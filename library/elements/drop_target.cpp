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
    dropChannel().listeners.append(this);
}

DropTarget::~DropTarget()
{
    runDetached(dropChannel().removeDropTarget(_label), QStringLiteral("removeDropTarget"));
    dropChannel().removeListener(this);
}

bool DropTarget::isLaidOut() const
{
    return isVisible() && width() > 0 && height() > 0;
}

QRectF DropTarget::rectInWindow() const
{
    const QPoint topLeft = mapTo(window(), QPoint(0, 0));
    return QRectF(topLeft, size());
}

void DropTarget::registerRect()
{
    runDetached(dropChannel().setDropTarget(rectInWindow(), _label), QStringLiteral("setDropTarget"));
}

QCoro::Task<> DropTarget::registerWhenLaidOut()
{
    QPointer<DropTarget> self(this);
    QElapsedTimer started;
    started.start();
    while (self && !self->isLaidOut()) {
        if (started.elapsed() >= 1000)
            co_return;
        co_await delay(100ms);
    }
    if (self && started.elapsed() < 1000)
        self->registerRect();
}

void DropTarget::onDragStart()
{
    runDetached(registerWhenLaidOut(), QStringLiteral("Registering drop target ") + _label);
}

void DropTarget::shakeDetected(QPointF)
{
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
    const QString label = _label;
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
