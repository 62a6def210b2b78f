#pragma once

// Shared by the screenshot tests: pictures saved under <build>/artifacts, light and dark appearance, and pixels
// read in points.

#include "library/app/main_app.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QVBoxLayout>

#include <QApplication>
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

// The light palette the pictures are taken in: the application's own with a fixed window colour.
inline QPalette lightPalette()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(236, 236, 236));
    palette.setColor(QPalette::WindowText, Qt::black);
    return palette;
}

// The root screen filling the stand-in host's drawing surface, shown; null when the window never appeared.
inline MainApp *showMainApp(QWidget &surface)
{
    auto *layout = new QVBoxLayout(&surface);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *app = new MainApp(&surface);
    layout->addWidget(app);
    surface.show();
    return QTest::qWaitForWindowExposed(&surface) ? app : nullptr;
}

// Whether `rect` of the picture holds ink of the label colour: dark pixels in light appearance, light in dark.
inline bool hasInk(const QImage &picture, const QRect &rect, bool dark)
{
    const qreal dpr = picture.devicePixelRatio();
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QColor c = picture.pixelColor((QPointF(x, y) * dpr).toPoint());
            if (dark ? c.lightness() > 170 : c.lightness() < 90)
                return true;
        }
    }
    return false;
}

inline QColor pixel(const QImage &image, QPointF point)
{
    return image.pixelColor((point * image.devicePixelRatio()).toPoint());
}

} // namespace pictures
