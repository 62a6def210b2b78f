#pragma once

// Shared by the screenshot tests: pictures saved under <build>/artifacts, light and dark appearance, and pixels
// read in points.

#include "tests/library/shelf/shelf_fixture.h"

#include <QPalette>

namespace pictures {

inline QImage save(QWidget *widget, const QString &name)
{
    return saveArtifact(widget, name);
}

// `light` as it is, or turned dark, for the whole application; lets the screens redraw.
inline void setAppearance(const QPalette &light, bool dark)
{
    testSupport::applyAppearance(light, dark);
    settle(100);
}

inline QColor pixel(const QImage &image, QPointF point)
{
    return image.pixelColor((point * image.devicePixelRatio()).toPoint());
}

} // namespace pictures
