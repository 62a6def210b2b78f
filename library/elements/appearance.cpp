#include "library/elements/appearance.h"

#include <QGuiApplication>
#include <QPalette>

bool isDarkAppearance()
{
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

QColor labelColor(qreal opacity)
{
    QColor color = isDarkAppearance() ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(float(opacity * 0.85));
    return color;
}
