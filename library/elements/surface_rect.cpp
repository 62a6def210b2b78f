#include "library/elements/surface_rect.h"

#include "library/utils/app_context.h"

#include <QWidget>

bool isLaidOut(const QWidget *widget)
{
    return widget && widget->isVisible() && !widget->size().isEmpty();
}

QRectF rectInSurface(const QWidget *widget)
{
    const QWidget *surface = appContext::surface();
    const QWidget *origin = (surface && surface->isAncestorOf(widget)) ? surface : widget->window();
    return QRectF(widget->mapTo(origin, QPoint(0, 0)), widget->size());
}
