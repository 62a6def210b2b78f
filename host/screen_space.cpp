#include "host/screen_space.h"

#include <QGuiApplication>
#include <QScreen>

namespace screenSpace {
namespace {
qreal primaryHeight()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}
} // namespace

QRectF fromQt(const QRectF &r)
{
    return QRectF(r.x(), primaryHeight() - r.y() - r.height(), r.width(), r.height());
}

QRectF toQt(const QRectF &r)
{
    // The flip is its own inverse.
    return fromQt(r);
}

QPointF pointFromQt(const QPointF &p)
{
    return QPointF(p.x(), primaryHeight() - p.y());
}

} // namespace screenSpace
