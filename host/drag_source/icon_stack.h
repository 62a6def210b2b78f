#pragma once

#include <QList>
#include <QPixmap>

// The drag image of several files: the first icon upright on top, the next six behind it turned alternately
// (0, +10, -20, +30, -40, +50 degrees) and fading, the rest not drawn. Each icon fills a 50 x 50 frame centred
// on the pointer, which is the pixmap's centre.
QPixmap fannedIconStack(const QList<QPixmap> &icons);

inline constexpr int iconStackFrame = 50;
