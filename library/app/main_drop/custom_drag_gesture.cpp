#include "library/app/main_drop/custom_drag_gesture.h"

#include "library/utils/logger.h"

void CustomDragGesture::onPointerMove(const QString &pointerKind)
{
    if (_dragging)
        return;
    logger().log(QStringLiteral("onPointerMove: ") + pointerKind);
    if (pointerKind != u"mouse")
        return;
    _dragging = true;
    logger().log(QStringLiteral("Mouse drag started"));
    if (_onDragStart)
        _onDragStart();
}

void CustomDragGesture::onPointerUp()
{
    logger().log(QStringLiteral("onPointerUp"));
    _dragging = false;
}

void CustomDragGesture::onPointerCancel()
{
    logger().log(QStringLiteral("onPointerCancel"));
    _dragging = false;
}
