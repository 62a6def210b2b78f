// Removal of the temporary files of earlier runs: exactly the entries named "temp_file_…".
#include "host/temp_file_cleanup.h"
#include "tests/support/file_access.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// QVERIFY inside this void helper returns only from the helper. The calling test goes on running,
// but it is already marked failed.
void touch(const QString &path, const QByteArray &content = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestTempFileCleanup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin the naming rule. A name is removed only when it begins exactly with
    // "temp_file_", case-sensitive, and the bare prefix counts too. The prefix in the middle, in
    // another case, without its underscore or behind a leading dot does not count.
    void removesExactlyTheTemporaryFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::newRow("dropped image") << QStringLiteral("temp_file_0F6B7C1E-2D3A-4B5C-9D8E-7F6A5B4C3D2E.png") << true;
        QTest::newRow("dropped text") << QStringLiteral("temp_file_1.txt") << true;
        QTest::newRow("prefix only") << QStringLiteral("temp_file_") << true;
        QTest::newRow("no extension") << QStringLiteral("temp_file_ABC") << true;
        QTest::newRow("other program's file") << QStringLiteral("keep.txt") << false;
        QTest::newRow("prefix not at the start") << QStringLiteral("my_temp_file_1.png") << false;
        QTest::newRow("other case") << QStringLiteral("Temp_File_1.png") << false;
        QTest::newRow("without the underscore") << QStringLiteral("temp_file1.png") << false;
        QTest::newRow("hidden") << QStringLiteral(".temp_file_1.png") << false;
    }
    void removesExactlyTheTemporaryFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        touch(path);
        // A neighbour that never matches the rule, checked in every row to show that nothing but
        // the tested entry is touched.
        touch(dir.filePath(QStringLiteral("bystander.dat")));
        // Cleanup reports success even when nothing in the folder matches, as in the rows that
        // keep their file.
        QVERIFY(cleanupTempFiles(dir.path()));
        QCOMPARE(QFile::exists(path), !removed);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("bystander.dat"))));
    }

    // A matching folder is removed with everything below it, here two levels deep.
    void removesAFolderWithItsContent()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("temp_file_folder/inner")));
        touch(dir.filePath(QStringLiteral("temp_file_folder/inner/a.txt")));
        QVERIFY(cleanupTempFiles(dir.path()));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("temp_file_folder"))));
    }

    // Three links are tested: to a file, to a folder, and to nothing. Each is removed as a link,
    // while the file and the folder's content it points to stay.
    void removesALinkButNotWhatItPointsTo()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
        touch(target);
        QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("folder")));
        touch(elsewhere.filePath(QStringLiteral("folder/inside.txt")));
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("temp_file_link"))));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("folder")), dir.filePath(QStringLiteral("temp_file_dirlink"))));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("temp_file_broken"))));

        QVERIFY(cleanupTempFiles(dir.path()));
        // System is part of the filter so that entries like the broken link are counted too. The
        // folder must end up with no entries at all.
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
        QVERIFY(QFile::exists(target));
        QVERIFY(QFile::exists(elsewhere.filePath(QStringLiteral("folder/inside.txt"))));
    }

    // Without an argument, cleanup works on QDir::tempPath().
    void theDefaultIsTheTemporaryDirectory()
    {
        // Each test runs with a temporary directory of its own.
        const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("temp_file_default.png"));
        touch(path);
        QVERIFY(cleanupTempFiles());
        QVERIFY(!QFile::exists(path));
    }

    void aMissingDirectoryIsReported()
    {
        // ignoreMessage also fails the test if the expected warning never comes, so the warning
        // itself is checked here.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error removing temporary files: .*")));
        QVERIFY(!cleanupTempFiles(QStringLiteral("/nonexistent/dropnest-temp")));
    }

    void aFailedRemovalStopsAndIsReported()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("temp_file_locked")));
        const QString locked = dir.filePath(QStringLiteral("temp_file_locked"));
        touch(locked + QStringLiteral("/inside.txt"));
        // Read and execute only: the entry inside can be listed but not deleted, so removing the
        // folder cannot succeed.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        {
            // The removal is tried only while this scope object reports active.
            const testSupport::ObeyFilePermissions permissions;
            QVERIFY(permissions.active());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error removing temporary files: .*")));
            QVERIFY(!cleanupTempFiles(dir.path()));
        }
        // The file inside the locked folder is still there after the failed run.
        QVERIFY(QFile::exists(locked + QStringLiteral("/inside.txt")));
        // Gives write permission back, so that QTemporaryDir can delete the folder at the end.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_MAIN(TestTempFileCleanup)
#include "test_temp_file_cleanup.moc"
