#pragma once

#include <QString>

#include <stdexcept>

// An operation's own failure (not a tool's exit code). Its text, which reaches logs and the user's error list,
// is "Exception: " followed by the message.
class OperationError : public std::runtime_error
{
public:
    explicit OperationError(const QString &message)
        : std::runtime_error(QString(QStringLiteral("Exception: ") + message).toStdString()), message(message)
    {
    }

    QString message;
};
