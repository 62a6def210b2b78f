#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Tells whether the pointer is over a widget by geometry rather than by enter and leave events. The native
// counterparts the host lays over a control (an invisible pop-up button) take the enter and leave events away from
// it, yet the control must stay "hovered" while the pointer is over its area. While a pop-up menu is open the
// state is frozen, as the system menu holds the pointer then.
class HoverWatch : public QObject
{
    Q_OBJECT
public:
    HoverWatch(QWidget *widget, std::function<void(bool hovered)> onChange);
    ~HoverWatch() override;

    bool isHovered() const { return _hovered; }

    // Re-evaluates against a pointer position over `window` (none: the pointer is outside every window).
    void evaluate(const QWidget *window, QPointF globalPos);
    void setHovered(bool hovered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _widget;
    std::function<void(bool)> _onChange;
    bool _hovered = false;
};
