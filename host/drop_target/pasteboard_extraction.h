#pragma once

#include <QStringList>

class QMimeData;

// Turns what a drop carries into strings for the shelf: paths of existing files, web addresses, or paths of
// temporary files ("temp_file_" + UUID + extension in `tempDir`) holding images, text and other data.
// Each item of the drop gives at most one string, by the first of the rules below that applies.
QStringList extractDroppedItems(const QMimeData &data, const QString &tempDir);

// A new temporary file path in `tempDir` with the given extension.
QString newTempFilePath(const QString &tempDir, const QString &extension);
