#pragma once

#include "host/settings_window/settings_palette.h"

#include <QString>

class QVBoxLayout;
class QWidget;

// What a setting's row shows besides its control: a symbol tile and the title over its description.
struct SettingsRowContent {
    QString title;
    QString description;
    QString symbol;
    settingsPalette::Tint tint;
};

// Lays out `row`: the tile, the title over the description, and `control` on the right, named and described for
// assistive technology by the title and description. Returns the column of texts, for notes under the description.
QVBoxLayout *layOutSettingsRow(QWidget *row, const SettingsRowContent &info, QWidget *control);
