#include "host/process/login_shell.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

class PasswordDatabaseLoginShell : public LoginShell
{
public:
    PasswordDatabaseLoginShell() : _path(lookUp()) {}
    QString path() const override { return _path; }

private:
    // Read once: a directory service behind the password database may be slow, and the shell rarely changes.
    static QString lookUp()
    {
        const passwd *entry = ::getpwuid(::getuid());
        const QString shell = entry && entry->pw_shell ? QString::fromLocal8Bit(entry->pw_shell) : QString();
        const QFileInfo file(shell);
        if (shell.isEmpty() || !file.isFile() || !file.isExecutable())
            return QStringLiteral("/bin/sh");
        return shell;
    }

    QString _path;
};

} // namespace

std::unique_ptr<LoginShell> passwordDatabaseLoginShell()
{
    return std::make_unique<PasswordDatabaseLoginShell>();
}
