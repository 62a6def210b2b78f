#pragma once

#include <QColor>

// Light or dark appearance, read from the desktop's palette.
bool isDarkAppearance();

// The label colour of the current appearance at the given opacity.
QColor labelColor(qreal opacity = 1.0);
