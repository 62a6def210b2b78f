#include "library/platform/linux/freedesktop_file_revealer.h"

#include <QCoroDBusPendingReply>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <stdexcept>

QCoro::Task<> FreedesktopFileRevealer::reveal(QString path)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw std::runtime_error(QStringLiteral("The file %1 does not exist.").arg(path).toStdString());

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call.setArguments({QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()}, QString()});
        QDBusPendingReply<> reply = bus.asyncCall(call);
        co_await reply;
        if (!reply.isError())
            co_return;
    }
    // No file manager on the bus: at least open the folder that holds the file. The path is one argument of a
    // program run without a shell.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {file.absolutePath()}))
        throw std::runtime_error("xdg-open could not be started");
}
