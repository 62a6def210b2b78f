/*
 * Checks the freedesktop file revealer against a session bus started by the test and a fake
 * xdg-open put first on the PATH. The first case registers a fake FileManager1 service and expects
 * the file's URL to reach ShowItems, with nothing opened. The second runs after that service is
 * unregistered and expects the containing folder to go to xdg-open. The third expects a missing
 * file to raise an error. The cases rely on running in this order and share the opened marker
 * file.
 */
#include "library/platform/linux/freedesktop_file_revealer.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Stands in for the desktop's file manager on a private session bus: records what it was asked to show.
class FakeFileManagerForTests : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public Q_SLOTS:
    // Exported as a method of the interface named above. Every URI received is appended; the
    // startup id is ignored.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown += uris;
    }
};

namespace {
// The text of the error a reveal raises, empty when it succeeds.
QCoro::Task<QString> errorOf(QString path)
{
    try {
        FreedesktopFileRevealer revealer;
        co_await revealer.reveal(path);
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}
} // namespace

class TestFileRevealer : public QObject
{
    Q_OBJECT

private:
    QProcess _bus;
    QTemporaryDir _dir;
    FakeFileManagerForTests _fileManager;

    // Opening for writing creates an empty file; the full path is returned.
    QString makeFile(const QString &name)
    {
        QFile file(_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        return file.fileName();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A session bus of the test's own, before anything connects to one.
        _bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY(_bus.waitForStarted());
        // dbus-daemon prints its address on its first output line; up to five seconds are allowed
        // for it.
        QVERIFY(_bus.waitForReadyRead(5000));
        const QByteArray address = _bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // A stand-in for xdg-open that notes what it was asked to open.
        QFile opener(_dir.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // The script writes its first argument, with no newline, to a file named opened beside
        // itself, so the test can compare exactly what was opened.
        opener.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // With the temporary folder first on PATH, this script is the xdg-open that gets found.
        qputenv("PATH", _dir.path().toUtf8() + ":" + qgetenv("PATH"));
    }

    void cleanupTestCase()
    {
        _bus.kill();
        _bus.waitForFinished();
    }

    void asksTheFileManagerToShowTheFile()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &_fileManager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        const QString path = makeFile(QStringLiteral("report 2024.pdf"));

        FreedesktopFileRevealer revealer;
        QCoro::waitFor(revealer.reveal(path));
        QTRY_COMPARE(_fileManager.shown, QStringList{QUrl::fromLocalFile(path).toString()});
        // No opened marker means the xdg-open path did not run.
        QVERIFY(!QFile::exists(_dir.filePath(QStringLiteral("opened"))));

        // Unregistering leaves the bus without a file manager for the next case.
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }

    void withoutAFileManagerItOpensTheFolder()
    {
        const QString path = makeFile(QStringLiteral("clip.mp4"));
        FreedesktopFileRevealer revealer;
        QCoro::waitFor(revealer.reveal(path));
        QTRY_VERIFY(QFile::exists(_dir.filePath(QStringLiteral("opened"))));
        QFile opened(_dir.filePath(QStringLiteral("opened")));
        QVERIFY(opened.open(QIODevice::ReadOnly));
        // The folder holding the file, not the file itself, is what gets opened.
        QCOMPARE(QString::fromUtf8(opened.readAll()), _dir.path());
    }

    void aMissingFileIsAnError()
    {
        const QString path = _dir.filePath(QStringLiteral("gone.txt"));
        QCOMPARE(QCoro::waitFor(errorOf(path)), QStringLiteral("The file %1 does not exist.").arg(path));
    }
};

QTEST_MAIN(TestFileRevealer)
#include "test_file_revealer.moc"
