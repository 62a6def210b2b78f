#pragma once

// Light and dark appearance for pictures: the application palette a desktop in either mode would give.

#include <QApplication>
#include <QPalette>
#include <QTest>

namespace testSupport {

// `light` as it stands, or its dark counterpart.
inline QPalette appearancePalette(const QPalette &light, bool dark)
{
    QPalette palette = light;
    if (dark) {
        palette.setColor(QPalette::Window, QColor(40, 40, 42));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(30, 30, 32));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::Button, QColor(50, 50, 52));
        palette.setColor(QPalette::ButtonText, Qt::white);
    }
    return palette;
}

// The same, applied to the whole application.
inline void applyAppearance(const QPalette &light, bool dark)
{
    QApplication::setPalette(appearancePalette(light, dark));
}

} // namespace testSupport
