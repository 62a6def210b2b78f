#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The interface's icons: SVGs of one open icon set shipped as resources (assets/icons), drawn with Qt SVG at the
// device's pixel ratio so they stay crisp at any scale, and tinted to the colour asked for.
namespace icons {

inline constexpr auto clearAll = "trash-2";
inline constexpr auto hide = "eye-off";
inline constexpr auto settings = "settings";
inline constexpr auto actions = "ellipsis";
inline constexpr auto share = "share";
inline constexpr auto grid = "layout-grid";
inline constexpr auto list = "list";
inline constexpr auto link = "link";
inline constexpr auto pin = "pin";
inline constexpr auto minify = "shrink";
inline constexpr auto archive = "archive";
inline constexpr auto misc = "wrench";
inline constexpr auto check = "check";
inline constexpr auto mixed = "minus";
inline constexpr auto incompatible = "eye-off";
inline constexpr auto reveal = "folder-open";
inline constexpr auto install = "circle-arrow-down";
inline constexpr auto close = "x";

// The icon `name` as a pixmap of `size` points at `devicePixelRatio`, tinted with `color`. Cached; an unknown
// name gives a null pixmap.
QPixmap pixmap(const QString &name, qreal size, const QColor &color, qreal devicePixelRatio);

// Draws the icon centred in `rect` at `size` points, at the painter's device pixel ratio.
void paint(QPainter &painter, const QRectF &rect, const QString &name, qreal size, const QColor &color);

} // namespace icons
