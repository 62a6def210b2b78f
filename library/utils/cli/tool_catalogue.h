#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The external tools the operations run. The identifier is what the availability service, the panels and the
// setup flow name a tool by; the executable is what a command line starts with when no path is stored.
struct CliTool {
    QString id;
    QString executable;
    QString settingsKey; // the setting holding the tool's path; empty when it has none
    QString displayName;
    QString formula; // the package to install; empty when the tool comes with another
    // Older names that serve where the executable is missing (ImageMagick 6, p7zip).
    QStringList fallbackExecutables;
};

namespace toolCatalogue {

// Every tool, in the order availability is checked.
const QList<CliTool> &all();
// The tool of an identifier, compared without regard to case; nullptr when there is none.
const CliTool *find(const QString &id);
// The tools whose paths auto-detection looks for, in the order it looks.
const QList<const CliTool *> &detectionOrder();

} // namespace toolCatalogue
