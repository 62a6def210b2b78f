// The app library's tool runner end to end: its requests cross the real channels to the host's process handler,
// which runs them under the real login shell.

#include "host_test_support.h"
#include "tool_runner_rig.h"

#include "library/utils/cli.h"
#include "library/utils/cli/shell_words.h"
#include "library/utils/logger.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using hostTest::await;

namespace {

// Runs a real program that prints each argument it receives, each followed by a NUL.
QStringList echoedArguments(const QStringList &arguments)
{
    // The format is one shell word that printf reuses for every remaining argument, so each
    // argument returns followed by a NUL: {"a", "b c"} gives "a\0b c\0". The command text is shell
    // text and its quotes are for the shell; the arguments are passed separately. With no
    // arguments printf uses the format once and prints a single NUL.
    const QString printf = QStringLiteral("printf '%s\\0'");
    const RunResult result = await(cli().run(printf, arguments));
    QStringList received = result.stdout.split(QChar(0));
    // Splitting on NUL leaves one empty piece after the last terminator. Dropping only that piece
    // keeps real empty arguments: "a\0\0b\0" splits to ["a", "", "b", ""] and becomes ["a", "",
    // "b"].
    if (!received.isEmpty() && received.last().isEmpty())
        received.removeLast();
    return received;
}

// There are 33 fragments, each treated specially by a shell or by a program when quoting goes
// wrong. They cover whitespace and control characters, quotes and backslashes, expansions, globs,
// redirection and grouping, option-like and format-like words, and multibyte text.
QStringList nastyFragments()
{
    return {QStringLiteral(" "), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("$"), QStringLiteral(";"),
            QStringLiteral("`"), QStringLiteral("\\"), QStringLiteral("\n"), QStringLiteral("\t"), QStringLiteral("é"),
            QStringLiteral("日本"), QStringLiteral("😀"), QStringLiteral("$(id)"), QStringLiteral("${HOME}"),
            QStringLiteral("*"), QStringLiteral("?"), QStringLiteral("~"), QStringLiteral("#"), QStringLiteral("!"),
            QStringLiteral("&"), QStringLiteral("|"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("("),
            QStringLiteral(")"), QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("-n"), QStringLiteral("%s"),
            QStringLiteral("a b"), QStringLiteral("''"), QStringLiteral("\\'"), QStringLiteral("\r")};
}

} // namespace

// Every test goes through cli() and the one rig built in initTestCase, so all tests share its
// process handler and settings store. QtTest runs the slots in declaration order, and the settings
// some tests change are reset before others read them.
class TestCliRun : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase before any cli() call; the requests cross to the host's process
    // handler through it, and tests read that handler's run count.
    std::unique_ptr<ToolRunnerRig> _rig;
    // Scratch folder for generated clips, images and scripts, removed with the test object.
    QTemporaryDir _files;

    // Builds a 64x48 test-pattern video with ffmpeg's lavfi source; duration is the seconds value
    // put into the filter, so "0.5" yields a clip of about 500 ms.
    QString makeClip(const QString &name, const QString &duration)
    {
        const QString path = _files.filePath(name);
        const int status = QProcess::execute(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=duration=%1:size=64x48:rate=25").arg(duration), QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"), path});
        // QProcess::execute returns a non-zero value when ffmpeg fails or cannot start, so an
        // empty path marks failure for the caller's QVERIFY.
        return status == 0 ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        _rig = std::make_unique<ToolRunnerRig>();
        // Start-up's detection runs once the runner exists; let it end before the tests look at settings.
        await(cli().init());
        // Later tests read the tool paths that detection stored, so initialisation must be
        // complete here.
        QVERIFY(cli().isInitialized());
    }

    // The rows grow in reach: the 33 fragments alone, each inside a word, all 33 × 33 = 1089
    // ordered pairs, and 200 random words.
    void argumentsReachTheProgramUnchanged_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QStringList fragments = nastyFragments();
        QTest::newRow("each fragment alone") << fragments;
        QTest::newRow("each fragment inside words") << [&] {
            QStringList list;
            for (const QString &f : fragments)
                list << QStringLiteral("x") + f + QStringLiteral("y") + f;
            return list;
        }();
        QStringList pairs;
        for (const QString &a : fragments) {
            for (const QString &b : fragments)
                pairs << a + b;
        }
        QTest::newRow("every ordered pair") << pairs;
        QStringList random;
        // A fixed seed makes the random row identical on every run, so a failing word can be
        // reproduced.
        QRandomGenerator generator(20240611);
        for (int i = 0; i < 200; ++i) {
            QString word;
            // The upper bound is exclusive, so each word holds 1 to 7 fragments.
            const int length = int(generator.bounded(1, 8));
            for (int j = 0; j < length; ++j)
                word += fragments[int(generator.bounded(int(fragments.size())))];
            random << word;
        }
        QTest::newRow("random words of fragments") << random;
        // The empty argument must stay a word of its own between "a" and "b" rather than vanish.
        QTest::newRow("empty argument between others")
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    }
    void argumentsReachTheProgramUnchanged()
    {
        QFETCH(QStringList, arguments);
        // Whole lists are compared, so a lost, merged, split or altered argument fails the row.
        QCOMPARE(echoedArguments(arguments), arguments);
    }

    void standardInputReachesTheToolAndNoLog_data()
    {
        // std::optional separates "no input at all" from "an empty input"; both rows expect empty
        // output.
        QTest::addColumn<std::optional<QString>>("input");
        QTest::newRow("a password") << std::optional<QString>(QStringLiteral("Tiger 'x\" $(y)\n"));
        QTest::newRow("several lines and other scripts") << std::optional<QString>(QStringLiteral("é日😀\nsecond\n"));
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("none: the tool reads nothing") << std::optional<QString>();
    }
    void standardInputReachesTheToolAndNoLog()
    {
        QFETCH(std::optional<QString>, input);
        // Captures only the log lines written while this run goes on.
        testSupport::LogCapture console;
        RunOptions options;
        options.standardInput = input;
        const RunResult result = await(cli().run(QStringLiteral("cat"), {}, options));
        // value_or makes the expected output empty both for empty input and for no input, so cat
        // must echo exactly what it was given and nothing more.
        QCOMPARE(result.stdout, input.value_or(QString()));
        // Empty input is skipped because every line contains the empty string; trimmed drops the
        // trailing newline so the text itself is searched for.
        if (input && !input->isEmpty()) {
            for (const QString &line : console.lines())
                QVERIFY2(!line.contains(input->trimmed()), qPrintable(line));
        }
    }

    // With noThrow a non-zero exit is returned as a result instead of raised, and standard output
    // and standard error arrive separately.
    void noThrowReturnsAFailingExitCode()
    {
        RunOptions options;
        options.noThrow = true;
        const RunResult result = await(cli().run(QStringLiteral("sh"),
                                                 {QStringLiteral("-c"), QStringLiteral("echo out; echo oops >&2; exit 4")},
                                                 options));
        QCOMPARE(result.exitCode, 4);
        QCOMPARE(result.stdout, QStringLiteral("out\n"));
        QCOMPARE(result.stderr, QStringLiteral("oops\n"));
    }

    void failureRaisesWithExitCodeAndStandardError()
    {
        testSupport::LogCapture console;
        const QStringList arguments{QStringLiteral("-c"), QStringLiteral("echo broken >&2; exit 3")};
        try {
            await(cli().run(QStringLiteral("sh"), arguments));
            QFAIL("a failing run must raise");
        } catch (const RunError &error) {
            QCOMPARE(error.executable, QStringLiteral("sh"));
            QCOMPARE(error.arguments, arguments);
            // The message joins the exit code line with the tool's standard error.
            QCOMPARE(error.message, QStringLiteral("Process failed with exit code: 3\nError: broken\n"));
            // what() prefixes the error kind and appends the command with its arguments joined by
            // spaces and unquoted. The log line below instead single-quotes each argument.
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("ProcessException: Process failed with exit code: 3\nError: broken\n\n"
                                    "  Command: sh -c echo broken >&2; exit 3"));
            QVERIFY(!error.cancelled);
        }
        // Each count must be exactly one, so one failure is never logged twice.
        QVERIFY(console.count(QStringLiteral("[Native Process] Starting: sh '-c' 'echo broken >&2; exit 3'")) == 1);
        QVERIFY(console.count(QStringLiteral("[Native Process] Process failed with exit code: 3")) == 1);
        QVERIFY(console.count(QStringLiteral("[Native Process] Error: ProcessException: ")) == 1);
        QVERIFY(console.count(QStringLiteral("[Native Process] Stack trace: at ")) == 1);
        // The failed processing run is followed by a cancel.
        QTRY_VERIFY(console.count(QStringLiteral("Received cancelProcess")) == 1);
    }

    // The password is listed as a secret and also sits inside the larger argument "-p" + password.
    // Masking must therefore catch it as part of a word, not only as a whole argument, and also in
    // the tool's output and error text.
    void passwordInSecretsAppearsNowhere()
    {
        const QString password = QStringLiteral("pa'ss $wörd\"");
        // Logged before the capture begins so the log file check below has a known line from this
        // test.
        logger().log(QStringLiteral("secret test starts"));
        testSupport::LogCapture console;
        RunOptions options;
        options.secrets = {password};
        QString errorText;
        try {
            // The tool repeats the password on standard error and in its output, and fails.
            await(cli().run(QStringLiteral("sh"),
                            {QStringLiteral("-c"), QStringLiteral("echo \"$1\"; echo \"bad password $1\" >&2; exit 2"),
                             QStringLiteral("sh"), QStringLiteral("-p") + password},
                            options));
            QFAIL("a failing run must raise");
        } catch (const RunError &error) {
            errorText = QString::fromUtf8(error.what());
        }
        // Waits for the cancel that follows the failed run, so every log line of the run is
        // captured before the checks.
        QTRY_VERIFY(console.count(QStringLiteral("Received cancelProcess")) == 1);
        // The error text shows the mask where the password would have been.
        QVERIFY(errorText.contains(QLatin1String(shellWords::secretMask)));
        QVERIFY(!errorText.contains(password));
        const QStringList lines = console.lines();
        // The failure test above yields five kinds of line (start, failure, error, stack trace,
        // cancel). Requiring at least five keeps the loop from passing on a near-empty capture.
        QVERIFY(lines.size() >= 5);
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(password), qPrintable(line));
            // Nor its quoted form, which a command line would show.
            QVERIFY2(!line.contains(shellWords::quote(password).mid(1).chopped(1)), qPrintable(line));
        }
        // The log file receives the same lines, in its next batch.
        QTest::qWait(Logger::flushDelayMs * 3);
        QFile file(logger().logFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString logText = QString::fromUtf8(file.readAll());
        // The marker line proves the batch holding this test's lines reached the file before the
        // mask checks.
        QVERIFY(logText.contains(QStringLiteral("secret test starts")));
        QVERIFY(logText.contains(QLatin1String(shellWords::secretMask)));
        QVERIFY(!logText.contains(password));
    }

    // Only one processing run may go on at a time, while a probe is accepted beside it.
    void processingRunIsRefusedWhileAnotherRuns()
    {
        // The task is kept, not awaited, so the one-second sleep keeps running while the second
        // run is tried.
        auto first = cli().run(QStringLiteral("sleep"), {QStringLiteral("1")});
        // Waits until the handler counts the sleep as running; otherwise the second run could
        // arrive first and be accepted.
        QTRY_COMPARE(_rig->processHandler().processingRunCount(), 1);
        try {
            await(cli().run(QStringLiteral("true"), {}));
            QFAIL("a second processing run must be refused");
        } catch (const RunError &error) {
            QCOMPARE(error.message, QStringLiteral("Another process is already running"));
        }
        // A probe runs regardless.
        QCOMPARE(await(cli().probe(QStringLiteral("echo"), {QStringLiteral("probe")})).stdout, QStringLiteral("probe\n"));
        // Awaiting the first run last shows that the refusal and the probe left it undisturbed.
        QCOMPARE(await(std::move(first)).exitCode, 0);
    }

    void cancelStopsTheRunningToolAndMarksItsError()
    {
        // The immediately invoked coroutine turns each outcome into a string that QCOMPARE can
        // check: "cancelled", the error message, or "finished". The command is a whole command
        // string, "sleep 300", with an empty argument list.
        auto run = [](QString command) -> QCoro::Task<QString> {
            try {
                const QStringList none;
                co_await cli().run(command, none);
            } catch (const RunError &error) {
                co_return error.cancelled ? QStringLiteral("cancelled") : error.message;
            }
            co_return QStringLiteral("finished");
        }(QStringLiteral("sleep 300"));
        // The cancel is sent only once the run is counted, so there is a running tool to stop.
        QTRY_COMPARE(_rig->processHandler().processingRunCount(), 1);
        cli().cancel();
        QCOMPARE(await(std::move(run)), QStringLiteral("cancelled"));
        // The count is back to zero right after the cancelled run ends, so the next processing run
        // is not refused as a second one.
        QCOMPARE(_rig->processHandler().processingRunCount(), 0);
        // The next run starts as usual.
        QCOMPARE(await(cli().run(QStringLiteral("echo"), {QStringLiteral("after")})).stdout, QStringLiteral("after\n"));
    }

    void storedToolPathIsRunWhenItExists()
    {
        // The copy at the path the user stored (in a folder with a space) runs, whatever the search path holds.
        const QString folder = _files.filePath(QStringLiteral("my tools"));
        QVERIFY(QDir().mkpath(folder));
        const QString tool = folder + QStringLiteral("/gifski");
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script prints its argument count and first argument, so "a b" must arrive as one
        // word to give "got 1: a b".
        script.write("#!/bin/sh\necho \"stored gifski got $#: $1\"\n");
        script.close();
        // Owner execute permission lets the shell run the script directly.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        SettingsBridge::setSetting(QStringLiteral("gifskiPath"), tool);
        const QString command = await(cli().toolCommand(QStringLiteral("gifski")));
        // The stored path is returned shell-quoted because its folder name holds a space, and
        // run() takes the command as shell text.
        QCOMPARE(command, shellWords::quote(tool));
        const RunResult result = await(cli().run(command, {QStringLiteral("a b")}));
        QCOMPARE(result.stdout, QStringLiteral("stored gifski got 1: a b\n"));

        // A stored path that is gone, or none at all, gives the bare name.
        QVERIFY(QFile::remove(tool));
        // The file is gone, so the stored value is ignored and the bare name is returned.
        QCOMPARE(await(cli().toolCommand(QStringLiteral("gifski"))), QStringLiteral("gifski"));
        SettingsBridge::setSetting(QStringLiteral("gifskiPath"), engine::Value());
        // "GIFSKI" gives "gifski", so the name is lowercased before the settings are looked up.
        QCOMPARE(await(cli().toolCommand(QStringLiteral("GIFSKI"))), QStringLiteral("gifski"));
        QCOMPARE(await(cli().toolCommand(QStringLiteral("ffprobe"))), QStringLiteral("ffprobe"));
    }

    void autoDetectionStoredWhatItFound_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("names"); // searched in this order
        QTest::newRow("ffmpeg") << "ffmpegPath" << QStringList{"ffmpeg"};
        QTest::newRow("gallery-dl") << "galleryDlPath" << QStringList{"gallery-dl"};
        QTest::newRow("yt-dlp") << "ytDlpPath" << QStringList{"yt-dlp"};
        // Debian's ImageMagick 6 has only `convert`; 7-Zip may come as `7zz` or as p7zip's `7z`.
        QTest::newRow("imagemagick") << "imagemagickPath" << QStringList{"magick", "convert"};
        QTest::newRow("7-Zip") << "sevenZipPath" << QStringList{"7zz", "7z"};
    }
    void autoDetectionStoredWhatItFound()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, names);
        // What the user's login shell finds, asked directly.
        QString expected;
        // Names are tried in the listed order and the first one found wins, e.g. magick before
        // convert for ImageMagick.
        for (const QString &name : names) {
            QProcess which;
            // -l makes it a login shell, so the PATH from the user's profile applies, as in the
            // runner's own detection.
            which.start(passwordDatabaseLoginShell()->path(), {QStringLiteral("-l"), QStringLiteral("-c"),
                                                               QStringLiteral("which ") + name});
            QVERIFY(which.waitForFinished());
            if (which.exitCode() == 0) {
                expected = QString::fromUtf8(which.readAllStandardOutput()).trimmed();
                break;
            }
        }
        const engine::Value stored = SettingsBridge::getSetting(key);
        // When nothing is found, detection must store null rather than an empty string.
        if (expected.isEmpty()) {
            QVERIFY(engine::isNull(stored));
        } else {
            QCOMPARE(stored.toString(), expected);
            QVERIFY(QFileInfo(expected).isFile());
        }
    }

    void autoDetectionKeepsAStoredPath()
    {
        // A fresh runner's detection reads the store again; a path there, even one that is gone, stays untouched.
        SettingsBridge::setSetting(QStringLiteral("ffmpegPath"), QStringLiteral("/opt/nowhere/ffmpeg"));
        testSupport::LogCapture console;
        // A separate Cli, so its init reads the store and runs detection again; the shared cli()
        // already finished its own.
        Cli fresh;
        await(fresh.init());
        QCOMPARE(SettingsBridge::getSetting(QStringLiteral("ffmpegPath")).toString(), QStringLiteral("/opt/nowhere/ffmpeg"));
        // The log line shows the stored value was kept instead of being detected again.
        QCOMPARE(console.count(QStringLiteral("[CLI] ffmpeg: Using existing path: /opt/nowhere/ffmpeg")), 1);
        QCOMPARE(console.count(QStringLiteral("[CLI] CLI tool auto-detection completed")), 1);
        // A second call does nothing.
        await(fresh.init());
        // One "Auto-detecting" line over both init calls proves the second call returned early.
        QCOMPARE(console.count(QStringLiteral("[CLI] Auto-detecting CLI tool paths...")), 1);
        // Clears the path that does not exist, so later tests do not find it stored.
        SettingsBridge::setSetting(QStringLiteral("ffmpegPath"), engine::Value());
    }

    void mediaDurationComesFromFfprobe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("two-second clip") << QStringLiteral("clip two.mp4") << QStringLiteral("2") << qint64(2000);
        QTest::newRow("half-second clip") << QStringLiteral("half's.mkv") << QStringLiteral("0.5") << qint64(500);
        QTest::newRow("text file") << QStringLiteral("notes.txt") << QStringLiteral("text") << qint64(-1);
        QTest::newRow("still image (N/A)") << QStringLiteral("still.png") << QStringLiteral("image") << qint64(-1);
        QTest::newRow("missing file") << QStringLiteral("gone.mp4") << QStringLiteral("none") << qint64(-1);
    }
    void mediaDurationComesFromFfprobe()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(qint64, expected);
        QString path = _files.filePath(name);
        // The kind picks how the file is made: "text" is not media, "image" is a one-frame PNG,
        // "none" leaves the path absent, and any other value is a clip length in seconds.
        if (kind == u"text") {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a video\n");
        } else if (kind == u"image") {
            QVERIFY(QProcess::execute(QStringLiteral("ffmpeg"),
                                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("testsrc=size=32x32"), QStringLiteral("-frames:v"),
                                       QStringLiteral("1"), path}) == 0);
        } else if (kind != u"none") {
            path = makeClip(name, kind);
            QVERIFY(!path.isEmpty());
        }
        // The result is in milliseconds, or empty when ffprobe yields no duration.
        const std::optional<qint64> duration = await(cli().getMediaDuration(path));
        if (expected < 0) {
            QVERIFY(!duration.has_value());
        } else {
            QVERIFY(duration.has_value());
            // A 50 ms tolerance accepts small container rounding; for the 2000 ms row anything
            // from 1950 to 2050 passes.
            QVERIFY2(qAbs(*duration - expected) <= 50, qPrintable(QString::number(*duration)));
        }
    }

    void ffmpegAndFfprobeAreFound()
    {
        QVERIFY(await(cli().isFFmpegAvailable()));
        QVERIFY(await(cli().isFFprobeAvailable()));
    }
};

// QTEST_MAIN creates the application object that the event loop and the awaited tasks need, then
// runs the slots.
QTEST_MAIN(TestCliRun)
#include "test_cli_run.moc"
