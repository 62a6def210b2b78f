#pragma once

#include "library/utils/logger.h"

#include <QDateTime>
#include <QString>

// The text of the log files.
namespace logformat {

// "INFO   ", "WARNING", "ERROR  ".
QString levelName(LogLevel level);

// The function name in a compiler's signature text ("void MainDropApp::onItemsChanged() const" gives
// "MainDropApp::onItemsChanged"); "unknown" when there is none to find.
QString callerName(const char *functionSignature);

// "2024-03-05 09:07:02": local time, the year as is, the rest two digits.
QString dateTime(const QDateTime &time);

// One line of a log call, ending in a newline; the message is kept as it is, newlines included.
QString line(const QDateTime &time, LogLevel level, const QString &caller, const QString &message);

// Written once, when a log file is created.
QString header(const QString &appName, const QString &appVersion, const QString &device, const QDateTime &started);

// The line the logger writes about its own failures, stamped with ISO 8601 local time to the millisecond.
QString failureLine(const QDateTime &time, const QString &what, const QString &error);

} // namespace logformat
