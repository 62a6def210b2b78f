/*
 * Renders named SVG resources into pixmaps tinted to one colour and draws them centred in a
 * rectangle. pixmap() rasterises at size times pixel ratio, recolours by keeping only the shape's
 * coverage, and caches the result by every input. paint() derives the ratio from the painter's
 * device and scale.
 */
#include "library/elements/icons.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

namespace icons {

namespace {

QString cacheKey(const QString &name, qreal size, const QColor &color, qreal dpr)
{
    // All four inputs form the key, with the colour as hex RGBA, so two alphas of one colour are
    // cached separately.
    return QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(color.rgba(), 0, 16).arg(dpr);
}

} // namespace

QPixmap pixmap(const QString &name, qreal size, const QColor &color, qreal devicePixelRatio)
{
    // Each entry is inserted at cost 1, so at most 256 pixmaps are kept and the least recently
    // used are evicted. The cache owns them.
    static QCache<QString, QPixmap> cache(256);
    const QString key = cacheKey(name, size, color, devicePixelRatio);
    if (const QPixmap *cached = cache.object(key))
        return *cached;

    QSvgRenderer renderer(QStringLiteral(":/assets/icons/%1.svg").arg(name));
    // An unknown name returns before anything is cached, so every later call loads it again.
    if (!renderer.isValid())
        return {};
    // Example: 16 points at ratio 2 gives a 32×32 raster.
    const int pixels = qCeil(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the shape's coverage, take the colour asked for.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    auto *result = new QPixmap(QPixmap::fromImage(std::move(image)));
    cache.insert(key, result);
    return *result;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, qreal size, const QColor &color)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Scaled painters (pressed buttons) get a sharper raster too.
    const qreal scale = qMax(qAbs(painter.transform().m11()), 1.0);
    const QPixmap icon = pixmap(name, size, color, dpr * scale);
    const QRectF target(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    // The whole pixmap is squeezed into a size-point square, so a 32-pixel raster fills 16×16
    // logical units.
    painter.drawPixmap(target, icon, QRectF(icon.rect()));
}

} // namespace icons
