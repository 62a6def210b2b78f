#pragma once

#include <QColor>

class QWidget;

// The settings window's colours in light and dark appearance: the desktop's palette for surfaces and text, and
// the named tints of its icons.
namespace settingsPalette {

enum class Tint { blue, green, red, orange, purple, pink, grey, brown };

bool isDark();
QColor tint(Tint tint);
// Card surfaces: the palette's base colour, a step off the window's background.
QColor cardBackground();
QColor primaryText();
QColor secondaryText();

// Labels drawn in the secondary text colour; they follow a change of appearance through `refresh`.
void markSecondary(QWidget *label);
// Re-applies the appearance to every marked widget below `root`.
void refresh(QWidget *root);

} // namespace settingsPalette
