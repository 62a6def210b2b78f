// The "Debug & Maintenance" card in the running program: the log locations, clearing the cache, the debug report
// and its export.
#include "settings_window_fixture.h"

#include "host/settings_window/autostart_entry.h"
#include "host/settings_window/debug_button.h"
#include "host/settings_window/debug_report.h"
#include "host/settings_window/maintenance_actions.h"
#include "host/settings_window/maintenance_card.h"
#include "host/settings_window/maintenance_paths.h"
#include "library/utils/cli.h"

#include <QClipboard>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace settingsWindowTest;

// Drives the maintenance card of a running program and checks its alerts, the files it removes and
// the report it writes. Most tests open the settings window through the channel, press a tile by
// its title and answer the alert that follows; pressTile holds that sequence. initTestCase removes
// the store file, the file dialog history and the autostart entry before starting the program
// once, so the report in debugReportOnAFreshStoreHasTheLayout sees defaults. init clears the table
// keys before each test. The trees, links and reports the tests write go into _files, a temporary
// directory removed with the test object.
class TestMaintenanceActions : public QObject
{
    Q_OBJECT

private:
    // Owns the started program; cleanupTestCase resets it so the program shuts down before the
    // test object is destroyed.
    std::unique_ptr<AppDelegate> _program;
    // Main window of _program, not owned here; every tile press starts from it.
    MainPanelWindow *_window = nullptr;
    // Scratch space outside every cache location, so a link target or a written report is never
    // inside what a cache clear removes.
    QTemporaryDir _files;

    // Returns null when the card has no tile with that title, so the caller's QVERIFY fails
    // instead of the click crashing; otherwise returns whatever waitForAlert gives after the
    // click.
    QMessageBox *pressTile(const QString &title)
    {
        SettingsWindow *settings = openThroughTheChannel(*_window);
        DebugButton *tile = settings->maintenanceCard()->tile(title);
        if (!tile)
            return nullptr;
        QTest::mouseClick(tile, Qt::LeftButton);
        return waitForAlert();
    }

    // Builds a three-level tree with one small file at each level, so a removal has to recurse:
    // folder/a.bin, folder/nested/b.bin and folder/nested/deeper/c.bin.
    static void makeTree(const QString &folder)
    {
        // mkpath creates the folder itself along with both nested levels, so each file written
        // below has a parent.
        QDir().mkpath(folder + QStringLiteral("/nested/deeper"));
        for (const char *name : {"a.bin", "nested/b.bin", "nested/deeper/c.bin"}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
            file.write("cached");
        }
    }

private Q_SLOTS:
    // The store and the autostart entry are read at start-up, so they are removed before the
    // program starts, not after.
    void initTestCase()
    {
        QFile::remove(nativeStore().fileName());
        forgetFileDialogHistory();
        QFile::remove(autostartEntry::path());
        _program = hostTest::startProgram();
        _window = _program->mainWindow();
        // Start-up's tool detection must be over before any test reads or writes the store; 20
        // seconds allows for a slow start.
        QTRY_VERIFY_WITH_TIMEOUT(cli().isInitialized(), 20000);
    }

    void cleanupTestCase() { _program.reset(); }

    // Each test starts from an empty table of settings keys.
    void init() { clearTableKeys(); }

    void logLocationsAreListedAndCopied()
    {
        QMessageBox *alert = pressTile(QStringLiteral("Show Log Files"));
        QVERIFY(alert);
        // The third log location follows the user's documents folder, so the expected text is
        // built from it, with the home part written as a tilde by withTilde.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString paths = QStringLiteral("~/.local/state/Dropnest\n~/.local/share/Dropnest\n") +
                              maintenancePaths::withTilde(documents + QStringLiteral("/logs"));
        QCOMPARE(alert->text(), QStringLiteral("Log File Locations"));
        QCOMPARE(alert->informativeText(), QStringLiteral("Logs may be found in these locations:\n\n") + paths);
        QCOMPARE(buttonTitles(alert), QStringList({"Open Logs Folder", "Copy Paths", "Close"}));
        // Seeding the clipboard with other text makes the later comparison prove that Copy Paths
        // wrote it, not an earlier test.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QVERIFY(pressAlertButton(alert, QStringLiteral("Copy Paths")));
        // QTRY because the clipboard may change only after the button's handler has returned.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), paths);
    }

    // Each row says, for the three cache locations in order, whether a tree exists before the
    // clear, and whether the warning is confirmed; rows with absent folders must still end in the
    // success alert.
    void clearCacheRemovesTheLocationsAndPassesOverMissingOnes_data()
    {
        QTest::addColumn<QList<bool>>("present");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("all three") << QList<bool>{true, true, true} << true;
        QTest::newRow("only the temporary folder") << QList<bool>{false, false, true} << true;
        QTest::newRow("none") << QList<bool>{false, false, false} << true;
        QTest::newRow("cancelled") << QList<bool>{true, true, true} << false;
    }
    void clearCacheRemovesTheLocationsAndPassesOverMissingOnes()
    {
        QFETCH(QList<bool>, present);
        QFETCH(bool, confirm);
        // cacheLocations has a fixed order, user cache, data cache, then the temporary folder, and
        // the present flags are indexed by that order.
        const QStringList locations = maintenancePaths::cacheLocations();
        QCOMPARE(locations.size(), 3);
        QCOMPARE(locations[0], QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Dropnest"));
        QCOMPARE(locations[1], QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Dropnest/cache"));
        QCOMPARE(locations[2], QDir::temp().filePath(QStringLiteral("dropnest_temp")));
        // Each location is removed first so a row starts from a known state whatever an earlier
        // row left behind.
        for (qsizetype i = 0; i < locations.size(); ++i) {
            QDir(locations[i]).removeRecursively();
            if (present[i])
                makeTree(locations[i]);
        }
        // What sits beside a cache stays.
        const QString neighbour = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Dropnest/keep.txt");
        // keep.txt sits in the same folder that holds the second cache location, one level above
        // what is removed.
        QFile keep(neighbour);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();

        QMessageBox *alert = pressTile(QStringLiteral("Clear Cache"));
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Clear App Cache"));
        QCOMPARE(alert->informativeText(), QStringLiteral("This will clear temporary files and cached data. The app may need to restart."));
        QCOMPARE(alert->icon(), QMessageBox::Warning);
        QCOMPARE(buttonTitles(alert), QStringList({"Clear Cache", "Cancel"}));
        QVERIFY(pressAlertButton(alert, confirm ? QStringLiteral("Clear Cache") : QStringLiteral("Cancel")));
        // On cancel no second alert may appear within 100 ms, and since this row made all three
        // trees, each location must still exist.
        if (!confirm) {
            QTest::qWait(100);
            QVERIFY(!shownAlert());
            for (const QString &location : locations)
                QVERIFY(QFileInfo::exists(location));
            return;
        }
        // Confirming brings a second alert; the folders are checked only after it has been
        // dismissed.
        QMessageBox *done = waitForAlert();
        QVERIFY(done);
        QCOMPARE(done->text(), QStringLiteral("Cache Cleared"));
        QCOMPARE(done->informativeText(), QStringLiteral("App cache has been cleared successfully."));
        QVERIFY(pressAlertButton(done, QStringLiteral("OK")));
        // QVERIFY2 names the location that survived.
        for (const QString &location : locations)
            QVERIFY2(!QFileInfo::exists(location), qPrintable(location));
        QVERIFY(QFile::exists(neighbour));
    }

    // Puts a symbolic link where the temporary cache folder is expected, pointing into _files, and
    // removes that location directly.
    void aLinkedCacheLocationLosesOnlyTheLink()
    {
        // The temporary folder is shared with others: a link put there must not lead the removal elsewhere.
        const QString precious = _files.filePath(QStringLiteral("precious"));
        makeTree(precious);
        const QString temp = maintenancePaths::cacheLocations()[2];
        QDir(temp).removeRecursively();
        QVERIFY(QFile::link(precious, temp));
        // An empty list means removeAll reported no failure; the link is gone and the tree it
        // pointed at still holds its deepest file.
        QCOMPARE(maintenanceActions::removeAll({temp}), QStringList());
        QVERIFY(!QFileInfo(temp).isSymLink());
        QVERIFY(QFile::exists(precious + QStringLiteral("/nested/deeper/c.bin")));
    }

    // removeAll returns the paths it could not remove; a path that does not exist is not a
    // failure, so of the two only the kernel file comes back.
    void aCacheThatCannotBeRemovedIsReported()
    {
        // The kernel's own files cannot be removed, whoever asks (the tests may run as root).
        const QString kernelFile = QStringLiteral("/proc/version");
        QVERIFY(QFile::exists(kernelFile));
        const QStringList failed = maintenanceActions::removeAll({kernelFile, _files.filePath(QStringLiteral("missing"))});
        QCOMPARE(failed, QStringList{kernelFile});
        QVERIFY(QFile::exists(kernelFile));
    }

    // The name joins the time's seconds and milliseconds with a dot: 1765900000123 ms gives
    // dropnest-debug-1765900000.123.txt.
    void debugReportOnAFreshStoreHasTheLayout()
    {
        QCOMPARE(debugReport::proposedFileName(QDateTime::fromMSecsSinceEpoch(1765900000123, Qt::UTC)),
                 QStringLiteral("dropnest-debug-1765900000.123.txt"));
        const QString path = _files.filePath(QStringLiteral("report.txt"));
        SettingsWindow *settings = openThroughTheChannel(*_window);
        QTest::mouseClick(settings->maintenanceCard()->tile(QStringLiteral("Export Debug Info")), Qt::LeftButton);
        QFileDialog *dialog = waitForFileDialog(QStringLiteral("exportDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Debug Information"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The proposed name carries the current time, so only its shape is checked, on the part
        // after the last slash.
        QVERIFY(QRegularExpression(QStringLiteral("^dropnest-debug-\\d+\\.\\d+\\.txt$")).match(dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1)).hasMatch());
        // Pointing the dialog into _files keeps the report out of the user's own folders.
        dialog->setDirectory(_files.path());
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
        QMessageBox *alert = waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Debug Info Exported"));
        QCOMPARE(alert->informativeText(), QStringLiteral("Debug information has been saved to ") + path);
        QVERIFY(pressAlertButton(alert, QStringLiteral("OK")));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        // The report ends with one newline; chopping it stops split from giving an empty last
        // line.
        const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
        // Builds each tool line the way the report is expected to: Available when the tool is
        // found on PATH, Not found otherwise, so the expectation holds on any machine.
        const auto availability = [](const char *tool) -> QString {
            return QLatin1String(tool) + QStringLiteral(": ") +
                   (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty() ? QStringLiteral("Not found")
                                                                                  : QStringLiteral("Available"));
        };
        // 23 lines: five for the heading, time and system; the app version, a blank, the settings
        // heading and nine settings; a blank, the tools heading and four tools.
        QCOMPARE(lines.size(), 23);
        QCOMPARE(lines[0], QStringLiteral("Dropnest Debug Information"));
        // The time is written in UTC, hence the fixed +0000 offset.
        QVERIFY2(QRegularExpression(QStringLiteral("^Generated: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000$")).match(lines[1]).hasMatch(), qPrintable(lines[1]));
        QCOMPARE(lines.mid(2, 2), QStringList({"", "System Information:"}));
        QVERIFY(lines[4].startsWith(QStringLiteral("Linux Version: ")));
        // On a fresh store launch at login is false, the tray icon is on and every tool path shows
        // (default).
        QCOMPARE(lines.mid(5), QStringList({
            QStringLiteral("App Version: ") + QStringLiteral(DROPNEST_VERSION), "", "Current Settings:", "Launch at Login: false", "Show Menu Bar Icon: true",
            "Theme: System", "FFmpeg Path: (default)", "Gifski Path: (default)", "Gallery-dl Path: (default)",
            "YT-DLP Path: (default)", "ImageMagick Path: (default)", "7-Zip Path: (default)", "", "Tool Availability:",
            availability("ffmpeg"), availability("gifski"), availability("gallery-dl"), availability("yt-dlp")}));
    }

    void debugReportShowsStoredValues()
    {
        // The stored values show how the report prints them: a comma inside a path is kept as it
        // is, and a path stored as empty prints empty, while a key with nothing stored prints
        // (default).
        SettingsBridge::setSetting(QStringLiteral("showMenuBarIcon"), false);
        SettingsBridge::setSetting(QStringLiteral("theme"), QStringLiteral("Dark"));
        SettingsBridge::setSetting(QStringLiteral("ffmpegPath"), QStringLiteral("/opt/ffmpeg, static/ffmpeg"));
        SettingsBridge::setSetting(QStringLiteral("gifskiPath"), QString());
        // build takes the time and the tool availability list as arguments, so the tool section
        // holds only the one entry passed, marked not found.
        const QString report = debugReport::build(QDateTime::currentDateTimeUtc(), {{QStringLiteral("ffmpeg"), false}});
        QVERIFY(report.contains(QStringLiteral("\nShow Menu Bar Icon: false\nTheme: Dark\nFFmpeg Path: /opt/ffmpeg, static/ffmpeg\nGifski Path: \nGallery-dl Path: (default)\n")));
        QVERIFY(report.endsWith(QStringLiteral("Tool Availability:\nffmpeg: Not found\n")));
    }

    // writeReport returns false and fills the error text when the file cannot be created, and on a
    // writable path writes the content exactly as given.
    void aFailedWriteIsReported()
    {
        // Nothing can be written among the kernel's files, whoever asks (the tests may run as root).
        QString error;
        QVERIFY(!maintenanceActions::writeReport(QStringLiteral("/proc/dropnest-report.txt"), QStringLiteral("x\n"), &error));
        QVERIFY(!error.isEmpty());
        const QString path = _files.filePath(QStringLiteral("written.txt"));
        // If this write fails too, qPrintable(error) shows the reason writeReport gave.
        QVERIFY2(maintenanceActions::writeReport(path, QStringLiteral("Dropnest Debug Information\n"), &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Dropnest Debug Information\n"));
    }
};

QTEST_MAIN(TestMaintenanceActions)
#include "test_maintenance_actions.moc"
