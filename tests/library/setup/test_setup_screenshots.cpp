// Pictures of the setup screen in each of its views, light and dark, saved under <build>/artifacts, each with the
// facts it must show.
#include "library/app/main_app.h"
#include "library/app/main_drop_app.h"
#include "library/app/setup_app/setup_app.h"
#include "library/app/setup_app/setup_close_button.h"
#include "library/elements/appearance.h"
#include "library/utils/cli/package_manager.h"
#include "library/utils/cli/setup.h"
#include "tests/library/picture_support.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// These types are data columns below, so QTest needs them registered as metatypes to carry them
// through QFETCH.
Q_DECLARE_METATYPE(SetupApp::View)
Q_DECLARE_METATYPE(std::optional<SetupStep>)
Q_DECLARE_METATYPE(std::optional<bool>)

class TestSetupScreenshots : public QObject
{
    Q_OBJECT

private:
    FakeHostForTests *_host = nullptr;
    MainApp *_app = nullptr;
    QPalette _lightPalette;

    // Applies the whole appearance palette for the row, then waits 100 ms so the widgets repaint
    // before the picture is taken.
    void setDark(bool dark)
    {
        QApplication::setPalette(appearancePalette(_lightPalette, dark));
        settle(100);
    }

    QRect inWindow(QWidget *widget) { return QRect(widget->mapTo(&_host->surface, QPoint(0, 0)), widget->size()); }

    // Looked up through the main drop app on every call rather than stored.
    SetupApp *screen() { return _app->mainDropApp()->setupApp(); }

    // Collects the visible labels first and then the visible buttons, each in child-search order.
    // The expected lists in views_data follow that order, with button texts such as "Cancel Setup"
    // last. isVisibleTo(screen()) leaves out widgets hidden inside the screen.
    QStringList shownTexts()
    {
        QStringList texts;
        for (QLabel *label : screen()->centreView()->findChildren<QLabel *>()) {
            if (label->isVisibleTo(screen()))
                texts << label->text();
        }
        for (QAbstractButton *button : screen()->centreView()->findChildren<QAbstractButton *>()) {
            if (button->isVisibleTo(screen()))
                texts << button->text();
        }
        return texts;
    }


private Q_SLOTS:
    void initTestCase()
    {
        _host = new FakeHostForTests;
        _lightPalette = pictures::lightPalette();
        resetShelfState();
        // The surface is sized to pin mode's window before the app is shown; views later checks
        // that the setup screen fills exactly this area.
        _host->surface.resize(modeInfo(AppMode::pin).windowSize.toSize());
        _app = pictures::showMainApp(_host->surface);
        QVERIFY(_app);
        // Puts the pointer outside the window while the pictures are taken.
        QCursor::setPos(-200, -200);
        // What this machine's setup would find: apt-get, without pkexec.
        PackageManagerChoice choice;
        // The second entry of packageManagers::all(), marked as searched with pkexec missing. The
        // package manager rows therefore show the pkexec note.
        choice.manager = &packageManagers::all()[1];
        choice.pkexecMissing = true;
        choice.searched = true;
        packageManagers::setChoice(choice);
    }

    // Seven rows, each in light and dark, for fourteen in all. step, success, error and reason set
    // the state; view and texts are what must be shown; picture is the file name.
    void views_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<std::optional<SetupStep>>("step");
        QTest::addColumn<std::optional<bool>>("success");
        QTest::addColumn<std::optional<SetupStep>>("error");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<SetupApp::View>("view");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("picture");

        for (const bool dark : {false, true}) {
            const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
            // Names each row "<name> <look>", for example "running dark". The lambda returns a
            // pointer because a deduced return type would copy the row instead of referring to it.
            auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(name), look)));
            };
            *row("running") << dark << std::optional(SetupStep::checkingFfmpeg) << std::optional<bool>()
                            << std::optional<SetupStep>() << QString() << SetupApp::View::running
                            << QStringList{"Checking FFmpeg...", "Cancel Setup"} << "setup_running_" + look + ".png";
            *row("running at the package manager")
                << dark << std::optional(SetupStep::installingHomebrew) << std::optional<bool>()
                << std::optional<SetupStep>() << QString() << SetupApp::View::running
                << QStringList{"Finding a package manager...", "You may need to install pkexec manually.",
                               "Visit wiki.debian.org for installation instructions →", "Cancel Setup"}
                << "setup_running_manager_" + look + ".png";
            *row("failed at a step") << dark << std::optional(SetupStep::installingFfmpeg) << std::optional(false)
                                     << std::optional(SetupStep::installingFfmpeg) << "Failed to install ffmpeg"
                                     << SetupApp::View::failedAtStep
                                     << QStringList{"Failed when", " Installing FFmpeg... ", "Failed to install ffmpeg",
                                                    "Try Again", "Install FFmpeg Manually"}
                                     << "setup_failed_step_" + look + ".png";
            *row("failed at the package manager")
                << dark << std::optional(SetupStep::installingHomebrew) << std::optional(false)
                << std::optional(SetupStep::installingHomebrew)
                << "Found apt-get, but not pkexec, which asks for the administrator password to install with it"
                << SetupApp::View::failedAtStep
                << QStringList{"Failed when", " Finding a package manager... ",
                               "Found apt-get, but not pkexec, which asks for the administrator password to install with it",
                               "You need to install pkexec manually first.",
                               "Visit wiki.debian.org for installation instructions →", "Try Again"}
                << "setup_failed_manager_" + look + ".png";
            *row("failed without a step") << dark << std::optional<SetupStep>() << std::optional(false)
                                          << std::optional<SetupStep>() << QString() << SetupApp::View::failed
                                          << QStringList{"An error occurred while setting up.", "Try Again"}
                                          << "setup_failed_" + look + ".png";
            *row("done") << dark << std::optional(SetupStep::finishingUp) << std::optional(true)
                         << std::optional<SetupStep>() << QString() << SetupApp::View::done
                         << QStringList{"Setup complete!", "Start Using Dropnest"} << "setup_done_" + look + ".png";
            *row("welcome") << dark << std::optional<SetupStep>() << std::optional<bool>() << std::optional<SetupStep>()
                            << QString() << SetupApp::View::welcome
                            << QStringList{"Welcome to Dropnest!", "Let's set up your environment before we start.",
                                           "Start Setup"}
                            << "setup_welcome_" + look + ".png";
        }
    }

    void views()
    {
        QFETCH(bool, dark);
        QFETCH(std::optional<SetupStep>, step);
        QFETCH(std::optional<bool>, success);
        QFETCH(std::optional<SetupStep>, error);
        QFETCH(QString, reason);
        QFETCH(SetupApp::View, view);
        QFETCH(QStringList, texts);
        QFETCH(QString, picture);

        setDark(dark);
        // The message shown as the failure reason in the failed-at-step rows, and empty in the
        // others.
        cliSetup::setLastErrorMessage(reason);
        // Success and error are cleared before the step is set, so no outcome from the previous
        // row is still present when this row's step is assigned. Error and success follow in that
        // order.
        setupSuccess() = std::nullopt;
        setupError() = std::nullopt;
        setupStep() = step;
        setupError() = error;
        setupSuccess() = success;
        // Shows the setup screen; cleanup sets this back to false after every row.
        isSetupApp() = true;
        settle(200);

        // The whole app is grabbed, not only the setup screen, so rectangles from inWindow line up
        // with the image.
        const QImage image = _app->grab().toImage();
        const QString path = artifactPath(picture);
        image.save(path);
        qInfo().noquote() << "picture:" << path;

        QCOMPARE(screen()->view(), view);
        QVERIFY(screen()->isVisible());
        QVERIFY(!_app->mainDropApp()->dropScreen()->isVisible());
        // The screen must sit at the origin and match pin mode's window size set in initTestCase.
        QCOMPARE(inWindow(screen()), QRect(QPoint(0, 0), modeInfo(AppMode::pin).windowSize.toSize()));
        QCOMPARE(shownTexts(), texts);

        // The close button: a small cross 10 points in from the top-left corner.
        QCOMPARE(inWindow(screen()->closeButton()).topLeft(), QPoint(10, 10));
        // Ink is looked for only inside the button shrunk by 6 on each side, where the cross is
        // drawn.
        QVERIFY(pictures::hasInk(image, inWindow(screen()->closeButton()).adjusted(6, 6, -6, -6), dark));

        // Every control can be reached by keyboard and is named for assistive technology.
        QList<QWidget *> controls{screen()->closeButton()};
        for (QAbstractButton *button : screen()->centreView()->findChildren<QAbstractButton *>())
            controls << button;
        for (QProgressBar *bar : screen()->centreView()->findChildren<QProgressBar *>())
            controls << bar;
        // Each control needs an accessible name and description. The failure text is the object
        // name for a missing name and the accessible name for a missing description. Buttons must
        // also take Tab focus.
        for (QWidget *control : controls) {
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            QVERIFY2(!control->accessibleDescription().isEmpty(), qPrintable(control->accessibleName()));
            if (qobject_cast<QAbstractButton *>(control))
                QVERIFY(control->focusPolicy() & Qt::TabFocus);
        }

        // Text is drawn in the appearance's colour.
        for (QLabel *label : screen()->centreView()->findChildren<QLabel *>()) {
            // These two labels are skipped here; the note's colour is checked at the end.
            if (label->objectName() == u"manualInstallNote" || label->objectName() == u"failureReason")
                continue;
            QVERIFY2(pictures::hasInk(image, inWindow(label), dark), qPrintable(label->text()));
        }

        // Running view sizes: bar 200 wide, step box 300, the button found by object name "Cancel
        // Setup" 200, and the step message in a 12-pixel font. The bar's value is the step
        // fraction times 1000, so 0.25 gives 250.
        if (view == SetupApp::View::running) {
            auto *bar = screen()->centreView()->findChild<QProgressBar *>();
            QVERIFY(bar);
            QCOMPARE(bar->width(), 200);
            auto *box = screen()->centreView()->findChild<QWidget *>(QStringLiteral("setupStepBox"));
            QCOMPARE(box->width(), 300);
            QCOMPARE(screen()->centreView()->findChild<QPushButton *>(QStringLiteral("Cancel Setup"))->width(), 200);
            auto *message = screen()->centreView()->findChild<QLabel *>(QStringLiteral("setupStepMessage"));
            QCOMPARE(message->font().pixelSize(), 12);
            // A zero fraction turns the bar into a spinner.
            if (setupStepFraction(*step) == 0.0)
                QCOMPARE(bar->maximum(), 0);
            else
                QCOMPARE(bar->value(), qRound(setupStepFraction(*step) * 1000));
        }
        // The first label found is taken to be the title, and it must be bold at 24 pixels.
        if (view == SetupApp::View::done || view == SetupApp::View::welcome) {
            auto *title = screen()->centreView()->findChild<QLabel *>();
            QCOMPARE(title->font().pixelSize(), 24);
            QVERIFY(title->font().bold());
        }
        // Checked only when the note exists. Its text colour must be strongly red, with red above
        // 200 and blue below 60.
        if (auto *note = screen()->centreView()->findChild<QLabel *>(QStringLiteral("manualInstallNote"))) {
            const QColor ink = note->palette().color(QPalette::WindowText);
            QVERIFY2(ink.red() > 200 && ink.blue() < 60, qPrintable(ink.name()));
        }
    }

    // Switching back after every row leaves each row to show the setup screen itself through its
    // own assignment.
    void cleanup()
    {
        isSetupApp() = false;
    }
};

QTEST_MAIN(TestSetupScreenshots)
#include "test_setup_screenshots.moc"
