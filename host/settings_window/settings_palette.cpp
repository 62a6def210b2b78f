/*
 * Derives the settings window's colours from the application palette at each call, so they follow
 * light and dark appearance. Labels tagged by markSecondary carry a dynamic property. refresh
 * walks a widget tree, colours each tagged label again from the current palette and repaints every
 * widget, so colours once written into label palettes catch up with a change.
 */
#include "host/settings_window/settings_palette.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace settingsPalette {

namespace {
// Dynamic property that marks a label as secondary text; refresh reads it back.
constexpr auto secondaryProperty = "dropnestSecondaryText";
}

bool isDark()
{
    // Dark means the window background's HSL lightness is below one half; a background of (30, 30,
    // 30) gives about 0.12 and counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

QColor tint(Tint tint)
{
    const bool dark = isDark();
    switch (tint) {
    case Tint::blue: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case Tint::green: return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case Tint::red: return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case Tint::orange: return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case Tint::purple: return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case Tint::pink: return dark ? QColor(255, 55, 95) : QColor(255, 45, 85);
    case Tint::grey: return QColor(142, 142, 147);
    case Tint::brown: return QColor::fromRgbF(0.6f, 0.4f, 0.2f);
    }
    // Reached only for a value outside the listed cases, and gives an invalid colour.
    return {};
}

QColor cardBackground()
{
    const QPalette palette = QGuiApplication::palette();
    // Some styles give base and window the same colour; keep the card apart from the background.
    QColor base = palette.color(QPalette::Base);
    if (base == palette.color(QPalette::Window))
        base = isDark() ? base.lighter(125) : base.lighter(104);
    return base;
}

QColor primaryText()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QColor secondaryText()
{
    QColor color = primaryText();
    // Secondary text is the primary text at 60% opacity.
    color.setAlphaF(0.6f);
    return color;
}

void markSecondary(QWidget *label)
{
    label->setProperty(secondaryProperty, true);
    QPalette palette = label->palette();
    // The colour is written once into the label's own palette and does not follow a later palette
    // change by itself, which is why refresh calls this again for each marked widget.
    palette.setColor(QPalette::WindowText, secondaryText());
    label->setPalette(palette);
}

void refresh(QWidget *root)
{
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->property(secondaryProperty).toBool())
            markSecondary(widget);
        widget->update();
    }
}

} // namespace settingsPalette
