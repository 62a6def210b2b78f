// The tool rows of the settings window in the running program: typing, Find, Browse and Install, and what the
// app library's availability checks make of the paths the rows store.
#include "settings_window_fixture.h"

#include "host/settings_window/install_guide.h"
#include "host/settings_window/tool_path_row.h"
#include "host/settings_window/tools_card.h"
#include "library/services/cli_tool_availability_service.h"
#include "library/utils/cli.h"
#include "tests/support/log_capture.h"

#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace settingsWindowTest;
using engine::Value;

// Every test function shares one running program, so each one measures what it expects against a
// count taken just before it acts, and init puts PATH back and clears the table keys before each
// function and data row.
class TestToolRows : public QObject
{
    Q_OBJECT

private:
    // Owns the started program; cleanupTestCase resets it, which shuts the program down after the
    // last test.
    std::unique_ptr<AppDelegate> _program;
    MainPanelWindow *_window = nullptr;
    // Keeps every settings event the window sends for the whole run; tests compare only the slice
    // after their own "before" count.
    std::unique_ptr<SettingsEventRecorder> _events;
    // Holds the made scripts and the link folders for the Find rows; all of it goes when the test
    // object is destroyed.
    QTemporaryDir _files;
    // PATH as the process started; init writes it back because the Find test replaces PATH for the
    // host.
    QByteArray _path;

    // Opens the settings window through the channel on every call, so a test works even if an
    // earlier one closed it; it gives null when no window opens, and callers verify that.
    ToolPathRow *row(const QString &key)
    {
        SettingsWindow *settings = openThroughTheChannel(*_window);
        return settings ? settings->toolsCard()->row(key) : nullptr;
    }

    // Writes a two-line shell script that exits 0; only the executable flag decides whether it can
    // be run.
    QString makeFile(const QString &name, bool executable)
    {
        const QString path = _files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        // Without ExeOwner the file exists and is readable but cannot be run, which gives the
        // "plain" case its problem text.
        file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // A search path holding links to `names` only (they must exist on the machine).
    QString searchPathWith(const QString &folder, const QStringList &names)
    {
        // Names that findExecutable cannot resolve are skipped, so the folder holds only links to
        // tools this machine has.
        const QString bin = _files.filePath(folder);
        QDir().mkpath(bin);
        for (const QString &name : names) {
            // Resolved against the PATH init restored, since the Find test only replaces PATH
            // after building this folder.
            const QString target = QStandardPaths::findExecutable(name);
            if (!target.isEmpty())
                QFile::link(target, bin + QLatin1Char('/') + name);
        }
        return bin;
    }

private Q_SLOTS:
    // The stored settings file and the file dialog history are removed first, so nothing from an
    // earlier run fills a row or a dialog.
    void initTestCase()
    {
        QFile::remove(nativeStore().fileName());
        forgetFileDialogHistory();
        _path = qgetenv("PATH");
        _program = hostTest::startProgram();
        _window = _program->mainWindow();
        _events = std::make_unique<SettingsEventRecorder>(*_window);
        // Both services start up asynchronously; the long timeouts cover a slow first scan of the
        // search path.
        QTRY_VERIFY_WITH_TIMEOUT(cli().isInitialized(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(cliToolAvailability().isInitialized(), 20000);
        // The first availability check must finish here, or its refresh log lines would be counted
        // by the typing test.
        QTRY_VERIFY(!cliToolAvailability().isChecking());
        clearTableKeys();
    }

    void cleanupTestCase() { _program.reset(); }

    void init()
    {
        qputenv("PATH", _path);
        clearTableKeys();
    }

    // Buttons are checked left to right by their x position, so Find, Install and Browse must
    // appear in that order on every row.
    void rowsAreLaidOutAsTheirTableSays()
    {
        SettingsWindow *settings = openThroughTheChannel(*_window);
        QStringList names;
        QStringList placeholders;
        for (ToolPathRow *row : settings->toolsCard()->rows()) {
            names << row->info().toolName;
            placeholders << row->field()->placeholderText();
            QCOMPARE(row->findButton()->text(), QStringLiteral("Find"));
            QCOMPARE(row->installButton()->text(), QStringLiteral("Install"));
            QCOMPARE(row->browseButton()->text(), QStringLiteral("Browse"));
            QVERIFY(row->findButton()->x() < row->installButton()->x());
            QVERIFY(row->installButton()->x() < row->browseButton()->x());
        }
        // The six rows in card order; the Install test expects the same six, in the same order.
        QCOMPARE(names, QStringList({"FFmpeg", "Gifski", "ImageMagick", "gallery-dl", "yt-dlp", "7z"}));
        QCOMPARE(placeholders.first(), QStringLiteral("Path to ffmpeg binary"));
        QCOMPARE(placeholders.last(), QStringLiteral("Path to 7z binary"));
    }

    // Each keystroke stores and announces the whole text so far, while the availability service
    // waits out its debounce and refreshes only once.
    void typingAnnouncesEachTextAndTheChecksRefreshOnce()
    {
        ToolPathRow *ffmpeg = row(QStringLiteral("ffmpegPath"));
        QVERIFY(ffmpeg);
        QTRY_VERIFY(!cliToolAvailability().isChecking());
        const QString typed = QStringLiteral("/usr/bin/ffmpeg");
        // Events from earlier tests are already in the recorder, so only those after this count
        // are compared.
        const qsizetype before = _events->changesOf(QStringLiteral("ffmpegPath")).size();
        testSupport::LogCapture log;
        const QString refreshed = QStringLiteral("[CLI_AVAIL] Debounce timer fired, refreshing...");

        ffmpeg->field()->setFocus();
        QTest::keyClicks(ffmpeg->field(), typed);

        // One expected value per prefix: "/", "/u", "/us" and so on up to the full 15-character
        // path.
        QList<Value> expected;
        for (qsizetype length = 1; length <= typed.size(); ++length)
            expected << Value(typed.left(length));
        QTRY_COMPARE(_events->changesOf(QStringLiteral("ffmpegPath")).mid(before), expected);
        QCOMPARE(SettingsBridge::getSetting(QStringLiteral("ffmpegPath")), Value(typed));
        // The debounce collapses all 15 changes into this one refresh.
        QTRY_COMPARE(log.count(refreshed), 1);
        QTRY_VERIFY(!cliToolAvailability().isChecking());
        // Well past another debounce period no second refresh comes.
        QTest::qWait(CliToolAvailabilityService::debounceMs * 3);
        QCOMPARE(log.count(refreshed), 1);
        // The service still logs every change it hears, one per keystroke, 15 here, even though it
        // refreshes only once.
        QCOMPARE(log.count(QStringLiteral("[CLI_AVAIL] Settings changed: ")), typed.size());
        // Holds only on a machine where ffmpeg is installed at that path.
        QVERIFY(cliToolAvailability().isToolAvailable(QStringLiteral("ffmpeg")));
    }

    // The row judges the path as soon as it is typed, so its problem is compared at once, while
    // the service's own verdict arrives later through its log.
    void storedPathThatCannotBeRunIsUnavailableAndTheRowSaysSo()
    {
        const QString notExecutable = makeFile(QStringLiteral("ffmpeg-not-executable"), false);
        ToolPathRow *ffmpeg = row(QStringLiteral("ffmpegPath"));
        testSupport::LogCapture log;
        ffmpeg->field()->setFocus();
        // Selecting all first makes the typed path replace whatever the field held.
        ffmpeg->field()->selectAll();
        QTest::keyClicks(ffmpeg->field(), notExecutable);
        QCOMPARE(ffmpeg->problem(), QStringLiteral("Not an executable file: the tool counts as unavailable."));
        // The problem also goes into the field's accessible description, so it is not shown by
        // colour or layout alone.
        QVERIFY(ffmpeg->field()->accessibleDescription().contains(ffmpeg->problem()));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[CLI_AVAIL] ffmpeg at custom path is not executable")), 10000);
        QTRY_VERIFY(!cliToolAvailability().isChecking());
        QVERIFY(!cliToolAvailability().isToolAvailable(QStringLiteral("ffmpeg")));

        // Emptied again, the search path's ffmpeg counts.
        ffmpeg->field()->selectAll();
        // Backspace on the full selection empties the field; an empty path has no problem, and the
        // service falls back to the search path.
        QTest::keyClick(ffmpeg->field(), Qt::Key_Backspace);
        QCOMPARE(ffmpeg->problem(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(cliToolAvailability().isToolAvailable(QStringLiteral("ffmpeg")), 10000);
    }

    // Each row names a kind of path to build; the empty name leaves the path empty, and an empty
    // problem means the row shows none.
    void rowSaysWhatIsWrongWithAPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("runnable file") << QStringLiteral("runnable") << QString();
        QTest::newRow("file that cannot be run") << QStringLiteral("plain")
                                                 << QStringLiteral("Not an executable file: the tool counts as unavailable.");
        QTest::newRow("folder") << QStringLiteral("folder")
                                << QStringLiteral("This is a folder, not a binary: the tool is looked for on your PATH instead.");
        QTest::newRow("nothing there") << QStringLiteral("gone")
                                       << QStringLiteral("No file at this path: the tool is looked for on your PATH instead.");
    }
    // The static check and the row must agree, and the row must follow a value written straight to
    // the store rather than typed.
    void rowSaysWhatIsWrongWithAPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        // Stays empty for the "empty" row, because none of the branches matches it.
        QString path;
        if (name == u"runnable")
            path = makeFile(name, true);
        else if (name == u"plain")
            path = makeFile(name, false);
        else if (name == u"folder")
            path = _files.path();
        else if (name == u"gone")
            path = _files.filePath(QStringLiteral("gone"));
        QCOMPARE(ToolPathRow::problemWith(path), problem);
        ToolPathRow *gifski = row(QStringLiteral("gifskiPath"));
        SettingsBridge::setSetting(QStringLiteral("gifskiPath"), path);
        // The open window shows what the store holds, also when something else wrote it.
        QCOMPARE(gifski->path(), path);
        QCOMPARE(gifski->problem(), problem);
    }

    // Found is the file name expected under the row's link folder; when it is empty the row
    // expects the alert text instead.
    void findFillsTheTrimmedPathOrNamesWhatIsMissing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("onSearchPath");
        QTest::addColumn<QString>("found"); // empty: an alert instead
        QTest::addColumn<QString>("alertText");
        const QString missing7zz = QStringLiteral("7zz could not be found in your system PATH. Please install it or use "
                                                  "the Browse button to locate it manually.");
        QTest::newRow("ffmpeg present") << QStringLiteral("ffmpegPath") << QStringList{"ffmpeg"} << QStringLiteral("ffmpeg") << QString();
        // With both names on the path, 7zz is taken before 7z.
        QTest::newRow("7zz present") << QStringLiteral("sevenZipPath") << QStringList{"7zz", "7z"} << QStringLiteral("7zz") << QString();
        QTest::newRow("only p7zip's 7z") << QStringLiteral("sevenZipPath") << QStringList{"7z"} << QStringLiteral("7z") << QString();
        // The alert names 7zz even though 7z was also missing.
        QTest::newRow("no 7-Zip at all") << QStringLiteral("sevenZipPath") << QStringList{} << QString() << missing7zz;
        // An ffmpeg on the path does not satisfy a search for gifski.
        QTest::newRow("no gifski") << QStringLiteral("gifskiPath") << QStringList{"ffmpeg"} << QString()
                                   << QStringLiteral("gifski could not be found in your system PATH. Please install it "
                                                     "or use the Browse button to locate it manually.");
    }
    void findFillsTheTrimmedPathOrNamesWhatIsMissing()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, onSearchPath);
        QFETCH(QString, found);
        QFETCH(QString, alertText);
        // Each data row gets its own folder, named from its tag with spaces made underscores, for
        // example "7zz_present", so rows never see each other's links.
        const QString bin = searchPathWith(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')), onSearchPath);
        // The search runs with the host's own environment.
        qputenv("PATH", bin.toLocal8Bit());
        ToolPathRow *tool = row(key);
        const qsizetype before = _events->changesOf(key).size();
        QTest::mouseClick(tool->findButton(), Qt::LeftButton);
        if (!found.isEmpty()) {
            // The link's own path in the row's folder, for example ".../7zz_present/7zz", not the
            // file it points to.
            const QString expected = bin + QLatin1Char('/') + found;
            QTRY_COMPARE(tool->path(), expected);
            QCOMPARE(SettingsBridge::getSetting(key), Value(expected));
            // Exactly one change is announced for a Find that succeeds.
            QTRY_COMPARE(_events->changesOf(key).mid(before), QList<Value>{Value(expected)});
            QVERIFY(!shownAlert());
            return;
        }
        // Not found: the row shows a warning alert with a single OK button, and after OK both the
        // field and the store stay empty.
        QMessageBox *alert = waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Tool Not Found"));
        QCOMPARE(alert->informativeText(), alertText);
        QCOMPARE(alert->icon(), QMessageBox::Warning);
        QCOMPARE(buttonTitles(alert), QStringList{"OK"});
        QVERIFY(pressAlertButton(alert, QStringLiteral("OK")));
        QCOMPARE(tool->path(), QString());
        QVERIFY(engine::isNull(SettingsBridge::getSetting(key)));
    }

    // Clicking Install on every row should send one openInstall event per row, six in all,
    // carrying the lowercased, normalised tool name.
    void installSendsTheNormalisedIdentifier()
    {
        SettingsWindow *settings = openThroughTheChannel(*_window);
        const qsizetype before = _events->named(QStringLiteral("openInstall")).size();
        for (ToolPathRow *tool : settings->toolsCard()->rows())
            QTest::mouseClick(tool->installButton(), Qt::LeftButton);
        QStringList sent;
        QTRY_COMPARE(_events->named(QStringLiteral("openInstall")).size(), before + 6);
        for (const engine::MethodCall &call : _events->named(QStringLiteral("openInstall")).mid(before))
            sent << call.arguments.toString();
        QCOMPARE(sent, QStringList({"ffmpeg", "gifski", "imagemagick", "gallery-dl", "yt-dlp", "7z"}));
    }

    // Matching ignores case; magick, convert and magick.exe all mean ImageMagick, 7zz means 7z,
    // and an unknown name is lowercased with its underscores made hyphens, so "Some_New_Tool"
    // gives "some-new-tool".
    void toolNamesAreNormalised_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("ImageMagick") << QStringLiteral("ImageMagick") << QStringLiteral("imagemagick");
        QTest::newRow("magick") << QStringLiteral("magick") << QStringLiteral("imagemagick");
        QTest::newRow("CONVERT") << QStringLiteral("CONVERT") << QStringLiteral("imagemagick");
        QTest::newRow("magick.exe") << QStringLiteral("magick.exe") << QStringLiteral("imagemagick");
        QTest::newRow("7zz") << QStringLiteral("7zz") << QStringLiteral("7z");
        QTest::newRow("7Z") << QStringLiteral("7Z") << QStringLiteral("7z");
        QTest::newRow("gallery_dl") << QStringLiteral("gallery_dl") << QStringLiteral("gallery-dl");
        QTest::newRow("YTDLP") << QStringLiteral("YTDLP") << QStringLiteral("yt-dlp");
        QTest::newRow("yt_dlp") << QStringLiteral("yt_dlp") << QStringLiteral("yt-dlp");
        QTest::newRow("FFmpeg") << QStringLiteral("FFmpeg") << QStringLiteral("ffmpeg");
        QTest::newRow("other with underscores") << QStringLiteral("Some_New_Tool") << QStringLiteral("some-new-tool");
    }
    void toolNamesAreNormalised()
    {
        QFETCH(QString, name);
        QFETCH(QString, identifier);
        QCOMPARE(normalizedToolIdentifier(name), identifier);
    }

    void browseOffersRunnableFilesAndTakesTheChosenOne_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    // The script's name has a space in it, so the stored path must survive spaces; the dialog is
    // found by its object name and must allow picking one existing file only.
    void browseOffersRunnableFilesAndTakesTheChosenOne()
    {
        QFETCH(bool, confirm);
        const QString tool = makeFile(QStringLiteral("my gifski"), true);
        ToolPathRow *gifski = row(QStringLiteral("gifskiPath"));
        const qsizetype before = _events->changesOf(QStringLiteral("gifskiPath")).size();
        QTest::mouseClick(gifski->browseButton(), Qt::LeftButton);
        QFileDialog *dialog = waitForFileDialog(QStringLiteral("browseDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select gifski binary"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        if (!confirm) {
            dialog->reject();
            // A short wait lets any queued handling of the rejection run before the test checks
            // that nothing changed.
            QTest::qWait(50);
            QCOMPARE(gifski->path(), QString());
            QVERIFY(_events->changesOf(QStringLiteral("gifskiPath")).mid(before).isEmpty());
            return;
        }
        // The directory is set first so that selectFile resolves the script inside it.
        dialog->setDirectory(_files.path());
        dialog->selectFile(tool);
        // The cast reaches QDialog's public accept, which is virtual, so the file dialog's own
        // accept still runs.
        static_cast<QDialog *>(dialog)->accept();
        QTRY_COMPARE(gifski->path(), tool);
        QCOMPARE(SettingsBridge::getSetting(QStringLiteral("gifskiPath")), Value(tool));
        QTRY_COMPARE(_events->changesOf(QStringLiteral("gifskiPath")).mid(before), QList<Value>{Value(tool)});
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order, each data row
// separately.
QTEST_MAIN(TestToolRows)
#include "test_tool_rows.moc"
