// Failures of the shelf's own actions reach the user: "Show in File Manager" on a desktop with no file manager
// (no file manager on the session bus, and xdg-open with nothing to open a folder with) is logged and alerted.
#include "library/app/main_drop/drop_section.h"
#include "tests/library/shelf/shelf_fixture.h"
#include "tests/support/log_capture.h"

#include <QTemporaryDir>

class TestSilentFailures : public QObject
{
    Q_OBJECT

private:
    FakeHostForTests *_host = nullptr;
    QTemporaryDir _dir;

private Q_SLOTS:
    void initTestCase()
    {
        // No session bus to find a file manager on; the real xdg-open finds no program for folders either.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        _host = new FakeHostForTests;
        resetShelfState();
    }

    void showInFileManagerWithoutAFileManager()
    {
        testSupport::LogCapture log;
        const QString file = makeFiles(QDir(_dir.path()), {QStringLiteral("notes.txt")}).constFirst();
        items() = ItemSet{file};
        DropSection::shared().revealItem(file);

        QVERIFY(log.waitFor(QStringLiteral("Error opening file: "), 15000));
        const QString line = log.lines().at(log.indexOf(QStringLiteral("Error opening file: ")));
        QVERIFY2(line.contains(QStringLiteral("no method available")), qPrintable(line));

        QTRY_COMPARE(_host->dropCallsNamed(QStringLiteral("showNativeAlert")).size(), 1);
        const engine::ValueMap alert =
            _host->dropCallsNamed(QStringLiteral("showNativeAlert")).constFirst().arguments.toMap();
        QCOMPARE(alert.value(QStringLiteral("title")).toString(), QStringLiteral("Cannot Show in File Manager"));
        const QString message = alert.value(QStringLiteral("message")).toString();
        QVERIFY2(message.contains(QStringLiteral("\"notes.txt\"")) && message.contains(QStringLiteral("xdg-open")),
                 qPrintable(message));
        QCOMPARE(alert.value(QStringLiteral("buttons")).toStringList(), QStringList{QStringLiteral("OK")});
        QCOMPARE(items().value().toList(), QStringList{file});
    }
};

QTEST_MAIN(TestSilentFailures)
#include "test_silent_failures.moc"
