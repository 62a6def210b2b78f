#pragma once

#include <QString>

// "Launch at Login": an XDG autostart entry, ~/.config/autostart/dropnest.desktop, that starts the installed
// program. The entry on disk is the truth; the stored setting only follows it.
namespace autostartEntry {

QString path();
bool exists();
// The program the entry starts: the running executable (or the AppImage it came from).
QString programPath();
// The entry's text for `program`, its path quoted as the desktop entry format asks.
QString contents(const QString &program);
// Writes or replaces the entry; false with the reason in `error`.
bool write(const QString &program, QString *error);
// Removes the entry; an entry that is already gone is no failure.
bool remove(QString *error);

} // namespace autostartEntry
