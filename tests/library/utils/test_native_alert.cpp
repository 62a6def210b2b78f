/*
 * Checks how NativeAlert turns raw error strings into text for users, which missing tool it names,
 * how it lays out an alert, and how it sends that alert through the host. A TestHost is installed
 * once as the app endpoint. Before each test, and before each data row, its canned answers and
 * recorded requests are cleared. The pure functions are driven by data tables of input and
 * expected output. The sending tests give the host an answer for "showNativeAlert", run the
 * coroutine to the end with testSupport::finish, and then inspect the recorded request or the
 * console output.
 */
#include "library/utils/app_context.h"
#include "library/utils/native_alert.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_host.h"

#include <QTest>

using namespace engine;
// Registers Content as a metatype so that it can be a column type in QTest data tables; addColumn
// and QFETCH need this.
Q_DECLARE_METATYPE(NativeAlert::Content)

class TestNativeAlert : public QObject
{
    Q_OBJECT

    testSupport::TestHost _host;

private Q_SLOTS:
    // Runs once before every test function, pointing the app context at the test host so that
    // NativeAlert's host calls reach it.
    void initTestCase() { appContext::set(_host.appEndpoint(), nullptr); }
    // Runs before each test function and each data row, so an answer or request from one row never
    // leaks into the next.
    void init()
    {
        _host.resetAnswers();
        _host.clearRequests();
    }

    // The expected values pin down the cleanup rules: an "Exception: " prefix is dropped and the
    // first letter is capitalised; a path after "Failed to minify" becomes a quoted file name; and
    // known system messages are replaced by fixed wording.
    void formatting_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << "" << "An unexpected error occurred";
        QTest::newRow("exception prefix, lower case") << "Exception: something broke" << "Something broke";
        QTest::newRow("panel's missing ffmpeg")
            << "Failed to minify /v/clip.mp4: Exception: FFmpeg is not installed or not found in PATH. Please install "
               "FFmpeg to compress videos."
            << "FFmpeg is required but not installed. Please install FFmpeg to continue.";
        QTest::newRow("shell did not find gifski")
            << "ProcessException: Process failed with exit code: 127\nError: sh: 1: gifski: not found\n  Command: "
               "gifski -o /v/a.gif"
            << "Gifski is required but not installed. Please install Gifski to continue.";
        QTest::newRow("magick command not found")
            << "zsh: command not found: magick" << "ImageMagick is required but not installed. Please install "
                                                   "ImageMagick to continue.";
        // ffprobe is named here but the exit code is 1, not 127, so this is reported as an
        // unreadable video rather than a missing tool.
        QTest::newRow("an unreadable video names ffprobe but no tool is missing")
            << "Failed to minify /v/broken.mp4: Exception: Error getting video duration: ProcessException: Process "
               "failed with exit code: 1\nError: /v/broken.mp4: Invalid data found when processing input\n  Command: "
               "ffprobe -v error -show_entries format=duration /v/broken.mp4"
            << "Unable to read video file \"broken.mp4\". The file may be corrupted or in an unsupported format.";
        QTest::newRow("video duration without a file name")
            << "Exception: Error getting video duration"
            << "Unable to read video file. The file may be corrupted or in an unsupported format.";
        QTest::newRow("no output path with a file name")
            << "Failed to minify /p/photo.png: Exception: Minification failed, no output path returned"
            << "Failed to process \"photo.png\". Please try again or check if the file is valid.";
        QTest::newRow("no output path without a file name")
            << "Minification failed, no output path returned"
            << "Processing failed. Please try again or check if the file is valid.";
        QTest::newRow("permission denied with a file name")
            << "Failed to minify /home/me/photo.png: Permission denied"
            << "Error with \"photo.png\": Permission denied - unable to access the file";
        QTest::newRow("no such file without a file name")
            << "Exception: No such file or directory" << "File not found or has been moved";
        QTest::newRow("invalid argument") << "Invalid argument" << "Invalid file format or corrupted file";
        QTest::newRow("file exists") << "File exists" << "A file with this name already exists";
        QTest::newRow("directory not empty") << "Directory not empty" << "Folder is not empty";
        QTest::newRow("operation not permitted") << "Operation not permitted" << "Operation not allowed by system";
        QTest::newRow("network unreachable") << "Network is unreachable" << "Network connection issue";
        QTest::newRow("connection refused") << "Connection refused" << "Unable to connect to service";
        QTest::newRow("timeout") << "Timeout" << "Operation timed out - please try again";
        QTest::newRow("out of memory") << "Out of memory" << "Not enough memory available";
        QTest::newRow("disk full") << "Disk full" << "Not enough disk space available";
        // The input has "Disk full" first, yet "Permission denied" wins, so the known-message
        // table is searched in its own order, not by position in the error.
        QTest::newRow("first known message in table order wins")
            << "Disk full; Permission denied" << "Permission denied - unable to access the file";
        // The lower-case text matches no table entry and only gets its first letter capitalised.
        QTest::newRow("known messages are case-sensitive") << "permission denied" << "Permission denied";
        QTest::newRow("cleaned up and given the file name")
            << "Failed to minify /p/photo.png: Exception: something odd happened"
            << "Error processing \"photo.png\": Something odd happened";
        // A single-level path is replaced in place by the quoted file name. The next row shows
        // that a deeper path is removed and its name used as the file name instead.
        QTest::newRow("a path to the file is shortened to its quoted name")
            << "Exception: cannot write /photo.png" << "Cannot write \"photo.png\"";
        QTest::newRow("a deep path goes with its folders")
            << "Exception: cannot write /home/me/out/photo.png" << "Error processing \"photo.png\": Cannot write ";
        // Stripping the prefix leaves an empty string, which falls back to the same text as an
        // empty error.
        QTest::newRow("nothing left after clean-up") << "Exception: " << "An unexpected error occurred";
    }
    void formatting()
    {
        QFETCH(QString, error);
        QFETCH(QString, expected);
        QCOMPARE(NativeAlert::formatErrorMessage(error), expected);
    }

    // A tool is named only with a sign of absence, such as exit code 127 or "not found". A tool
    // that ran and failed, or a "not found" that names no tool, gives none.
    void missingToolNeedsASignThatSomethingIsMissing_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("tool");
        QTest::newRow("ffmpeg ran and failed")
            << "ProcessException: Process failed with exit code: 1\nError: Conversion failed!\n  Command: ffmpeg -i a"
            << "";
        QTest::newRow("gif conversion failed") << "[_CliConvertToGif] Error: bad frame" << "";
        QTest::newRow("exit code 127 from the shell")
            << "ProcessException: Process failed with exit code: 127\nError: \n  Command: 7zz a x.7z" << "7z";
        // ffprobe is reported as "ffmpeg", and the 7zz command in the previous row as "7z", so the
        // result is the tool to install, not the command that failed.
        QTest::newRow("not found in PATH") << "ffprobe not found in PATH" << "ffmpeg";
        QTest::newRow("nothing named") << "Input file not found" << "";
    }
    void missingToolNeedsASignThatSomethingIsMissing()
    {
        QFETCH(QString, error);
        QFETCH(QString, tool);
        // value_or(QString()) turns "no tool" into an empty string, so the table can write it as
        // "".
        QCOMPARE(NativeAlert::missingTool(error).value_or(QString()), tool);
    }

    // One error gives the title "Something went wrong" and its cleaned message. Several errors
    // give bullets for at most the first three plus a count of the rest: five errors show three
    // and "... and 2 more issues". A missing tool in any error puts an "Install <tool>" button
    // first.
    void alertLayouts_data()
    {
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<NativeAlert::Content>("expected");
        QTest::newRow("one error")
            << QStringList{"Exception: could not finish"}
            << NativeAlert::Content{"Something went wrong", "Could not finish", {"Retry All", "Cancel"}};
        QTest::newRow("several errors")
            << QStringList{"Timeout", "Exception: x", "Disk full", "Exception: four", "Exception: five"}
            << NativeAlert::Content{"Multiple issues occurred",
                                    "• Operation timed out - please try again\n• X\n• Not enough disk space available\n"
                                    "• ... and 2 more issues",
                                    {"Retry All", "Cancel"}};
        QTest::newRow("two errors, nothing more to count")
            << QStringList{"Timeout", "Exception: x"}
            << NativeAlert::Content{"Multiple issues occurred",
                                    "• Operation timed out - please try again\n• X",
                                    {"Retry All", "Cancel"}};
        QTest::newRow("missing tool")
            << QStringList{"Failed to minify /v/a.mp4: Exception: ffprobe not found in PATH"}
            << NativeAlert::Content{"Something went wrong",
                                    "FFmpeg is required but not installed. Please install FFmpeg to continue.",
                                    {"Install FFmpeg", "Retry All", "Cancel"}};
        QTest::newRow("missing tool in a later error")
            << QStringList{"Timeout", "sh: 1: gifski: not found"}
            << NativeAlert::Content{"Multiple issues occurred",
                                    "• Operation timed out - please try again\n• Gifski is required but not "
                                    "installed. Please install Gifski to continue.",
                                    {"Install Gifski", "Retry All", "Cancel"}};
    }
    void alertLayouts()
    {
        QFETCH(QStringList, errors);
        QFETCH(NativeAlert::Content, expected);
        // QVERIFY fails the row if no content was produced. The fields are then compared one by
        // one so a failure shows which field differs.
        const std::optional<NativeAlert::Content> content = NativeAlert::contentFor(errors);
        QVERIFY(content);
        QCOMPARE(content->title, expected.title);
        QCOMPARE(content->message, expected.message);
        QCOMPARE(content->buttons, expected.buttons);
    }

    void showErrorsSendsTheCriticalAlertAndReturnsThePressedButton()
    {
        // The canned answer plays the user pressing "Retry All", and showErrors is expected to
        // pass that text back unchanged.
        _host.answer(QStringLiteral("showNativeAlert"), MethodResult::success(QStringLiteral("Retry All")));
        const std::optional<QString> choice =
            testSupport::finish(NativeAlert::showErrors({QStringLiteral("Exception: could not finish")}));
        QCOMPARE(choice, QStringLiteral("Retry All"));
        const auto requests = _host.requestsFor(QStringLiteral("showNativeAlert"));
        QCOMPARE(requests.size(), 1);
        // The request carries the same title, message and buttons as contentFor, plus style
        // "critical".
        QCOMPARE(requests.first().arguments,
                 Value(ValueMap{{"title", "Something went wrong"},
                                {"message", "Could not finish"},
                                {"style", "critical"},
                                {"buttons", ValueList{"Retry All", "Cancel"}}}));
    }

    // An empty error list gives no choice and sends no request to the host.
    void noErrorsShowNothing()
    {
        QCOMPARE(testSupport::finish(NativeAlert::showErrors({})), std::nullopt);
        QVERIFY(_host.requestsFor(QStringLiteral("showNativeAlert")).isEmpty());
    }

    // Both a host error and a host with no handler for the method must end the same way.
    void aFailedAlertReturnsNoneAndPrintsTheAlert_data()
    {
        QTest::addColumn<bool>("hostError");
        QTest::newRow("host error") << true;
        QTest::newRow("no handler") << false;
    }
    void aFailedAlertReturnsNoneAndPrintsTheAlert()
    {
        QFETCH(bool, hostError);
        _host.answer(QStringLiteral("showNativeAlert"),
                     hostError ? MethodResult::error(QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("Invalid arguments"))
                               : MethodResult::notImplemented());
        // The capture is created before the call so that the fallback print is caught.
        testSupport::LogCapture console;
        const std::optional<QString> choice = testSupport::finish(
            NativeAlert::showAlert(QStringLiteral("Title"), QStringLiteral("Body"), {QStringLiteral("Cancel")}));
        QCOMPARE(choice, std::nullopt);
        QVERIFY(console.contains(QStringLiteral("Native alert failed: ")));
        // When the host cannot show the alert, its title and body are printed to the console in
        // this form instead.
        QVERIFY(console.contains(QStringLiteral("Alert - Title: Body")));
    }
};

// Builds a QCoreApplication main, with no GUI application.
QTEST_GUILESS_MAIN(TestNativeAlert)
#include "test_native_alert.moc"
