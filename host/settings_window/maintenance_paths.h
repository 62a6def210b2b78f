#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its logs and caches on this desktop (XDG folders).
namespace maintenancePaths {

// The log locations as the user is shown them, home written as "~": the state and data folders of the program,
// and the app library's own log folder.
QStringList logLocations();
// The folder "Open Logs Folder" opens: where the app library writes its logs.
QString logsFolder();
// The cache locations, absolute: the program's cache folder, the cache in its data folder, and its temporary
// folder.
QStringList cacheLocations();

// `path` with a leading home folder written as "~".
QString withTilde(const QString &path);

} // namespace maintenancePaths
