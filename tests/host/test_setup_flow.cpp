// The tool setup through the real tool runner and login shell: the steps with every tool present, and with one
// tool missing on a narrow search path where stand-ins for the package manager (scripts named fake-*, since
// nothing may really be installed here) record what they are asked; then the setup screen's Try Again and
// Cancel Setup.

#include "host_test_support.h"
#include "tool_runner_rig.h"

#include "library/app/main_drop/main_sidebar.h"
#include "library/app/setup_app/setup_app.h"
#include "library/elements/side_button.h"
#include "library/state.h"
#include "library/utils/cli.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using hostTest::await;

// Together these let the data table of oneToolMissing carry SetupStep values, lists of them and
// optional error steps through QTest::addColumn and QFETCH, which work only with types known to
// the meta-type system.
Q_DECLARE_METATYPE(SetupStep)
Q_DECLARE_METATYPE(std::optional<SetupStep>)

namespace {

using Steps = QList<SetupStep>;

// The profile a login shell reads. narrowSearchPath writes a PATH line into it, and it is removed
// at the start of the test case, before each test and at the end, so no earlier test narrows the
// next one's search path.
QString profilePath()
{
    return QDir::home().filePath(QStringLiteral(".profile"));
}

// A package manager or pkexec stand-in: records its call in fake-calls.log beside it and, as the test planned in
// fake-exit-code and fake-provides ("package target name" lines), fails or puts a real tool on the search path.
const char fakeManagerScript[] = R"(#!/bin/sh
# fake package manager for tests: nothing is installed, a real tool is linked in when planned
bin=$(/usr/bin/dirname "$0")
echo "$(/usr/bin/basename "$0") $*" >> "$bin/fake-calls.log"
[ -f "$bin/fake-hold" ] && /bin/sleep 300
code=$(/bin/cat "$bin/fake-exit-code" 2>/dev/null || echo 0)
if [ "$code" = 0 ] && [ -f "$bin/fake-provides" ]; then
  while read -r package target name; do
    for arg in "$@"; do
      [ "$arg" = "$package" ] && /bin/ln -sf "$target" "$bin/$name"
    done
  done < "$bin/fake-provides"
fi
exit "$code"
)";

// Because it execs its arguments, one install through pkexec logs two lines: first "pkexec apt-get
// ..." and then the manager's own line. That is why the expected calls in oneToolMissing come in
// pairs.
const char fakePkexecScript[] = R"(#!/bin/sh
# fake pkexec for tests: records the call and runs the command without asking for a password
bin=$(/usr/bin/dirname "$0")
echo "pkexec $*" >> "$bin/fake-calls.log"
exec "$@"
)";

// Gives the setupStepName of each step in order. The tests compare these string lists, so a
// mismatch is reported as readable names.
QStringList names(const Steps &steps)
{
    QStringList names;
    for (SetupStep step : steps)
        names << setupStepName(step);
    return names;
}

// Everything one cli().setup run reports through its three callbacks. errorStep stays empty unless
// onError is called, and completions is expected to be 1 after a success and 0 after an error.
struct Reports {
    Steps steps;
    QList<int> callsAtStep; // how many fake calls were recorded when each step was reported
    std::optional<SetupStep> errorStep;
    QString errorMessage;
    int completions = 0;
};

} // namespace

// The test cases share one ToolRunnerRig and one log capture, created in initTestCase. _dir is
// replaced by each narrowSearchPath call, and init clears the shared setup state and the profile
// before every case.
class TestSetupFlow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolRunnerRig> _rig;
    std::unique_ptr<testSupport::LogCapture> _console;
    // Replaced by each narrowSearchPath call. The previous temporary directory is deleted when the
    // unique_ptr drops it, because a QTemporaryDir removes itself on destruction by default.
    std::unique_ptr<QTemporaryDir> _dir;

    // Dereferences _dir, so it is valid only after narrowSearchPath has run in the current test.
    QString bin() const { return _dir->filePath(QStringLiteral("bin")); }

    // One entry per line the fake scripts appended. A log that does not exist yet, because no
    // script has run, gives an empty list, which runSetup records as 0 calls.
    QStringList fakeCalls() const
    {
        QFile log(bin() + QStringLiteral("/fake-calls.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Truncates any existing file. With executable set, the permissions become owner read, write
    // and execute only, which is enough for the shell to run the fake scripts as the test user.
    void writeFile(const QString &path, const QByteArray &content, bool executable = false)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A search path holding `which`, the real tools except `hidden`, and the stand-ins named in `fakes`
    // ("apt-get", "brew", "pkexec"), each a link to its fake-* script.
    void narrowSearchPath(const QStringList &hidden, const QStringList &fakes)
    {
        // A fresh directory each time, so links, logs and plan files from an earlier row never
        // carry over.
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(bin()));
        // `which` is linked along with the tools so that lookups still work on the narrow path. A
        // tool the machine does not have is left out, just as a hidden one is.
        for (const char *name : {"which", "7zz", "7z", "ffmpeg", "convert", "magick", "yt-dlp", "gallery-dl", "gifski"}) {
            const QString tool = QString::fromLatin1(name);
            if (hidden.contains(tool))
                continue;
            // findExecutable searches the test process's own PATH, not the profile, so each link
            // points at the machine's real tool.
            const QString target = QStandardPaths::findExecutable(tool);
            if (!target.isEmpty())
                QVERIFY(QFile::link(target, bin() + QLatin1Char('/') + tool));
        }
        writeFile(bin() + QStringLiteral("/fake-package-manager"), fakeManagerScript, true);
        writeFile(bin() + QStringLiteral("/fake-pkexec"), fakePkexecScript, true);
        for (const QString &fake : fakes) {
            // "pkexec" links to fake-pkexec and every other name to fake-package-manager. That
            // script logs its own basename, so the log shows "apt-get" or "brew" rather than the
            // script's file name.
            const QString script = fake == u"pkexec" ? QStringLiteral("fake-pkexec") : QStringLiteral("fake-package-manager");
            QVERIFY(QFile::link(bin() + QLatin1Char('/') + script, bin() + QLatin1Char('/') + fake));
        }
        // Overwrites the profile with a single line such as PATH="/tmp/xyz/bin". The login shell
        // then finds only the linked tools, which is why the fake scripts call dirname, cat, ln
        // and sleep by absolute path.
        writeFile(profilePath(), QStringLiteral("PATH=\"%1\"\n").arg(bin()).toUtf8());
    }

    // Calls cli().setup directly rather than through initCli and waits up to 60 s. Because
    // onProgress reads the log at every report, callsAtStep[k] holds the number of fake calls
    // recorded before step k was reported.
    Reports runSetup()
    {
        Reports reports;
        auto onError = [&reports](const QString &message, SetupStep step) {
            reports.errorStep = step;
            reports.errorMessage = message;
        };
        auto onProgress = [this, &reports](SetupStep step) {
            reports.steps.append(step);
            reports.callsAtStep.append(int(fakeCalls().size()));
        };
        auto onComplete = [&reports] { ++reports.completions; };
        await(cli().setup(onError, onProgress, onComplete), 60000);
        return reports;
    }

    // The sequence reported when no tool needs installing. The oneToolMissing rows follow the same
    // order, adding an installing step right after the missing tool's check.
    static Steps allChecks()
    {
        return {SetupStep::checkingHomebrew,    SetupStep::homebrewInstalled, SetupStep::checkingSevenZip,
                SetupStep::checkingFfmpeg,      SetupStep::checkingImageMagick, SetupStep::checkingYtDlp,
                SetupStep::checkingGalleryDl,   SetupStep::checkingGifski,    SetupStep::finishingUp};
    }

    // These are shared global values that SetupApp and MainSidebar read. Without this reset, a
    // failed or cancelled setup would leave its step, outcome or items behind for the next test.
    void resetState()
    {
        setupStep() = std::nullopt;
        setupSuccess() = std::nullopt;
        setupError() = std::nullopt;
        isSetupApp() = false;
        items() = ItemSet();
        selectedItems() = ItemSet();
    }

private Q_SLOTS:
    // The profile is removed before the rig is created, so a file left from an earlier run cannot
    // narrow the search path of the first test.
    void initTestCase()
    {
        QFile::remove(profilePath());
        _rig = std::make_unique<ToolRunnerRig>();
        // The window requests of mode changes, answered as the panel window would.
        _rig->dropRequests().on(QStringLiteral("center"), [](const engine::Value &, const RequestRouter::Reply &reply) {
            // Answers every center request with a fixed 500, 500 result.
            reply(engine::MethodResult::success(engine::ValueList{500.0, 500.0}));
        });
        // Both requests are answered with an empty success, which is enough for the mode changes
        // to go on.
        for (const char *method : {"setFrame", "setMinimumSize"}) {
            _rig->dropRequests().on(QString::fromLatin1(method), [](const engine::Value &, const RequestRouter::Reply &reply) {
                reply(engine::MethodResult::success());
            });
        }
        // Capturing starts before cli().init, so the log lines written during initialisation are
        // caught as well.
        _console = std::make_unique<testSupport::LogCapture>();
        await(cli().init());
    }

    void init()
    {
        resetState();
        QFile::remove(profilePath());
    }

    void cleanupTestCase()
    {
        QFile::remove(profilePath());
        _console.reset();
    }

    // The machine has every tool (ImageMagick 6 and p7zip names count), so nothing is installed.
    void everyToolPresentCompletesWithoutInstalling()
    {
        // Records every change of setupSuccess. The test waits for the first entry and then checks
        // that exactly one value, true, arrived.
        QList<std::optional<bool>> outcomes;
        const ListenerId successListener = setupSuccess().addListener([&outcomes] { outcomes.append(setupSuccess()); });
        Steps steps;
        const ListenerId stepListener = setupStep().addListener([&steps] {
            if (setupStep().value())
                steps.append(*setupStep().value());
        });
        // Runs as the first test, before any narrowSearchPath call, so the login shell still has
        // the machine's full search path.
        await(initCli());
        QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 60000);
        setupSuccess().removeListener(successListener);
        setupStep().removeListener(stepListener);

        QCOMPARE(names(steps), names(allChecks()));
        QCOMPARE(outcomes, QList<std::optional<bool>>{true});
        QCOMPARE(setupError().value(), std::nullopt);
        QVERIFY(_console->contains(QStringLiteral("Setup completed")));
        QVERIFY(_console->contains(QStringLiteral("[_CliSetup] Setup completed in ")));
        // The progress fractions are matched as exact text: 0.95 for finishing up and 0.84 for the
        // gifski check.
        QVERIFY(_console->contains(QStringLiteral("Setup progress: Finishing up... (0.95)")));
        QVERIFY(_console->contains(QStringLiteral("[_CliSetup] Progress: Checking gifski... (0.84)")));
        // With nothing to install, no process may be started through pkexec.
        QCOMPARE(_console->count(QStringLiteral("[Native Process] Starting: pkexec")), 0);

        // The processing buttons now open their modes instead of the setup screen.
        QList<AppMode> modes;
        // The callback only records the requested mode. Tapping minify, archive and misc must
        // request minify, archive and extractAudio, and must not open the setup screen.
        MainSidebar sidebar([&modes](AppMode mode, bool) -> QCoro::Task<> {
            modes.append(mode);
            co_return;
        }, nullptr, nullptr);
        for (const char *name : {"minify", "archive", "misc"})
            sidebar.button(QString::fromLatin1(name))->config().onTap();
        QCOMPARE(modes, (QList<AppMode>{AppMode::minify, AppMode::archive, AppMode::extractAudio}));
        QVERIFY(!isSetupApp());
    }

    void oneToolMissing_data()
    {
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("fakes");
        QTest::addColumn<QString>("exitCode");
        QTest::addColumn<QString>("provides");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<std::optional<SetupStep>>("errorStep");
        QTest::addColumn<QString>("errorMessage");

        const Steps sevenZipInstalled{SetupStep::checkingHomebrew, SetupStep::homebrewInstalled,
                                      SetupStep::checkingSevenZip, SetupStep::installingSevenZip,
                                      SetupStep::checkingFfmpeg, SetupStep::checkingImageMagick,
                                      SetupStep::checkingYtDlp, SetupStep::checkingGalleryDl,
                                      SetupStep::checkingGifski, SetupStep::finishingUp};
        // Both 7-Zip names are hidden. The plan line "7zip <real 7zz path> 7zz" makes the fake
        // apt-get link the real 7zz into bin when it is given "7zip", so the check after the
        // install finds the tool and setup completes.
        QTest::newRow("7-Zip installed with apt-get through pkexec")
            << QStringList{"7zz", "7z"} << QStringList{"apt-get", "pkexec"} << "0"
            << "7zip " + QStandardPaths::findExecutable("7zz") + " 7zz" << sevenZipInstalled
            << QStringList{"pkexec apt-get install -y 7zip", "apt-get install -y 7zip"} << std::optional<SetupStep>()
            << QString();

        const Steps upToImageMagick{SetupStep::checkingHomebrew, SetupStep::homebrewInstalled,
                                    SetupStep::checkingSevenZip, SetupStep::checkingFfmpeg,
                                    SetupStep::checkingImageMagick, SetupStep::installingImageMagick};
        // Exit code 1 with no plan, so the install fails. The flow stops at installingImageMagick
        // and reports no later step.
        QTest::newRow("ImageMagick installation fails")
            << QStringList{"magick", "convert"} << QStringList{"apt-get", "pkexec"} << "1" << QString()
            << upToImageMagick << QStringList{"pkexec apt-get install -y imagemagick", "apt-get install -y imagemagick"}
            << std::optional<SetupStep>(SetupStep::installingImageMagick) << "Failed to install magick";

        // The manager succeeds but provides nothing, so magick is still missing. The remaining
        // checks run, and the error is reported at finishingUp without finishingUp itself
        // appearing among the progress reports.
        QTest::newRow("ImageMagick still missing after its installation")
            << QStringList{"magick", "convert"} << QStringList{"apt-get", "pkexec"} << "0" << QString()
            << upToImageMagick + Steps{SetupStep::checkingYtDlp, SetupStep::checkingGalleryDl, SetupStep::checkingGifski}
            << QStringList{"pkexec apt-get install -y imagemagick", "apt-get install -y imagemagick"}
            << std::optional<SetupStep>(SetupStep::finishingUp) << "Failed to verify magick installation";

        // With brew on the path it is used alone and without pkexec, so only one call is logged.
        // The plan links the real convert under the name magick.
        QTest::newRow("Homebrew comes first and needs no pkexec")
            << QStringList{"magick", "convert"} << QStringList{"brew", "apt-get", "pkexec"} << "0"
            << "imagemagick " + QStandardPaths::findExecutable("convert") + " magick"
            << upToImageMagick + Steps{SetupStep::checkingYtDlp, SetupStep::checkingGalleryDl,
                                       SetupStep::checkingGifski, SetupStep::finishingUp}
            << QStringList{"brew install imagemagick"} << std::optional<SetupStep>() << QString();

        // No manager is linked, so setup stops at installingHomebrew with no calls logged, and the
        // message lists every manager that was looked for.
        QTest::newRow("no package manager")
            << QStringList{"gifski"} << QStringList{} << "0" << QString()
            << Steps{SetupStep::checkingHomebrew, SetupStep::installingHomebrew} << QStringList{}
            << std::optional<SetupStep>(SetupStep::installingHomebrew)
            << "No package manager found: looked for brew, apt-get, dnf, pacman or zypper";

        // apt-get is present but never run, because pkexec is missing. The error comes at the same
        // step as in the previous row, with a different message.
        QTest::newRow("a package manager but no pkexec")
            << QStringList{"gifski"} << QStringList{"apt-get"} << "0" << QString()
            << Steps{SetupStep::checkingHomebrew, SetupStep::installingHomebrew} << QStringList{}
            << std::optional<SetupStep>(SetupStep::installingHomebrew)
            << "Found apt-get, but not pkexec, which asks for the administrator password to install with it";
    }

    void oneToolMissing()
    {
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, fakes);
        QFETCH(QString, exitCode);
        QFETCH(QString, provides);
        QFETCH(Steps, steps);
        QFETCH(QStringList, calls);
        QFETCH(std::optional<SetupStep>, errorStep);
        QFETCH(QString, errorMessage);

        narrowSearchPath(hidden, fakes);
        writeFile(bin() + QStringLiteral("/fake-exit-code"), exitCode.toUtf8());
        if (!provides.isEmpty())
            writeFile(bin() + QStringLiteral("/fake-provides"), provides.toUtf8() + '\n');
        // Clearing the capture makes the later console count cover only this row's run.
        _console->clear();

        const Reports reports = runSetup();
        QCOMPARE(names(reports.steps), names(steps));
        QCOMPARE(fakeCalls(), calls);
        QCOMPARE(reports.errorStep, errorStep);
        QCOMPARE(reports.errorMessage, errorMessage);
        QCOMPARE(reports.completions, errorStep ? 0 : 1);
        // The manager is asked between the report of the installing step and the report after it.
        const auto installing = std::find_if(reports.steps.cbegin(), reports.steps.cend(), [](SetupStep step) {
            return step != SetupStep::installingHomebrew && setupStepName(step).startsWith(u"installing");
        });
        if (installing != reports.steps.cend()) {
            const qsizetype k = installing - reports.steps.cbegin();
            QCOMPARE(reports.callsAtStep[k], 0);
            // When the failed installation is the last step reported, as in "ImageMagick
            // installation fails", there is no later report to check.
            if (k + 1 < reports.steps.size())
                QCOMPARE(reports.callsAtStep[k + 1], int(calls.size()));
        }
        // After a failed installation no later tool is looked at.
        if (errorStep == SetupStep::installingImageMagick)
            QCOMPARE(_console->count(QStringLiteral("[Native Process] Starting: which 'yt-dlp'")), 0);
    }

    void tryAgainShowsWelcomeThenRunning()
    {
        // With gifski hidden and no package manager linked, setup fails at installingHomebrew, as
        // in the "no package manager" row.
        narrowSearchPath({"gifski"}, {});
        SetupApp screen;
        screen.resize(316, 240);
        screen.show();
        await(initCli());
        QTRY_VERIFY_WITH_TIMEOUT(setupError().value() == SetupStep::installingHomebrew, 60000);
        QCOMPARE(screen.view(), SetupApp::View::failedAtStep);
        auto *failedStep = screen.findChild<QLabel *>(QStringLiteral("failedStep"));
        QVERIFY(failedStep);
        QCOMPARE(failedStep->text(), QStringLiteral(" Finding a package manager... "));
        QVERIFY(screen.findChild<QLabel *>(QStringLiteral("manualInstallNote")));

        // The list starts with the view already shown. record appends only when viewForState
        // differs from the last entry, so several state changes within one view count once.
        QList<SetupApp::View> views{SetupApp::View::failedAtStep};
        auto record = [&views] {
            if (views.isEmpty() || views.constLast() != SetupApp::viewForState())
                views.append(SetupApp::viewForState());
        };
        const ListenerId a = setupStep().addListener(record);
        const ListenerId b = setupSuccess().addListener(record);
        const ListenerId c = setupError().addListener(record);
        QPushButton *tryAgain = screen.findChild<QPushButton *>(QStringLiteral("Try Again"));
        QVERIFY(tryAgain);
        QCOMPARE(tryAgain->accessibleName(), QStringLiteral("Try Again"));
        tryAgain->click();
        // The error is cleared first, and the view passes through welcome and running, so waiting
        // for it to be set again means the second run has failed the same way.
        QTRY_VERIFY_WITH_TIMEOUT(setupError().value().has_value(), 60000);
        setupStep().removeListener(a);
        setupSuccess().removeListener(b);
        setupError().removeListener(c);
        QCOMPARE(views, (QList<SetupApp::View>{SetupApp::View::failedAtStep, SetupApp::View::welcome, SetupApp::View::running,
                                               SetupApp::View::failedAtStep}));
    }

    void cancelSetupKeepsPinnedItemsAndStopsTheFlow()
    {
        // fake-hold makes the fake manager sleep 300 s after logging, so setup stays at
        // installingSevenZip until it is cancelled. pkexec and apt-get both log first, which is
        // the 2 calls waited for below.
        narrowSearchPath({"7zz", "7z"}, {"apt-get", "pkexec"});
        writeFile(bin() + QStringLiteral("/fake-hold"), "");
        QTemporaryDir files;
        const QString kept = files.filePath(QStringLiteral("kept.png"));
        const QString dropped = files.filePath(QStringLiteral("clip.mp4"));
        writeFile(kept, "png");
        writeFile(dropped, "mp4");
        items() = ItemSet{kept};
        selectedItems() = ItemSet{kept};
        appMode() = AppMode::pin;

        // Files dropped on minify before the tools are ready wait on the shelf while the setup screen opens.
        QList<AppMode> modes;
        // Only forced mode changes are recorded. The drop on minify must force pin, so the dropped
        // file joins the kept one on the shelf while isSetupApp turns on.
        MainSidebar sidebar([&modes](AppMode mode, bool force) -> QCoro::Task<> {
            if (force)
                modes.append(mode);
            co_return;
        }, nullptr, nullptr);
        sidebar.button(QStringLiteral("minify"))->config().onDrop({dropped});
        QVERIFY(isSetupApp());
        QCOMPARE(modes, QList<AppMode>{AppMode::pin});
        QCOMPARE(items().value().toList(), (QStringList{kept, dropped}));

        SetupApp screen;
        screen.resize(316, 240);
        screen.show();
        await(initCli());
        QTRY_VERIFY_WITH_TIMEOUT(fakeCalls().size() == 2, 60000);
        QCOMPARE(screen.view(), SetupApp::View::running);
        QCOMPARE(setupStep().value(), SetupStep::installingSevenZip);
        QPushButton *cancel = screen.findChild<QPushButton *>(QStringLiteral("Cancel Setup"));
        QVERIFY(cancel);
        // Cancelling must leave the setup screen at once. The flow stops afterwards, so the
        // console line is awaited before checking that the step, outcome and error have returned
        // to empty.
        cancel->click();

        QVERIFY(!isSetupApp());
        QCOMPARE(screen.view(), SetupApp::View::welcome);
        QVERIFY(_console->waitFor(QStringLiteral("[_CliSetup] Stopped: superseded or cancelled"), 30000));
        QCOMPARE(setupStep().value(), std::nullopt);
        QCOMPARE(setupSuccess().value(), std::nullopt);
        QCOMPARE(setupError().value(), std::nullopt);
        QCOMPARE(items().value().toList(), (QStringList{kept, dropped}));
        // The switch back to panel mode may come later, so it is retried until it matches.
        QTRY_COMPARE(appMode().value(), AppMode::panel);
    }
};

// QTEST_MAIN, not the GUI-less variant, because SetupApp and MainSidebar are widgets that need an
// application object.
QTEST_MAIN(TestSetupFlow)
#include "test_setup_flow.moc"
