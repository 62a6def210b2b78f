/*
 * Works out the program's log and cache folders from the XDG and Qt standard locations, and writes
 * paths with the home folder as "~" for display.
 */
#include "host/settings_window/maintenance_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace maintenancePaths {

namespace {

// XDG_STATE_HOME when set to an absolute path, otherwise "~/.local/state".
QString stateHome()
{
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory specification ignores a relative path.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::home().filePath(QStringLiteral(".local/state"));
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Dropnest");
}

} // namespace

QString withTilde(const QString &path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // Matching home plus "/" keeps a sibling such as "/home/u2/x" from becoming "~2/x" when home
    // is "/home/u".
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString logsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs");
}

QStringList logLocations()
{
    return {withTilde(stateHome() + QStringLiteral("/Dropnest")), withTilde(dataFolder()), withTilde(logsFolder())};
}

QStringList cacheLocations()
{
    // Absolute paths, as removeAll needs them; the last is "dropnest_temp" in the system temporary
    // folder.
    return {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Dropnest"),
            dataFolder() + QStringLiteral("/cache"), QDir::temp().filePath(QStringLiteral("dropnest_temp"))};
}

} // namespace maintenancePaths
