#pragma once

#include "library/utils/drop_channel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// Makes an area of the panel a place the system can drop onto: while a drag is under way it tells the host its
// rectangle under a unique label, and forwards the host's events for that label to its owner's callbacks.
// It draws nothing of its own; the child fills it.
class DropTarget : public QWidget, public DragDropListener
{
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QStringList &items)> onDragPerform;
        std::function<void(QPointF point)> onDragEnter;
        std::function<void()> onDragExited;
        std::function<void()> onDragConclude;
        std::function<void(DropOperation operation)> onDragSessionEnded; // optional
    };

    DropTarget(const QString &label, QWidget *child, Callbacks callbacks, QWidget *parent = nullptr);
    ~DropTarget() override;

    QString label() const override { return _label; }
    QWidget *child() const { return _child; }

    void onDragStart() override;
    void shakeDetected(QPointF point) override;
    void onDragEnter(QPointF point) override;
    void onDragExited() override;
    void onDragPerform(const QStringList &paths) override;
    void onDragConclude() override;
    void onDragSessionEnded(DropOperation operation) override;

    // The rectangle sent to the host: top-left origin in the window, y down.
    QRectF rectInWindow() const;
    bool isLaidOut() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> registerWhenLaidOut();
    void registerRect();
    void watchAncestors();
    void scheduleUpdate();

    QString _label;
    // From the start of a drag (or a shake) to its conclusion the host's view follows this element's rectangle:
    // the panel is laid out only when it opens at the shake, and may resize while the drag goes on.
    bool _dragActive = false;
    bool _updateScheduled = false;
    // Counts concluded drags, so that a registration still waiting for layout does not outlive its drag.
    quint64 _concludedDrags = 0;
    QList<QPointer<QWidget>> _watchedAncestors;
    QPointer<QWidget> _child;
    Callbacks _callbacks;
};
