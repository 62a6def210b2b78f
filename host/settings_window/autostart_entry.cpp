#include "host/settings_window/autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace autostartEntry {

namespace {

// An Exec argument: quoted where it holds a reserved character, with the quoting's own escapes, then the
// escapes of a desktop entry's string values.
QString execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted = argument;
    const bool needsQuotes = std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    if (needsQuotes) {
        quoted.clear();
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

} // namespace

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/dropnest.desktop");
}

bool exists()
{
    return QFileInfo(path()).isFile();
}

QString programPath()
{
    // Inside an AppImage the executable lives in a mount that is gone after logout; the image itself stays.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty() && QFileInfo(appImage).isFile())
        return appImage;
    return QCoreApplication::applicationFilePath();
}

QString contents(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Dropnest\n"
                          "Comment=Temporary drop shelf for files, links and text\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

bool write(const QString &program, QString *error)
{
    // A line break would end the Exec line early and start a line of its own in the entry.
    if (program.isEmpty() || std::any_of(program.begin(), program.end(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        *error = QStringLiteral("The program's path cannot be written into a desktop entry: ") + program;
        return false;
    }
    const QString target = path();
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        *error = QStringLiteral("Cannot create the folder ") + QFileInfo(target).absolutePath();
        return false;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents(program).toUtf8()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool remove(QString *error)
{
    QFile file(path());
    if (!file.exists() && !QFileInfo(path()).isSymLink())
        return true;
    if (!file.remove()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace autostartEntry
