#pragma once

#include <QString>

#include <source_location>

namespace cliTrace {

// What a "Stack trace: " log line shows: the function, file and line that asked for it.
inline QString here(const std::source_location &caller = std::source_location::current())
{
    return QStringLiteral("at %1 (%2:%3)")
        .arg(QString::fromUtf8(caller.function_name()), QString::fromUtf8(caller.file_name()))
        .arg(caller.line());
}

} // namespace cliTrace
