/*
 * Reads the appearance from the application palette: it is dark when the window colour's lightness
 * is below 0.5. Label, separator and red colours pick their light or dark value from that test.
 */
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
    // Label alpha is 85 % of the opacity asked for; 0.7 gives 0.595.
    color.setAlphaF(float(opacity * 0.85));
    return color;
}

namespace {
QColor withOpacity(QColor color, qreal opacity)
{
    // Scales the colour's existing alpha rather than replacing it.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
} // namespace

QColor accentBlue(qreal opacity)
{
    return withOpacity(QColor(0, 122, 255), opacity);
}

QColor separatorColor(qreal opacity)
{
    QColor color = isDarkAppearance() ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(float(opacity));
    return color;
}

QColor systemGrey(qreal opacity)
{
    return withOpacity(QColor(142, 142, 147), opacity);
}

QColor systemRed(qreal opacity)
{
    return withOpacity(isDarkAppearance() ? QColor(255, 69, 58) : QColor(255, 59, 48), opacity);
}
