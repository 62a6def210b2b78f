/*
 * Provides login shells that only hold a path: one read from the current user's password database
 * entry, falling back to /bin/sh, and one named by the caller.
 */
#include "host/process/login_shell.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

class FixedLoginShell : public LoginShell
{
public:
    explicit FixedLoginShell(QString path) : _path(std::move(path)) {}
    QString path() const override { return _path; }

private:
    QString _path;
};

// Read once: a directory service behind the password database may be slow, and the shell rarely changes.
QString passwordDatabaseShell()
{
    const passwd *entry = ::getpwuid(::getuid());
    const QString shell = entry && entry->pw_shell ? QString::fromLocal8Bit(entry->pw_shell) : QString();
    const QFileInfo file(shell);
    // The fallback covers a missing entry, an empty shell field, and a path that is not an
    // executable regular file.
    if (shell.isEmpty() || !file.isFile() || !file.isExecutable())
        return QStringLiteral("/bin/sh");
    return shell;
}

} // namespace

std::unique_ptr<LoginShell> passwordDatabaseLoginShell()
{
    return std::make_unique<FixedLoginShell>(passwordDatabaseShell());
}

std::unique_ptr<LoginShell> fixedLoginShell(const QString &path)
{
    return std::make_unique<FixedLoginShell>(path);
}
