#pragma once

#include <QString>

#include <memory>

// The user's login shell. Its only purpose here is the user's environment (the search path its profile sets);
// command lines themselves always run under /bin/sh, whose quoting the tool runner writes.
class LoginShell
{
public:
    virtual ~LoginShell() = default;
    virtual QString path() const = 0;
};

// The login shell of the password database; /bin/sh when the entry is empty or names no executable file.
std::unique_ptr<LoginShell> passwordDatabaseLoginShell();

// A given shell, for callers that choose it themselves.
std::unique_ptr<LoginShell> fixedLoginShell(const QString &path);
