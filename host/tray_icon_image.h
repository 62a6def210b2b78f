#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The status item's image: a monochrome glyph drawn in the panel text colour, like a menu-bar template image.
namespace trayIconImage {

inline constexpr int pointSize = 18;

// `source` reduced to its shape (alpha) and drawn at 18 points, plus larger renderings for bigger trays.
QIcon templateIcon(const QImage &source);

struct Loaded {
    QIcon icon;
    QString logLine; // which source served, for the settings log
};
// The bundled image, else the icon theme's "dropnest", else a generic application icon, else two letters.
Loaded load();

} // namespace trayIconImage
