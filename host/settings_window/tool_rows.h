#pragma once

#include "host/settings_window/settings_palette.h"

#include <QList>
#include <QString>
#include <QStringList>

// The tools whose paths the settings window sets, in their groups and in the order shown.
struct ToolRowSpec {
    QString toolName;
    QString description;
    QString symbol;
    settingsPalette::Tint tint;
    QString key;
    // The name in the Browse panel's title.
    QString browseName;
    // What Find searches for: the tool's name, then the older names that serve where it is missing.
    QStringList findNames;
};

struct ToolGroupSpec {
    QString title;
    QString symbol;
    settingsPalette::Tint tint;
    QList<ToolRowSpec> rows;
};

const QList<ToolGroupSpec> &toolGroups();
