#pragma once

#include <QString>

#include <memory>

// The shell that command lines run under, as the user's login shell, so that bare tool names resolve on the same
// search path as in the user's terminal.
class LoginShell
{
public:
    virtual ~LoginShell() = default;
    virtual QString path() const = 0;
};

// The login shell of the password database; /bin/sh when the entry is empty or names no executable file.
std::unique_ptr<LoginShell> passwordDatabaseLoginShell();
