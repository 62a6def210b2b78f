#pragma once

// Shared by the screenshot tests: pictures saved under <build>/artifacts, light and dark appearance, and pixels
// read in points.

#include "tests/library/shelf/shelf_fixture.h"

#include <QApplication>
#include <QDebug>
#include <QPalette>

namespace pictures {

inline QImage save(QWidget *widget, const QString &name)
{
    const QPixmap picture = widget->grab();
    const QString path = artifactPath(name);
    picture.save(path);
    qInfo().noquote() << "picture:" << path;
    return picture.toImage();
}

// `light` as it is, or turned dark, for the whole application; lets the screens redraw.
inline void setAppearance(const QPalette &light, bool dark)
{
    QPalette palette = light;
    if (dark) {
        palette.setColor(QPalette::Window, QColor(40, 40, 42));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(30, 30, 32));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::Button, QColor(50, 50, 52));
        palette.setColor(QPalette::ButtonText, Qt::white);
    }
    QApplication::setPalette(palette);
    settle(100);
}

inline QColor pixel(const QImage &image, QPointF point)
{
    return image.pixelColor((point * image.devicePixelRatio()).toPoint());
}

} // namespace pictures
