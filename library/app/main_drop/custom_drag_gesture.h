#pragma once

#include <QString>

#include <functional>

// Starts one drag out per press: the first pointer move with a button held (from a mouse) calls the drag-start
// action; later moves of the same press do nothing until the pointer is released or the press is cancelled.
class CustomDragGesture
{
public:
    explicit CustomDragGesture(std::function<void()> onDragStart = {}) : _onDragStart(std::move(onDragStart)) {}

    void setOnDragStart(std::function<void()> onDragStart) { _onDragStart = std::move(onDragStart); }

    // `pointerKind` names the device ("mouse", "touch", "pen"); only a mouse starts a drag.
    void onPointerMove(const QString &pointerKind);
    void onPointerUp();
    void onPointerCancel();

    bool isDragging() const { return _dragging; }

private:
    std::function<void()> _onDragStart;
    bool _dragging = false;
};
