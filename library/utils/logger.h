#pragma once

#include <QCoroTask>
#include <QString>

#include <source_location>

enum class LogLevel { info, warning, error };

// The app library's one logger: every call is echoed to the console at once and written to this run's log file
// in batches, 100 ms after the last of a burst.
class Logger
{
public:
    // Never fails. `caller` names the calling function in the file line.
    void log(const QString &message, LogLevel level = LogLevel::info,
             std::source_location caller = std::source_location::current());

    // Opens the logs folder in the file manager; does nothing before start-up has finished.
    QCoro::Task<> openLogsFolder();

    // IMPLEMENTATION: the logger helper owns everything below this line and logger.cpp.
};

Logger &logger();
