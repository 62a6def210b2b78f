// Shell quoting, secret masking, the run error's text form and the tool helper's tables.

#include "library/utils/cli/run_result.h"
#include "library/utils/cli/shell_words.h"
#include "library/utils/cli/tool_catalogue.h"
#include "library/utils/cli_tool_helper.h"

#include <QCoroTask>
#include <QDesktopServices>
#include <QTest>

// Takes the place of the desktop's https handler. QDesktopServices calls it through the slot named
// "open", so it must stay a slot.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Every address opened, in order.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

class TestCliWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each argument is quoted for a POSIX shell.
    void quote_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        // Every argument is wrapped in single quotes, even plain ones.
        QTest::newRow("plain") << "a" << "'a'";
        // An empty argument still becomes a pair of quotes, so it stays one word.
        QTest::newRow("empty") << "" << "''";
        // A single quote closes the quoted part, adds an escaped quote and reopens: it's becomes
        // 'it'\''s'.
        QTest::newRow("single quote") << "it's" << "'it'\\''s'";
        // Two quotes trace as: open ', then '\'' , then '\'' again, then close '.
        QTest::newRow("only quotes") << "''" << "''\\'''\\'''";
        // Nothing is special inside single quotes, so $, backticks, double quotes, backslash and ;
        // pass through unchanged.
        QTest::newRow("specials stay literal") << "$x `y` \"z\" \\ ;" << "'$x `y` \"z\" \\ ;'";
    }
    void quote()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(shellWords::quote(argument), quoted);
    }

    void maskHidesEverySecret()
    {
        const QStringList secrets{QStringLiteral("pass"), QStringLiteral("password1"), QString()};
        // Every occurrence of each secret becomes eight asterisks, whatever its length. password1
        // is masked whole even though pass is listed first; masking pass first would leave "word1"
        // showing. The empty secret changes nothing.
        QCOMPARE(shellWords::mask(QStringLiteral("-ppassword1 and pass"), secrets),
                 QStringLiteral("-p******** and ********"));
        // A secret with a quote is masked before quoting, so its escaped form never shows.
        QCOMPARE(shellWords::loggable({QStringLiteral("-pit's")}, {QStringLiteral("it's")}),
                 QStringLiteral("'-p********'"));
    }

    void runErrorText()
    {
        // what() gives "ProcessException: ", the message with secrets masked, a newline, and then
        // the command. The command is the program and its arguments joined by spaces, with secrets
        // masked, and here it is unquoted: the argument "x y.7z" shows bare.
        const RunError error(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-psecret"), QStringLiteral("x y.7z")},
                             QStringLiteral("Process failed with exit code: 2\nError: wrong secret"),
                             {QStringLiteral("secret")});
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("ProcessException: Process failed with exit code: 2\nError: wrong ********\n"
                                "  Command: 7zz a -p******** x y.7z"));
    }

    // Maps tool names to the names shown to the user.
    void displayNames_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("name");
        QTest::newRow("ffmpeg") << "ffmpeg" << "FFmpeg";
        // Lookup ignores case: FFMPEG gives FFmpeg.
        QTest::newRow("capitals") << "FFMPEG" << "FFmpeg";
        QTest::newRow("gallery-dl") << "gallery-dl" << "gallery-dl";
        QTest::newRow("gifski") << "gifski" << "Gifski";
        QTest::newRow("yt-dlp") << "yt-dlp" << "yt-dlp";
        QTest::newRow("7z") << "7z" << "7-Zip";
        QTest::newRow("imagemagick") << "ImageMagick" << "ImageMagick";
        // ffprobe and unknown tools keep the name exactly as given.
        QTest::newRow("ffprobe stays") << "ffprobe" << "ffprobe";
        QTest::newRow("unknown unchanged") << "Zstd" << "Zstd";
    }
    // The install button text is "Install " followed by the display name, in every row.
    void displayNames()
    {
        QFETCH(QString, tool);
        QFETCH(QString, name);
        QCOMPARE(CliToolHelper::getDisplayName(tool), name);
        QCOMPARE(CliToolHelper::getInstallButtonText(tool), QStringLiteral("Install ") + name);
    }

    void missingToolSigns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tool"); // empty: none
        QTest::newRow("shell complaint about magick") << "zsh: command not found: magick" << "imagemagick";
        // Any mention of convert points to imagemagick, even an ordinary failure message.
        QTest::newRow("any convert") << "Failed to convert the image" << "imagemagick";
        // "not found in PATH" points to ffmpeg, even when another tool is named first.
        QTest::newRow("not found in PATH is ffmpeg's") << "gifski: not found in PATH" << "ffmpeg";
        QTest::newRow("ffprobe") << "sh: 1: ffprobe: not found" << "ffmpeg";
        QTest::newRow("youtube-dl") << "YOUTUBE-DL missing" << "yt-dlp";
        QTest::newRow("gallery_dl") << "No module named gallery_dl" << "gallery-dl";
        QTest::newRow("gifski") << "bash: gifski: command not found" << "gifski";
        // Found in the Command line of a run error's text.
        QTest::newRow("7zz in a run error") << "ProcessException: No such file or directory\n  Command: 7zz a x.7z"
                                            << "7z";
        QTest::newRow("sevenzip") << "brew install sevenzip failed" << "7z";
        // No sign gives no value, which value_or turns into the empty string.
        QTest::newRow("nothing") << "Permission denied" << "";
    }
    void missingToolSigns()
    {
        QFETCH(QString, text);
        QFETCH(QString, tool);
        QCOMPARE(CliToolHelper::detectMissingTool(text).value_or(QString()), tool);
    }

    void firstErrorNamingATool()
    {
        // The first message that names a tool decides. The second message gives gifski, and the
        // third, which would give imagemagick, is not reached.
        QCOMPARE(CliToolHelper::detectMissingToolFromErrors(
                     {QStringLiteral("Disk full"), QStringLiteral("gifski was not found"), QStringLiteral("no magick")}),
                 std::optional<QString>(QStringLiteral("gifski")));
        QVERIFY(!CliToolHelper::detectMissingToolFromErrors({QStringLiteral("Disk full")}).has_value());
        // An empty list gives no value.
        QVERIFY(!CliToolHelper::detectMissingToolFromErrors({}).has_value());
    }

    void installationGuides()
    {
        for (const QString &tool : {QStringLiteral("ffmpeg"), QStringLiteral("gallery-dl"), QStringLiteral("gifski"),
                                    QStringLiteral("yt-dlp"), QStringLiteral("7z"), QStringLiteral("imagemagick")}) {
            // Upper-cased names still find a guide, and each guide is an https address.
            const std::optional<QUrl> url = CliToolHelper::getInstallationUrl(tool.toUpper());
            QVERIFY2(url && url->isValid() && url->scheme() == u"https", qPrintable(tool));
        }
        // ffprobe has no guide.
        QVERIFY(!CliToolHelper::getInstallationUrl(QStringLiteral("ffprobe")).has_value());

        // Opening goes to the desktop's handler of web addresses; ffprobe has no guide and opens nothing.
        UrlRecorder recorder;
        // Sends https openings to the recorder's "open" slot; the handler is unset afterwards, so
        // later code uses the desktop again.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        // QCoro::waitFor runs each coroutine to completion before the next starts.
        QCoro::waitFor(CliToolHelper::openInstallationGuide(QStringLiteral("gifski")));
        QCoro::waitFor(CliToolHelper::openInstallationGuide(QStringLiteral("ffprobe")));
        QCoro::waitFor(CliToolHelper::openInstallationGuide(QStringLiteral("unknown")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Only gifski's guide was opened, once.
        QCOMPARE(recorder.opened, QList<QUrl>{*CliToolHelper::getInstallationUrl(QStringLiteral("gifski"))});
    }

    // all() lists seven tools, ffprobe among them. detectionOrder has an order of its own and
    // gives six settings keys.
    void catalogueOrders()
    {
        QStringList ids;
        for (const CliTool &tool : toolCatalogue::all())
            ids << tool.id;
        QCOMPARE(ids, QStringList({"ffmpeg", "ffprobe", "imagemagick", "yt-dlp", "gallery-dl", "gifski", "7z"}));
        QStringList keys;
        for (const CliTool *tool : toolCatalogue::detectionOrder())
            keys << tool->settingsKey;
        QCOMPARE(keys, QStringList({"ffmpegPath", "galleryDlPath", "gifskiPath", "ytDlpPath", "imagemagickPath",
                                    "sevenZipPath"}));
    }
};

QTEST_MAIN(TestCliWords)
#include "test_cli_words.moc"
