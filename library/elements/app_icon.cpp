/*
 * Renders the bundled SVG into a transparent square of ceil(size × ratio) pixels and tags it with
 * the ratio, so it paints at `size` points; for example, 32 at 2.0 gives 64 × 64 pixels.
 */
#include "library/elements/app_icon.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

QPixmap appIconPixmap(qreal size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(QStringLiteral(":/assets/images/app_icon.svg"));
    const int pixels = qCeil(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(std::move(image));
}
