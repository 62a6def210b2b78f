#include "library/platform/linux/freedesktop_file_revealer.h"

#include <QCoroDBusPendingReply>
#include <QCoroProcess>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {
// An opener still running after this long has found a program that shows the folder.
constexpr int stillOpeningMs = 5000;
} // namespace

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
    std::unique_ptr<QProcess> opener = std::make_unique<QProcess>();
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({file.absolutePath()});
    opener->start();
    // Starting is a fork and an exec: it is known at once whether the program is there.
    if (!opener->waitForStarted()) {
        throw std::runtime_error(
            QString(QStringLiteral("xdg-open could not be started: ") + opener->errorString()).toStdString());
    }
    if (!co_await qCoro(*opener).waitForFinished(stillOpeningMs)) {
        // It waits for the file manager it started: it stays until it ends and then cleans up after itself.
        QProcess *running = opener.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        co_return;
    }
    if (opener->exitStatus() != QProcess::NormalExit || opener->exitCode() != 0) {
        const QString error = QString::fromLocal8Bit(opener->readAllStandardError()).trimmed();
        throw std::runtime_error((error.isEmpty() ? QStringLiteral("xdg-open ended with exit code %1")
                                                        .arg(opener->exitCode())
                                                  : error)
                                     .toStdString());
    }
}
