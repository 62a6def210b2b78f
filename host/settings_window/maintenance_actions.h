#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The four actions of the "Debug & Maintenance" card, each with its alerts, shown over `window`.
namespace maintenanceActions {

void showLogLocations(QWidget *window);
void clearCache(QWidget *window);
void exportDebugInfo(QWidget *window);
// Asks first; `reset` runs only on "Reset".
void resetSettings(QWidget *window, std::function<void()> reset);

// Removes each path as a whole file or folder; a link is removed, never followed. Paths that do not exist are
// passed over. Returns the paths that exist but could not be removed.
QStringList removeAll(const QStringList &paths);
// Writes `text` to `path` as UTF-8, replacing the file at once; false with the reason in `error`.
bool writeReport(const QString &path, const QString &text, QString *error);

} // namespace maintenanceActions
