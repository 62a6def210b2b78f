#pragma once

#include <QPixmap>

// The program's own icon (assets/images/app_icon.svg) as a pixmap of `size` points at `devicePixelRatio`.
QPixmap appIconPixmap(qreal size, qreal devicePixelRatio);
