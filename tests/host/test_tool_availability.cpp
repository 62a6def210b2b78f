// Tool availability through the real channels: passes that run beside a cancelled tool, the debounce of mode
// and setting changes, stored paths, the older tool names, and the install prompt of the processing panels.

#include "host_test_support.h"
#include "tool_runner_rig.h"

#include "library/elements/cli_aware_button.h"
#include "library/elements/glass_button.h"
#include "library/services/cli_tool_availability_service.h"
#include "library/state.h"
#include "library/utils/cli.h"
#include "library/utils/drop_channel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

using hostTest::await;

namespace {

// Setting keys of the tools' stored paths. clearStoredPaths empties every one of them.
const QStringList pathKeys{"ffmpegPath", "galleryDlPath", "gifskiPath", "ytDlpPath", "imagemagickPath", "sevenZipPath"};

// Whether the user's login shell finds any of `names`, asked directly.
bool loginShellFinds(const QStringList &names)
{
    for (const QString &name : names) {
        QProcess which;
        which.start(passwordDatabaseLoginShell()->path(),
                    {QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("which ") + name});
        which.waitForFinished();
        if (which.exitCode() == 0)
            return true;
    }
    return false;
}

QStringList searchedNames(const QString &tool)
{
    // The tool names the search accepts. imagemagick counts as magick or convert, 7z as 7zz or 7z,
    // and any other tool only as its own name, so "ffmpeg" gives {"ffmpeg"}.
    if (tool == u"imagemagick")
        return {QStringLiteral("magick"), QStringLiteral("convert")};
    if (tool == u"7z")
        return {QStringLiteral("7zz"), QStringLiteral("7z")};
    return {tool};
}

bool groupAlive(qint64 group)
{
    // kill with a negative pid and signal 0 sends nothing. It succeeds while any process of that
    // process group still exists.
    return ::kill(-static_cast<pid_t>(group), 0) == 0;
}

QString profilePath()
{
    // The login shell reads this file. It is removed before and after the test case, so only
    // olderNamesAndStoredPathsCount changes the shell's PATH.
    return QDir::home().filePath(QStringLiteral(".profile"));
}

} // namespace

// The slots run in declaration order and build on one another. installPromptStandsInForTheAction
// relies on the narrow PATH and the bin folder that olderNamesAndStoredPathsCount leaves behind.
class TestToolAvailability : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolRunnerRig> _rig;
    // Captured for the whole test case, so lines from earlier tests pile up. Every check compares
    // a count against the count taken before.
    std::unique_ptr<testSupport::LogCapture> _console;
    QTemporaryDir _files;

    // One pass, started by a mode change as the panels cause it, and waited for.
    void runPass()
    {
        const int before = _console->count(QStringLiteral("[CLI_AVAIL] Check results: "));
        appMode() = appMode().value() == AppMode::pin ? AppMode::minify : AppMode::pin;
        QTRY_VERIFY_WITH_TIMEOUT(_console->count(QStringLiteral("[CLI_AVAIL] Check results: ")) > before, 20000);
        QTRY_VERIFY(!cliToolAvailability().isChecking());
    }

    void clearStoredPaths()
    {
        for (const QString &key : pathKeys)
            SettingsBridge::setSetting(key, engine::Value());
    }

    // A shell script that exits with 0 and is executable by its owner, so `which` finds it and
    // running it succeeds.
    QString makeTool(const QString &name)
    {
        const QString path = _files.filePath(name);
        QFile script(path);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile::remove(profilePath());
        _rig = std::make_unique<ToolRunnerRig>();
        _console = std::make_unique<testSupport::LogCapture>();
        // The command runner has to be ready before any test runs tools or probes through cli().
        await(cli().init());
    }

    void cleanupTestCase()
    {
        QFile::remove(profilePath());
        _console.reset();
    }

    void cancelledToolLeavesNothingAndThePassBesideItIsRight()
    {
        // Without stored paths every check searches, so the pass really runs its probes beside the tool.
        clearStoredPaths();
        // The tool's shell prints its own pid first. That pid is used as the process group id the
        // tool runs in.
        qint64 group = 0;
        const auto id = dropChannel().addCliOutputCallback([&group](const QString &text) {
            if (group == 0)
                group = text.trimmed().toLongLong();
        });
        // An immediately started coroutine. It yields the error's cancelled flag if the run throws
        // RunError, and false if the run ends normally. The command keeps a foreground and a
        // background sleep alive for 300 s.
        auto tool = [](QString line) -> QCoro::Task<bool> {
            try {
                const QStringList none;
                co_await cli().run(line, none);
            } catch (const RunError &error) {
                co_return error.cancelled;
            }
            co_return false;
        }(QStringLiteral("echo $$; sleep 300 & sleep 300; wait"));
        QTRY_VERIFY(group > 0);
        dropChannel().removeCliOutputCallback(id);

        QSignalSpy changed(&cliToolAvailability(), &CliToolAvailabilityService::changed);
        const QString probeStarted = QStringLiteral("Starting process with command: which");
        const int probesBefore = _console->count(probeStarted);
        // Started but not awaited, so the pass runs while the tool is still running.
        auto pass = cliToolAvailability().initialize();
        // Cancel once the probes are under way beside the tool, and keep cancelling until the pass is over; at least
        // once, since a quick pass may be over already.
        QTRY_VERIFY(_console->count(probeStarted) > probesBefore);
        QVERIFY(groupAlive(group));
        // The do-while cancels at least once, and keeps cancelling every 5 ms until the pass is
        // finished.
        do {
            cli().cancel();
            QTest::qWait(5);
        } while (!pass.isReady());
        QVERIFY(await(std::move(tool)));
        // The whole group, including the backgrounded sleep, must be gone within 10 s of the
        // cancel.
        QTRY_VERIFY_WITH_TIMEOUT(!groupAlive(group), 10000);

        QVERIFY(cliToolAvailability().isInitialized());
        // Every tool's result matches the login shell's own answer, so the cancel did not spoil
        // the probes running beside the tool.
        for (const QString &tool : CliToolAvailabilityService::tools())
            QCOMPARE(cliToolAvailability().isToolAvailable(tool), loginShellFinds(searchedNames(tool)));
        for (const char *installed : {"ffmpeg", "ffprobe", "imagemagick", "7z"})
            QVERIFY2(cliToolAvailability().isToolAvailable(QString::fromLatin1(installed)), installed);
        // This was the first pass since the stored paths were cleared, and it reports its change
        // exactly once.
        QCOMPARE(changed.count(), 1);
    }

    void passWithTheSameAnswersNotifiesNobody()
    {
        QSignalSpy changed(&cliToolAvailability(), &CliToolAvailabilityService::changed);
        const int fired = _console->count(QStringLiteral("[CLI_AVAIL] App mode change debounce fired, refreshing..."));
        // The second pass gives the same answers: the mode debounce fires once, and no changed
        // signal is sent.
        runPass();
        QCOMPARE(_console->count(QStringLiteral("[CLI_AVAIL] App mode change debounce fired, refreshing...")), fired + 1);
        QCOMPARE(changed.count(), 0);
    }

    void burstOfSettingChangesGivesOneRefresh()
    {
        const QString refreshed = QStringLiteral("[CLI_AVAIL] Debounce timer fired, refreshing...");
        const QString passes = QStringLiteral("[CLI_AVAIL] Checking 7 tools in parallel...");
        const QString scheduled = QStringLiteral("[CLI_AVAIL] Setting changed, scheduling refresh...");
        const int refreshesBefore = _console->count(refreshed);
        const int passesBefore = _console->count(passes);
        const int scheduledBefore = _console->count(scheduled);
        for (int i = 0; i < 5; ++i)
            _rig->sendSettingChanged(QStringLiteral("theme"), QStringLiteral("Dark %1").arg(i));
        // All five changes have been scheduled when this passes. Right then no refresh has
        // happened yet, because the debounce is still waiting.
        QTRY_COMPARE(_console->count(scheduled), scheduledBefore + 5);
        // Nothing has run when the last change arrives.
        QCOMPARE(_console->count(refreshed), refreshesBefore);
        QTRY_COMPARE(_console->count(refreshed), refreshesBefore + 1);
        QTRY_VERIFY(!cliToolAvailability().isChecking());
        // Well past another debounce period nothing more comes.
        QTest::qWait(CliToolAvailabilityService::debounceMs * 3);
        QCOMPARE(_console->count(refreshed), refreshesBefore + 1);
        QCOMPARE(_console->count(passes), passesBefore + 1);
        QCOMPARE(_console->count(QStringLiteral("[CLI_AVAIL] Tool paths refreshed: ")) > 0, true);
    }

    void lastChangeOfABurstDecidesTheRefresh()
    {
        const QString settingsRefresh = QStringLiteral("[CLI_AVAIL] Debounce timer fired, refreshing...");
        const QString modeRefresh = QStringLiteral("[CLI_AVAIL] App mode change debounce fired, refreshing...");
        const int settingsBefore = _console->count(settingsRefresh);
        const int modeBefore = _console->count(modeRefresh);
        const int pathsBefore = _console->count(QStringLiteral("[CLI_AVAIL] Refreshing tool paths cache..."));
        const QString settingSeen = QStringLiteral("[CLI_AVAIL] Settings changed: {theme: ");
        const int seenBefore = _console->count(settingSeen);
        // The setting change is seen first, then a mode change follows inside its debounce. Only
        // the mode refresh runs, and the setting's refresh and the path-cache refresh never come.
        _rig->sendSettingChanged(QStringLiteral("theme"), QStringLiteral("Light"));
        QTRY_COMPARE(_console->count(settingSeen), seenBefore + 1);
        appMode() = appMode().value() == AppMode::pin ? AppMode::archive : AppMode::pin;
        QTRY_COMPARE(_console->count(modeRefresh), modeBefore + 1);
        QTRY_VERIFY(!cliToolAvailability().isChecking());
        // Two debounce periods are enough for a setting refresh to show up if it had only been
        // delayed.
        QTest::qWait(CliToolAvailabilityService::debounceMs * 2);
        QCOMPARE(_console->count(settingsRefresh), settingsBefore);
        QCOMPARE(_console->count(QStringLiteral("[CLI_AVAIL] Refreshing tool paths cache...")), pathsBefore);
    }

    void olderNamesAndStoredPathsCount()
    {
        // A user whose search path holds p7zip's 7z but no 7zz, ImageMagick 6's convert but no magick, and no
        // yt-dlp; the yt-dlp the user stored a path for counts all the same.
        const QString bin = _files.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // Links only these tools into a private bin folder, taking them from /usr/bin or /bin, and
        // fails if any of them is missing there.
        for (const char *name : {"which", "7z", "convert", "ffmpeg", "ffprobe"}) {
            const QString target = QStandardPaths::findExecutable(QString::fromLatin1(name), {"/usr/bin", "/bin"});
            QVERIFY2(!target.isEmpty(), name);
            QVERIFY(QFile::link(target, bin + QLatin1Char('/') + QString::fromLatin1(name)));
        }
        QFile profile(profilePath());
        QVERIFY(profile.open(QIODevice::WriteOnly));
        // Makes the bin folder the login shell's only PATH entry, so magick, 7zz, gifski,
        // gallery-dl and yt-dlp cannot be found through the search.
        profile.write(QStringLiteral("PATH=\"%1\"\n").arg(bin).toUtf8());
        profile.close();
        // The environment is read once; a changed profile counts from the next read (a tool not found, a tool path
        // changed), here at once.
        await(cli().reloadEnvironment());
        clearStoredPaths();
        // yt-dlp exists only at this stored path, so finding it shows that a stored path counts.
        SettingsBridge::setSetting(QStringLiteral("ytDlpPath"), makeTool(QStringLiteral("yt-dlp")));
        // A stored path that is gone falls back to the search.
        SettingsBridge::setSetting(QStringLiteral("ffmpegPath"), QStringLiteral("/opt/gone/ffmpeg"));

        runPass();
        QVERIFY(cliToolAvailability().isToolAvailable(QStringLiteral("7z")));
        QVERIFY(_console->count(QStringLiteral("[CLI_AVAIL] 7z available on system PATH (7z): true")) > 0);
        QVERIFY(cliToolAvailability().isToolAvailable(QStringLiteral("imagemagick")));
        QVERIFY(cliToolAvailability().isToolAvailable(QStringLiteral("yt-dlp")));
        QVERIFY(_console->count(QStringLiteral("[CLI_AVAIL] yt-dlp found at custom path")) > 0);
        QVERIFY(cliToolAvailability().isToolAvailable(QStringLiteral("ffmpeg")));
        QVERIFY(_console->count(QStringLiteral("[CLI_AVAIL] ffmpeg not found at custom path, checking system PATH...")) > 0);
        QVERIFY(!cliToolAvailability().isToolAvailable(QStringLiteral("gifski")));
        QVERIFY(!cliToolAvailability().isToolAvailable(QStringLiteral("gallery-dl")));
        // Only the missing tools come back, in the order asked: {"gifski", "ffmpeg", "gallery-dl"}
        // gives {"gifski", "gallery-dl"}.
        QCOMPARE(cliToolAvailability().getMissingTools({"gifski", "ffmpeg", "gallery-dl"}),
                 QStringList({"gifski", "gallery-dl"}));
    }

    void installPromptStandsInForTheAction()
    {
        // Still the narrow search path of the previous test: gifski is missing.
        QVERIFY(!cliToolAvailability().isToolAvailable(QStringLiteral("gifski")));
        int pressed = 0;
        CliAwareButton ready({"ffmpeg"}, [&pressed] { ++pressed; }, QStringLiteral("Compress"));
        CliAwareButton needsGifski({"ffmpeg", "gifski"}, [&pressed] { ++pressed; }, QStringLiteral("Convert"), true);
        ready.show();
        needsGifski.show();
        QVERIFY(QTest::qWaitForWindowExposed(&needsGifski));

        QVERIFY(!ready.showsInstallPrompt());
        QCOMPARE(ready.shownText(), QStringLiteral("Compress"));
        // While no tool is missing, a click runs the action. After setActionDisabled(true) the
        // button is inactive and a click runs nothing.
        QTest::mouseClick(ready.button(), Qt::LeftButton);
        QCOMPARE(pressed, 1);
        ready.setActionDisabled(true);
        QVERIFY(!ready.isActive());
        QTest::mouseClick(ready.button(), Qt::LeftButton);
        QCOMPARE(pressed, 1);

        // Disabled, yet the prompt is active and opens the settings window instead of running the action.
        QVERIFY(needsGifski.showsInstallPrompt());
        QCOMPARE(needsGifski.shownText(), QStringLiteral("Install Gifski"));
        QVERIFY(needsGifski.isActive());
        const int shown = _rig->showSettingsCount;
        QCOMPARE(needsGifski.button()->icon(), QStringLiteral("circle-arrow-down"));
        // The click opens the settings window, which raises showSettingsCount by one, and the
        // action's counter stays at 1.
        QTest::mouseClick(needsGifski.button(), Qt::LeftButton);
        QTRY_COMPARE(_rig->showSettingsCount, shown + 1);
        QCOMPARE(pressed, 1);

        // Once gifski is found, the same button shows its action again.
        const QString bin = _files.filePath(QStringLiteral("bin"));
        // Puts an executable gifski into the bin folder that forms the login shell's whole PATH.
        QVERIFY(QFile::copy(makeTool(QStringLiteral("gifski-copy")), bin + QStringLiteral("/gifski")));
        QFile::setPermissions(bin + QStringLiteral("/gifski"), QFile::ReadOwner | QFile::ExeOwner);
        runPass();
        QVERIFY(!needsGifski.showsInstallPrompt());
        QCOMPARE(needsGifski.shownText(), QStringLiteral("Convert"));
        // With the prompt gone the button is inactive again, since the action itself is disabled.
        QVERIFY(!needsGifski.isActive());
    }

    void installDialogOffersTheSettingsWindow()
    {
        CliAwareButton::showInstallDialog(nullptr, QStringLiteral("7z"));
        QMessageBox *dialog = nullptr;
        // The dialog is found either as the active modal widget or, failing that, as any visible
        // top-level QMessageBox. The lambda runs only when the first check finds none.
        QTRY_VERIFY((dialog = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) ||
                    [&] {
                        for (QWidget *w : QApplication::topLevelWidgets()) {
                            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                                dialog = box;
                        }
                        return dialog != nullptr;
                    }());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Install 7-Zip"));
        QCOMPARE(dialog->text(), QStringLiteral("This feature requires 7-Zip to be installed. You can install it "
                                                "through the Settings window or visit the official website."));
        QStringList labels;
        QAbstractButton *openSettings = nullptr;
        for (QAbstractButton *button : dialog->buttons()) {
            labels << button->text();
            if (button->text() == u"Open Settings")
                openSettings = button;
        }
        // Sorting makes the check independent of the order in which the style lays out the
        // dialog's buttons.
        labels.sort();
        QCOMPARE(labels, QStringList({"Cancel", "Open Settings"}));
        const int shown = _rig->showSettingsCount;
        // "Open Settings" opens the same settings window as the prompt, which the rig's counter
        // records.
        openSettings->click();
        QTRY_COMPARE(_rig->showSettingsCount, shown + 1);
    }
};

QTEST_MAIN(TestToolAvailability)
#include "test_tool_availability.moc"
