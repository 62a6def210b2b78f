#pragma once

#include <QStringList>

class QMimeData;

// Turns what a drop carries into strings for the shelf: paths of existing files, web addresses, or paths of
// temporary files ("temp_file_" + UUID + extension in `tempDir`) holding images, text and other data.
// Each item of the drop gives at most one string, by the first of the rules below that applies.
// A file whose path is not valid UTF-8 (Linux allows any bytes) cannot travel as a string without becoming another
// path: it gives no string, and its name, as well as it can be shown, is added to `refused` when that is given.
// Data that cannot be written to `tempDir` give no string either; the reason is put in `saveError` when given.
QStringList extractDroppedItems(const QMimeData &data, const QString &tempDir, QStringList *refused = nullptr,
                                QString *saveError = nullptr);

// What the user is told about dropped data that could not be saved.
QString unsavedDataMessage(const QString &tempDir, const QString &error);

// What the user is told about files that were left out because of their names.
QString refusedNamesMessage(const QStringList &names);

// A new temporary file path in `tempDir` with the given extension.
QString newTempFilePath(const QString &tempDir, const QString &extension);
