#pragma once

#include "engine/value.h"

namespace engine {

// A request or event on a method channel: a method name plus one argument value.
struct MethodCall {
    QString method;
    Value arguments;
};

// The one reply a request gets: a value, an error (code, message, optional details), or "not implemented".
class MethodResult
{
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodResult success(const Value &value = {}) { return MethodResult(Kind::Success, value, {}, {}, {}); }
    static MethodResult error(const QString &code, const QString &message, const Value &details = {})
    {
        return MethodResult(Kind::Error, {}, code, message, details);
    }
    static MethodResult notImplemented() { return MethodResult(Kind::NotImplemented, {}, {}, {}, {}); }

    Kind kind() const { return _kind; }
    bool isSuccess() const { return _kind == Kind::Success; }
    bool isError() const { return _kind == Kind::Error; }
    bool isNotImplemented() const { return _kind == Kind::NotImplemented; }

    const Value &value() const { return _value; }
    const QString &errorCode() const { return _code; }
    const QString &errorMessage() const { return _message; }
    const Value &errorDetails() const { return _details; }

private:
    MethodResult(Kind kind, Value value, QString code, QString message, Value details)
        : _kind(kind), _value(std::move(value)), _code(std::move(code)), _message(std::move(message)),
          _details(std::move(details))
    {
    }

    Kind _kind;
    Value _value;
    QString _code;
    QString _message;
    Value _details;
};

} // namespace engine
