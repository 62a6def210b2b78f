#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

// The plain-text report "Export Debug Info" writes: the system, the program's version, the current settings and
// which of the download and media tools the search path holds.
namespace debugReport {

// The tools whose presence the report lists, in order.
const QStringList &searchedTools();

// The report for the settings stored now, generated at `generated`, with each searched tool's answer.
QString build(const QDateTime &generated, const QList<std::pair<QString, bool>> &availability);

// Searches the tools, then calls `done` with the report. Nothing is called once `context` is gone.
void collect(QObject *context, std::function<void(const QString &report)> done);

// "dropnest-debug-" + seconds since 1970 with their fraction + ".txt".
QString proposedFileName(const QDateTime &now);

} // namespace debugReport
