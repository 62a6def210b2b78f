// File names that look like shell syntax, dropped on the shelf and processed by real tools through the tool runner
// and the host's process runner, with each of the common login shells as the user's: the output is right, the
// source is unchanged, and no command hidden in a name ever runs.

#include "host_test_support.h"
#include "tool_runner_rig.h"

#include "host/drop_target/pasteboard_extraction.h"
#include "library/utils/cli.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using hostTest::await;

namespace {

// Shell paths used as the user's login shell. The data function loops over this list in its outer
// loop, so all rows for one shell are grouped together and useShell switches shells once per
// shell. vanishedFileEndsInOneReadableError uses only the first entry.
const QStringList &loginShells()
{
    static const QStringList shells{QStringLiteral("/bin/bash"), QStringLiteral("/bin/dash"),
                                    QStringLiteral("/usr/bin/zsh"), QStringLiteral("/usr/bin/fish")};
    return shells;
}

// The canary every hostile name tries to create, in the home and in the working folder (both the test's own).
QString canaryPath()
{
    // initTestCase makes the home the working folder too, so this one path catches a `touch PWNED`
    // run from either place. cleanup checks it after every test function and every data row.
    return QDir::home().filePath(QStringLiteral("PWNED"));
}

QByteArray readBytes(const QByteArray &path)
{
    // Opens the file by its raw bytes, with no conversion through QString, so the invalid UTF-8
    // row can still be read. A file that cannot be opened gives an empty array, which compares
    // equal to an empty file.
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[4096];
    // Reads until read returns 0 at end of file or -1 on error. An error ends the loop quietly and
    // keeps the bytes read so far.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    // Creates or truncates the file with mode 0644. It reports success only if one write call took
    // every byte, so a short write counts as failure.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return written;
}

// What a file manager puts on the clipboard of a drag: a URI list with the path's bytes percent-encoded.
std::unique_ptr<QMimeData> fileDrop(const QByteArray &path)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), "file://" + path.toPercentEncoding("/") + "\r\n");
    return data;
}

void writeScript(const QString &path, const QByteArray &text)
{
    QFile script(path);
    // A failing QVERIFY marks the test failed but only returns from this helper, so the caller
    // keeps running.
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(text);
    script.close();
    // The owner execute bit lets the script run directly through its `#!/bin/sh` line.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class TestHostileNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<ToolRunnerRig> _rig;
    // Holds one numbered folder per data row. The whole tree is removed when the test object is
    // destroyed.
    QTemporaryDir _files;
    // Counts across all rows and shells, so every row gets a fresh, empty folder.
    int _row = 0;

    // Switching shells rebuilds the process environment from the new login shell. The test waits
    // up to 20 s for that, then checks the environment really came from the login shell, because
    // only a login shell reads the profiles that add login-bin to PATH.
    void useShell(const QString &shell)
    {
        if (_rig->loginShell() == shell)
            return;
        _rig->useLoginShell(shell);
        QTRY_VERIFY_WITH_TIMEOUT(_rig->processHandler().environment().isReady(), 20000);
        QVERIFY(_rig->processHandler().environment().isFromLoginShell());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_files.isValid());
        // A name's `$(touch PWNED)` would write into the working folder: make that one the home too.
        QVERIFY(QDir::setCurrent(QDir::homePath()));
        // Each shell's own profile puts a folder on the search path; the copying tool is found only there.
        const QString bin = QDir::home().filePath(QStringLiteral("login-bin"));
        // copy-tool uses exec to replace the shell with cp and passes "$@", so cp receives each
        // argument exactly as the script did.
        QVERIFY(QDir().mkpath(bin));
        writeScript(bin + QStringLiteral("/copy-tool"), "#!/bin/sh\nexec cp \"$@\"\n");
        // One POSIX profile serves bash (.bash_profile), dash (.profile) and zsh (.zprofile). Fish
        // needs its own syntax in config.fish, under the folder named by XDG_CONFIG_HOME.
        const QByteArray posixProfile = "PATH=\"$HOME/login-bin:$PATH\"\nexport PATH\n";
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QVERIFY(QDir().mkpath(config + QStringLiteral("/fish")));
        const QList<std::pair<QString, QByteArray>> profiles{
            {QDir::home().filePath(QStringLiteral(".bash_profile")), posixProfile},
            {QDir::home().filePath(QStringLiteral(".profile")), posixProfile},
            {QDir::home().filePath(QStringLiteral(".zprofile")), posixProfile},
            {config + QStringLiteral("/fish/config.fish"), "set -gx PATH $HOME/login-bin $PATH\n"},
        };
        // Each QFile is closed when it goes out of scope at the end of its iteration, so every
        // profile is on disk before the rig starts its first login shell.
        for (const auto &[path, text] : profiles) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // The rig is created only after the profiles exist, so its first environment already
        // includes login-bin.
        _rig = std::make_unique<ToolRunnerRig>();
        await(cli().init());
    }

    void cleanup() { QVERIFY2(!QFile::exists(canaryPath()), "a command hidden in a file name ran"); }

    void hostileNameIsPinnedAndProcessedAsItIs_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QByteArray>("name"); // the file name's exact bytes
        QTest::addColumn<QString>("tool");    // copy-tool, convert, or none when the name is refused at the drop

        // Each entry is a label, the name's exact bytes and the tool. The "250 bytes" name is 82
        // copies of a character that is 3 bytes in UTF-8, which gives 246 bytes, plus ".txt", for
        // 250 bytes.
        const QList<std::tuple<const char *, QByteArray, const char *>> names{
            {"single quotes", "it's 'quoted'.txt", "copy-tool"},
            {"fish's escaped quote", "\\'; cd; touch PWNED #.txt", "copy-tool"},
            {"double quotes", "say \"cd; touch PWNED\".txt", "copy-tool"},
            {"backslashes", "back\\slash\\\\ \\n.txt", "copy-tool"},
            {"command substitution", "$(cd; touch PWNED).txt", "copy-tool"},
            {"backticks", "`cd; touch PWNED`.txt", "copy-tool"},
            {"semicolon", "a; cd; touch PWNED; b.txt", "copy-tool"},
            {"ampersand", "a & cd & touch PWNED & b.txt", "copy-tool"},
            {"pipe", "a | touch PWNED | b.txt", "copy-tool"},
            {"newline", "first\ntouch PWNED\n.txt", "copy-tool"},
            {"tab", "a\tb.txt", "copy-tool"},
            {"leading dash", "-rf.txt", "copy-tool"},
            {"an option's name", "--help", "copy-tool"},
            {"expansions", "${HOME} ~ * ? [a] !! %s.txt", "copy-tool"},
            {"250 bytes", QByteArray("日").repeated(82) + ".txt", "copy-tool"},
            {"image with command substitution", "$(cd; touch PWNED).png", "convert"},
            {"image with leading dash", "-resize 1x1.png", "convert"},
            {"image with newline and quote", "it's\nnew.png", "convert"},
            {"invalid UTF-8", "bad \xff\xfe name.txt", ""},
        };
        // 4 shells × 19 names gives 76 rows, with names such as "bash, semicolon".
        for (const QString &shell : loginShells()) {
            for (const auto &[label, name, tool] : names) {
                QTest::addRow("%s, %s", qPrintable(QFileInfo(shell).fileName()), label)
                    << shell << name << QString::fromLatin1(tool);
            }
        }
    }
    void hostileNameIsPinnedAndProcessedAsItIs()
    {
        QFETCH(QString, shell);
        QFETCH(QByteArray, name);
        QFETCH(QString, tool);
        useShell(shell);

        // encodeName turns the folder into local 8-bit bytes, so the name's raw bytes can be
        // appended without any decoding.
        const QByteArray folder = QFile::encodeName(_files.filePath(QString::number(++_row)));
        QVERIFY(QDir().mkpath(QFile::decodeName(folder + "/out")));
        const QByteArray source = folder + '/' + name;
        const QByteArray output = folder + "/out/" + name;
        // The content includes the name, so every row writes different bytes.
        QByteArray content = "content of " + name;
        // Convert rows need a real 40×20 PNG. The saved file's bytes become the content, so the
        // check that the source is unchanged works the same way for both kinds of row.
        if (tool == u"convert") {
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QVERIFY(image.save(QFile::decodeName(source), "PNG"));
            content = readBytes(source);
        } else {
            QVERIFY(writeBytes(source, content));
        }

        // Dropped as a file manager drops it.
        QStringList refused;
        // The drop goes through the same percent-encoded URI list a file manager sends. Names that
        // cannot be taken are collected in refused instead of being returned.
        const QStringList pinned = extractDroppedItems(*fileDrop(source), QDir::tempPath(), &refused);
        if (tool.isEmpty()) {
            // Not valid UTF-8: no string can name it without naming another path, so it is refused and said so.
            QVERIFY(pinned.isEmpty());
            QCOMPARE(refused.size(), 1);
            QVERIFY(refusedNamesMessage(refused).contains(QStringLiteral("not valid UTF-8")));
            QCOMPARE(readBytes(source), content);
            return;
        }
        QVERIFY(refused.isEmpty());
        // Exactly one item is pinned, and it is the source path itself, decoded back from its
        // bytes.
        QCOMPARE(pinned, QStringList{QFile::decodeName(source)});
        const QString item = pinned.first();

        if (tool == u"convert") {
            // A 50% resize of the 40×20 image must give 20×10. Checking that size shows convert
            // really read the hostile name and wrote the output.
            await(cli().run(QStringLiteral("convert"), {item, QStringLiteral("-resize"), QStringLiteral("50%"),
                                                        QFile::decodeName(output)}));
            const QImage converted(QFile::decodeName(output));
            QCOMPARE(converted.size(), QSize(20, 10));
        } else {
            // "--" ends cp's options before the item and the output path.
            await(cli().run(tool, {QStringLiteral("--"), item, QFile::decodeName(output)}));
            QCOMPARE(readBytes(output), content);
        }
        QCOMPARE(readBytes(source), content);
        // The out folder is not counted by QDir::Files, so 1 means only the source remains. Any
        // file that a split or expanded name created in the row folder makes this count fail.
        QCOMPARE(QDir(QFile::decodeName(folder)).entryList(QDir::Files).size(), 1);
    }

    void storedToolPathWithASpaceRuns_data()
    {
        QTest::addColumn<QString>("shell");
        // One row per login shell, named after the shell's file name.
        for (const QString &shell : loginShells())
            QTest::newRow(qPrintable(QFileInfo(shell).fileName())) << shell;
    }
    void storedToolPathWithASpaceRuns()
    {
        QFETCH(QString, shell);
        useShell(shell);
        // The folder name has a quote, a semicolon and a command substitution, and the tool's own
        // file name contains a space.
        const QString folder = _files.filePath(QStringLiteral("it's my tools; $(touch PWNED)"));
        QVERIFY(QDir().mkpath(folder));
        const QString tool = folder + QStringLiteral("/gif ski");
        // printf repeats its format once for each argument. If "a b" arrives as one argument, the
        // output is the single line "stored tool got a b". If it were split, the output would be
        // "stored tool got a" and "stored tool got b" on two lines.
        writeScript(tool, "#!/bin/sh\nprintf 'stored tool got %s\\n' \"$@\"\n");
        // toolCommand reads this setting to resolve "gifski". The last line sets it back to a null
        // Value.
        SettingsBridge::setSetting(QStringLiteral("gifskiPath"), tool);
        const QString command = await(cli().toolCommand(QStringLiteral("gifski")));
        const RunResult result = await(cli().run(command, {QStringLiteral("a b")}));
        QCOMPARE(result.stdout, QStringLiteral("stored tool got a b\n"));
        SettingsBridge::setSetting(QStringLiteral("gifskiPath"), engine::Value());
    }

    void vanishedFileEndsInOneReadableError()
    {
        useShell(loginShells().first());
        const QString source = _files.filePath(QStringLiteral("gone soon.txt"));
        QVERIFY(writeBytes(QFile::encodeName(source), "x"));
        // The file is removed before the run, so cp is given a path that does not exist.
        QVERIFY(QFile::remove(source));
        int errors = 0;
        QString message;
        // The error is counted rather than left to fail the test, so the comparison can require
        // exactly one RunError whose message names the OS error and the path.
        try {
            await(cli().run(QStringLiteral("cp"), {QStringLiteral("--"), source, source + QStringLiteral(".copy")}));
        } catch (const RunError &error) {
            ++errors;
            message = error.message;
        }
        QCOMPARE(errors, 1);
        QVERIFY2(message.contains(QStringLiteral("No such file or directory")) && message.contains(source),
                 qPrintable(message));
        QVERIFY(!QFile::exists(source + QStringLiteral(".copy")));
    }

    void argumentWithANulCharacterIsRefused()
    {
        // Process arguments are C strings that end at the first NUL. The test expects run to throw
        // RunError for such an argument, so no command is started with a shortened "a".
        const QString argument = QStringLiteral("a") + QChar(0) + QStringLiteral("; touch PWNED");
        QVERIFY_THROWS_EXCEPTION(RunError, await(cli().run(QStringLiteral("echo"), {argument})));
    }
};

QTEST_MAIN(TestHostileNames)
#include "test_hostile_names.moc"
