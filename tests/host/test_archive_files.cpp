// Archiving with the real tools through the real process runner: ZIP, 7z and tar.gz with and without a password,
// the staging folder, unique names, levels, and a password that no command line, log line or file shows.

#include "host_test_support.h"
#include "tool_runner_rig.h"

#include "library/platform/file_revealer.h"
#include "library/utils/cli.h"
#include "library/utils/cli/archive_format.h"
#include "library/utils/drop_channel.h"
#include "tests/support/fake_file_manager.h"
#include "tests/support/process_list_watch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

using hostTest::await;

// Registers the enum with the meta-type system, so it can be a QTest data column.
Q_DECLARE_METATYPE(ArchiveFormat)

namespace {

// The exit code is -1 when the process crashed, so a crash never reads as success.
struct Output {
    int exitCode = -1;
    QByteArray out;
};

// Closing the write channel after writing the input sends end-of-file to tools that read standard
// input; each run may take up to two minutes.
Output runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

// The entries of an archive as its own tool lists them, without the staging folder at the top, files only.
QSet<QString> entriesOf(const QString &archive, ArchiveFormat format, const QString &password = {})
{
    QStringList lines;
    // unzip -Z1 lists one entry name per line, folders included; they end in a slash and are
    // dropped further down.
    if (format == ArchiveFormat::zip) {
        lines = QString::fromUtf8(runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}).out).split('\n');
    } else if (format == ArchiveFormat::sevenZip) {
        // The password goes to 7zz after -p, empty when there is none.
        const QString text = QString::fromUtf8(
            runTool(QStringLiteral("7zz"), {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-p") + password,
                                            archive})
                .out);
        // One block per entry after the "----------" line; a folder's attributes start with D.
        const QStringList blocks = text.mid(text.indexOf(QStringLiteral("----------"))).split(QStringLiteral("\n\n"));
        // MultilineOption makes ^ and $ match at each line of a block, not only at the block's
        // ends.
        static const QRegularExpression path(QStringLiteral("^Path = (.*)$"), QRegularExpression::MultilineOption);
        for (const QString &block : blocks) {
            const QRegularExpressionMatch match = path.match(block);
            if (match.hasMatch() && !block.contains(QStringLiteral("Attributes = D")))
                lines << match.captured(1);
        }
    } else {
        // An encrypted tar.gz is openssl AES-256-CBC over the gzip stream, so it is decrypted into
        // a side file before tar can list it; a wrong password makes openssl fail, and the empty
        // set that follows is what opensWith reads as "does not open".
        QString tarball = archive;
        if (!password.isEmpty()) {
            tarball = archive + QStringLiteral(".decrypted");
            const Output decrypted = runTool(QStringLiteral("openssl"),
                                             {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cbc"),
                                              QStringLiteral("-pbkdf2"), QStringLiteral("-in"), archive,
                                              QStringLiteral("-out"), tarball, QStringLiteral("-pass"),
                                              QStringLiteral("pass:") + password});
            if (decrypted.exitCode != 0) {
                QFile::remove(tarball);
                return {};
            }
        }
        lines = QString::fromUtf8(runTool(QStringLiteral("tar"), {QStringLiteral("-tzf"), tarball}).out).split('\n');
        // The decrypted copy is removed so that it never counts as a file beside the archive.
        if (tarball != archive)
            QFile::remove(tarball);
    }
    QSet<QString> entries;
    // Strips a leading folder whose name starts with "archived", so "archivedX/my
    // folder/inner/deep.txt" becomes "my folder/inner/deep.txt".
    static const QRegularExpression staging(QStringLiteral("^archived[^/]*/?"));
    for (QString line : std::as_const(lines)) {
        line.remove(staging);
        if (!line.isEmpty() && !line.endsWith(QLatin1Char('/')))
            entries.insert(line);
    }
    return entries;
}

// Whether the archive's own tool opens it with `password` (checking every file's data).
bool opensWith(const QString &archive, ArchiveFormat format, const QString &password)
{
    // tar.gz has no test command of its own; a listing with files in it counts as opening, while
    // ZIP and 7z go through 7zz t, which reads every file's data.
    if (format == ArchiveFormat::tar)
        return !entriesOf(archive, format, password).isEmpty();
    return runTool(QStringLiteral("7zz"), {QStringLiteral("t"), QStringLiteral("-p") + password, archive}).exitCode == 0;
}

// Gives the Method line of the last entry in 7zz's technical listing, which the tests search for
// "AES-256" or "ZipCrypto".
QString zipMethod(const QString &archive)
{
    const QString text =
        QString::fromUtf8(runTool(QStringLiteral("7zz"), {QStringLiteral("l"), QStringLiteral("-slt"), archive}).out);
    static const QRegularExpression method(QStringLiteral("^Method = (.*)$"), QRegularExpression::MultilineOption);
    QString last;
    for (auto it = method.globalMatch(text); it.hasNext();)
        last = it.next().captured(1);
    return last;
}

// Paths are sorted before hashing so that the order of iteration cannot change the digest; names
// and contents both count, so a file that is added, removed or changed under the sources shows up.
QByteArray digestOf(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    for (const QString &path : std::as_const(paths)) {
        hash.addData(path.toUtf8());
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

// Files under `folder` whose bytes hold `needle`.
QStringList filesHolding(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found;
}

// Leftover staging folders are the "archived*" folders directly inside the given folder.
QStringList stagingFolders(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("archived*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// The archiving code reads its environment through ~/.profile; the fallback test writes a PATH
// there, and the file is removed at start and end so no run inherits one.
QString profilePath()
{
    return QDir::home().filePath(QStringLiteral(".profile"));
}

} // namespace

// One rig and one initialised cli serve every test; the sources are made once, and their digest is
// checked after tests to prove that archiving never changes them.
class TestArchiveFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolRunnerRig> _rig;
    // Not owning: setFileRevealer takes ownership, and the fake records each path it is asked to
    // reveal.
    FakeFileManagerForTests *_fileManager = nullptr;
    QTemporaryDir _sources;
    QStringList _items;
    QByteArray _sourceDigest;
    // Quotes, a double quote, $(x) and spaces test the shell quoting, and a random hex tail keeps
    // old text elsewhere on the machine from matching it.
    QString _password;

    // A failed QVERIFY here only leaves this helper, and the test goes on.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Waits up to two minutes for the archive's path, or nullopt; progress values are collected
    // only when a list is given.
    std::optional<QString> archive(const QStringList &items, const QString &destination, ArchiveFormat format,
                                   int level, const std::optional<QString> &password, QList<double> *progress = nullptr)
    {
        return await(cli().archiveFiles(items, destination, level, format,
                                        [progress](double value) {
                                            if (progress)
                                                progress->append(value);
                                        },
                                        password),
                     120000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile::remove(profilePath());
        _rig = std::make_unique<ToolRunnerRig>();
        // The rig is built before cli().init is awaited, since archiving runs through the process
        // runner the rig sets up.
        await(cli().init());
        auto fileManager = std::make_unique<FakeFileManagerForTests>();
        _fileManager = fileManager.get();
        setFileRevealer(std::move(fileManager));

        // Two files and a folder with a file in it; spaces and quotes in the names.
        QDir dir(_sources.path());
        writeFile(dir.filePath(QStringLiteral("photo.png")), QByteArray(4096, 'p'));
        writeFile(dir.filePath(QStringLiteral("it's notes.txt")), "some notes\n");
        QVERIFY(dir.mkpath(QStringLiteral("my folder/inner")));
        writeFile(dir.filePath(QStringLiteral("my folder/inner/deep.txt")), "deep\n");
        _items = {dir.filePath(QStringLiteral("photo.png")), dir.filePath(QStringLiteral("it's notes.txt")),
                  dir.filePath(QStringLiteral("my folder"))};
        _sourceDigest = digestOf(_sources.path());
        // The number is written in hex through arg's base argument.
        _password = QStringLiteral("Tiger 'quote\" $(x) %1").arg(QRandomGenerator::global()->generate(), 0, 16);
    }

    void cleanupTestCase() { QFile::remove(profilePath()); }

    void archivesHoldTheItems_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("extension");
        QTest::newRow("zip") << ArchiveFormat::zip << false << ".zip";
        QTest::newRow("7z") << ArchiveFormat::sevenZip << false << ".7z";
        QTest::newRow("tar.gz") << ArchiveFormat::tar << false << ".tar.gz";
        QTest::newRow("zip with password") << ArchiveFormat::zip << true << ".zip";
        QTest::newRow("7z with password") << ArchiveFormat::sevenZip << true << ".7z";
        QTest::newRow("tar.gz with password") << ArchiveFormat::tar << true << ".tar.gz";
    }
    // The archive is named after the first item, so "photo.png" gives "photo" plus the format's
    // extension.
    void archivesHoldTheItems()
    {
        QFETCH(ArchiveFormat, format);
        QFETCH(bool, withPassword);
        QFETCH(QString, extension);
        QTemporaryDir destination;
        const std::optional<QString> password = withPassword ? std::optional<QString>(_password) : std::nullopt;
        QList<double> progress;
        _fileManager->revealed.clear();

        const std::optional<QString> made = archive(_items, destination.path(), format, 6, password, &progress);
        QVERIFY(made);
        QCOMPARE(*made, destination.filePath(QStringLiteral("photo") + extension));
        QVERIFY(QFileInfo(*made).size() > 0);
        const QSet<QString> expected{QStringLiteral("photo.png"), QStringLiteral("it's notes.txt"),
                                     QStringLiteral("my folder/inner/deep.txt")};
        QCOMPARE(entriesOf(*made, format, withPassword ? _password : QString()), expected);
        if (withPassword) {
            QVERIFY(opensWith(*made, format, _password));
            // A wrong password must fail in every format, so the encryption is checked and not
            // only the listing.
            QVERIFY(!opensWith(*made, format, QStringLiteral("wrong")));
            if (format == ArchiveFormat::zip)
                QVERIFY2(zipMethod(*made).contains(QStringLiteral("AES-256")), qPrintable(zipMethod(*made)));
        }
        // Three items give one step each at 80 times its share, 26.67, 53.33 and 80, and a final
        // 100, four values in all.
        QCOMPARE(progress.size(), 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(progress[i], double(i + 1) / 3.0 * 80.0);
        QCOMPARE(progress.last(), 100.0);
        // The finished archive is revealed exactly once, and only that file.
        QCOMPARE(_fileManager->revealed, QStringList{*made});
        QCOMPARE(stagingFolders(destination.path()), QStringList());
        // Nothing but the archive is left beside it.
        QCOMPARE(QDir(destination.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QFileInfo(*made).fileName()});
        QCOMPARE(digestOf(_sources.path()), _sourceDigest);
    }

    // The second archive's name is already taken, so it gets " (1)"; both are removed afterwards,
    // because the later digest check covers the sources folder where they were written.
    void aSecondArchiveGetsANumber()
    {
        // "Same as source": the archive goes beside the first item.
        const std::optional<QString> first = archive({_items[0], _items[1]}, _sources.path(), ArchiveFormat::zip, 6, {});
        const std::optional<QString> second = archive({_items[0]}, _sources.path(), ArchiveFormat::zip, 6, {});
        QVERIFY(first && second);
        QCOMPARE(*first, QDir(_sources.path()).filePath(QStringLiteral("photo.zip")));
        QCOMPARE(*second, QDir(_sources.path()).filePath(QStringLiteral("photo (1).zip")));
        QCOMPARE(stagingFolders(_sources.path()), QStringList());
        QVERIFY(QFile::remove(*first));
        QVERIFY(QFile::remove(*second));
        QCOMPARE(digestOf(_sources.path()), _sourceDigest);
    }

    void aFailureLeavesNoStagingFolderAndNoArchive_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::newRow("zip") << ArchiveFormat::zip;
        QTest::newRow("tar.gz") << ArchiveFormat::tar;
    }
    // The second item does not exist, so the tool fails; the run throws a RunError naming the
    // missing file, logs the failure, and leaves the destination empty.
    void aFailureLeavesNoStagingFolderAndNoArchive()
    {
        QFETCH(ArchiveFormat, format);
        QTemporaryDir destination;
        testSupport::LogCapture console;
        const QStringList items{_items[0], QDir(_sources.path()).filePath(QStringLiteral("gone.txt"))};
        try {
            archive(items, destination.path(), format, 6, {});
            QFAIL("archiving a missing item must fail");
        } catch (const RunError &error) {
            QVERIFY(error.message.contains(QStringLiteral("gone.txt")));
        }
        QVERIFY(console.contains(QStringLiteral("Error during compression: ProcessException: ")));
        QCOMPARE(QDir(destination.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(digestOf(_sources.path()), _sourceDigest);
    }

    // Each row expects a quoted argument in the logged command line, for example level 6 with a
    // password on ZIP as '-mx=5', or level 0 on tar as 'gzip -1'.
    void levelsReachTheTools_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("argument");
        QTest::newRow("ZIP with password, level 6, is 7-Zip level 5") << ArchiveFormat::zip << 6 << true << "'-mx=5'";
        QTest::newRow("ZIP with password, level 9") << ArchiveFormat::zip << 9 << true << "'-mx=9'";
        QTest::newRow("tar at level 0 is gzip level 1") << ArchiveFormat::tar << 0 << false << "'gzip -1'";
        QTest::newRow("tar with password at level 9") << ArchiveFormat::tar << 9 << true << "'gzip -9'";
        QTest::newRow("7z at level 3") << ArchiveFormat::sevenZip << 3 << false << "'-mx=3'";
        QTest::newRow("ZIP at level 0") << ArchiveFormat::zip << 0 << false << "'0'";
        QTest::newRow("a level past the highest is the highest") << ArchiveFormat::sevenZip << 12 << false << "'-mx=9'";
    }
    void levelsReachTheTools()
    {
        QFETCH(ArchiveFormat, format);
        QFETCH(int, level);
        QFETCH(bool, withPassword);
        QFETCH(QString, argument);
        QTemporaryDir destination;
        testSupport::LogCapture console;
        const std::optional<QString> made = archive({_items[0]}, destination.path(), format, level,
                                                    withPassword ? std::optional<QString>(_password) : std::nullopt);
        QVERIFY(made);
        QVERIFY2(console.contains(argument), qPrintable(console.lines().join('\n')));
    }

    // sevenZipZipLevel keeps 0, 1, 3, 7 and 9 and makes every other level 5; gzipLevel keeps each
    // level but raises 0 to 1.
    void levelMapping_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("sevenZipZip");
        QTest::addColumn<int>("gzip");
        for (const auto &[level, zip, gzip] : std::initializer_list<std::tuple<int, int, int>>{
                 {0, 0, 1}, {1, 1, 1}, {2, 5, 2}, {3, 3, 3}, {4, 5, 4}, {5, 5, 5}, {6, 5, 6}, {7, 7, 7}, {8, 5, 8}, {9, 9, 9}})
            QTest::addRow("level %d", level) << level << zip << gzip;
    }
    void levelMapping()
    {
        QFETCH(int, level);
        QFETCH(int, sevenZipZip);
        QFETCH(int, gzip);
        QCOMPARE(sevenZipZipLevel(level), sevenZipZip);
        QCOMPARE(gzipLevel(level), gzip);
    }

    // The password must not show in the process list while the tool runs, in any captured log
    // line, or in any file under home or the destination.
    void thePasswordIsOnNoCommandLineAndInNoLogOrFile_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QString>("tool");
        QTest::newRow("7z") << ArchiveFormat::sevenZip << "7zz";
        QTest::newRow("AES ZIP") << ArchiveFormat::zip << "7zz";
        QTest::newRow("tar.gz with openssl") << ArchiveFormat::tar << "openssl";
    }
    void thePasswordIsOnNoCommandLineAndInNoLogOrFile()
    {
        QFETCH(ArchiveFormat, format);
        QFETCH(QString, tool);
        // Big enough that each tool runs for a while as the process list is read.
        QTemporaryDir big;
        const QString data = big.filePath(QStringLiteral("data.bin"));
        {
            QFile file(data);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The fixed seed makes the 48 MiB the same on every run; random bytes do not compress,
            // so the tool keeps running long enough to be seen in the process list.
            QRandomGenerator generator(7);
            QByteArray chunk(1 << 20, '\0');
            for (int i = 0; i < 48; ++i) {
                // fillRange counts in 32-bit words, so a quarter of the chunk's bytes fills the
                // whole 1 MiB.
                generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
                file.write(chunk);
            }
        }
        QTemporaryDir destination;
        testSupport::LogCapture console;
        testSupport::ProcessListWatch watch(_password.toUtf8());
        const std::optional<QString> made = archive({data}, destination.path(), format, 1, _password);
        watch.stop();
        QVERIFY(made);
        QVERIFY(opensWith(*made, format, _password));
        // Checks that the watch saw the tool run, so an empty list of lines holding the password
        // means something.
        QVERIFY2(watch.sawProgram(tool), qPrintable(tool));
        QCOMPARE(watch.linesWithNeedle(), QStringList());
        for (const QString &line : console.lines())
            QVERIFY2(!line.contains(_password), qPrintable(line));
        // Not in the settings, the logs, the temporary folder or beside the archive.
        QCOMPARE(filesHolding(QDir::homePath(), _password.toUtf8()), QStringList());
        QCOMPARE(filesHolding(destination.path(), _password.toUtf8()), QStringList());
    }

    // Only sh, cp, zip, which and rm are reachable, and no 7-Zip path is stored, so a ZIP with a
    // password falls back to zip with ZipCrypto, which unzip can test.
    void withoutSevenZipTheZipHasPKZipEncryption()
    {
        // A search path without 7-Zip: only the system tools the fallback needs.
        QTemporaryDir bin;
        for (const char *name : {"sh", "cp", "zip", "which", "rm"}) {
            // Looked up only in the system folders, never on the PATH of the test run.
            const QString target = QStandardPaths::findExecutable(QString::fromLatin1(name), {"/usr/bin", "/bin"});
            QVERIFY2(!target.isEmpty(), name);
            QVERIFY(QFile::link(target, bin.filePath(QString::fromLatin1(name))));
        }
        QFile profile(profilePath());
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write(QStringLiteral("PATH=\"%1\"\n").arg(bin.path()).toUtf8());
        profile.close();
        // The environment is read once; a changed profile counts from the next read.
        await(cli().reloadEnvironment());
        // A null value clears any stored 7-Zip path, so the archiving code cannot reach 7zz by it.
        SettingsBridge::setSetting(QStringLiteral("sevenZipPath"), engine::Value());

        QTemporaryDir destination;
        testSupport::LogCapture console;
        const std::optional<QString> made = archive(_items, destination.path(), ArchiveFormat::zip, 6, _password);
        // The profile is removed and the environment reloaded before any check, so a failing check
        // cannot leave the reduced PATH behind for later tests.
        QFile::remove(profilePath());
        await(cli().reloadEnvironment());
        QVERIFY(made);
        QVERIFY(console.contains(QStringLiteral("7zz not available, using native zip with PKZip encryption")));
        QVERIFY2(zipMethod(*made).contains(QStringLiteral("ZipCrypto")), qPrintable(zipMethod(*made)));
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-P"), _password, *made}).exitCode == 0);
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-P"), QStringLiteral("wrong"), *made}).exitCode != 0);
        QCOMPARE(entriesOf(*made, ArchiveFormat::zip), (QSet<QString>{QStringLiteral("photo.png"), QStringLiteral("it's notes.txt"), QStringLiteral("my folder/inner/deep.txt")}));
        for (const QString &line : console.lines())
            QVERIFY2(!line.contains(_password), qPrintable(line));
        QCOMPARE(stagingFolders(destination.path()), QStringList());
    }

    // The sleep counts as a processing run; while it lasts, archiving returns nullopt instead of
    // throwing, logs why, and writes nothing; the sleep is then cancelled.
    void anotherToolRunningStartsNothing()
    {
        // A processing run under way: the archiving does not start and says why.
        RunOptions options;
        auto sleeper = testSupport::start(cli().run(QStringLiteral("sleep"), {QStringLiteral("30")}, options));
        QVERIFY(QTest::qWaitFor([&] { return _rig->processHandler().processingRunCount() == 1; }, 10000));
        QTemporaryDir destination;
        testSupport::LogCapture console;
        QCOMPARE(archive(_items, destination.path(), ArchiveFormat::zip, 6, {}), std::optional<QString>());
        QVERIFY(console.contains(QStringLiteral("A process is already running. Please cancel it first.")));
        QCOMPARE(QDir(destination.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        cli().cancel();
        QVERIFY(testSupport::waitDone(sleeper, 10000));
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order, each data row
// separately.
QTEST_MAIN(TestArchiveFiles)
#include "test_archive_files.moc"
