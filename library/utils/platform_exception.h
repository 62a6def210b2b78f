#pragma once

#include "engine/value.h"

#include <stdexcept>

// A host's error reply to a channel request, raised to the caller.
class PlatformException : public std::runtime_error
{
public:
    PlatformException(const QString &code, const QString &message, const engine::Value &details = {})
        : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
          code(code), message(message), details(details)
    {
    }

    QString code;
    QString message;
    engine::Value details;
};

// The host has no handler for a request.
class MissingPluginException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The text of any failure caught as std::exception, for log lines and messages.
inline QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}
