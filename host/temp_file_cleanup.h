#pragma once

#include <QString>

// Files the drop targets write for dropped data must outlive the drop, as pinned items, so they are removed only
// at the next start: every entry of the temporary directory whose name begins with "temp_file_". The first
// failure is logged and ends the cleanup; the remaining entries wait for the next start. Returns whether all went.
inline constexpr char tempFilePrefix[] = "temp_file_";

bool cleanupTempFiles(const QString &directory);
bool cleanupTempFiles();
