#pragma once

#include <QColor>

// Light or dark appearance, read from the desktop's palette.
bool isDarkAppearance();

// The label colour of the current appearance at the given opacity.
QColor labelColor(qreal opacity = 1.0);

// The accent blue of the interface (red 0, green 122, blue 255) at the given opacity.
QColor accentBlue(qreal opacity = 1.0);
// Hairlines and faint fills: black in light appearance, white in dark, at `opacity` (10 % for hairlines).
QColor separatorColor(qreal opacity = 0.1);
// The neutral grey of overlays (142, 142, 147) at the given opacity.
QColor systemGrey(qreal opacity = 1.0);
// Destructive marks, such as the sign over an item a mode cannot take.
QColor systemRed(qreal opacity = 1.0);
