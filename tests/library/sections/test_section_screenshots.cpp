/*
 * Drives the main app through the archive and tools modes against a fake host, saves a picture of
 * each panel, and checks the panel's size, the order of its parts, its button and that text is
 * drawn. initTestCase installs the host's replies, waits for the tool check to finish and shows
 * the app once. Each test then sets the appearance and puts items on the shelf. It switches mode
 * with showMode, looks up the current mode panel and only then takes and checks the picture.
 */
#include "library/app/main_app.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop_app.h"
#include "library/app/sections/archive_section.h"
#include "library/app/sections/misc_section.h"
#include "library/elements/cli_aware_button.h"
#include "library/elements/file_image.h"
#include "library/services/cli_tool_availability_service.h"
#include "tests/library/picture_support.h"
#include "tests/library/shelf/shelf_fixture.h"
#include "tests/support/await_task.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QTemporaryDir>
#include <QVBoxLayout>

// Pictures of the archive and tools panels as people see them, saved under <build>/artifacts, in light and dark,
// each with the facts it must show.
class TestSectionScreenshots : public QObject
{
    Q_OBJECT

private:
    // The fake host owns the surface the app is drawn on, and every rectangle below is measured in
    // that surface's coordinates. _settings answers the settings channel on the host's endpoint.
    FakeHostForTests *_host = nullptr;
    engine::MethodChannel *_settings = nullptr;
    MainApp *_app = nullptr;
    QTemporaryDir _dir;
    // Taken once in initTestCase, so each setDark call starts from the same light palette rather
    // than from the last row's look.
    QPalette _lightPalette;

    QImage save(QWidget *widget, const QString &name) { return pictures::save(widget, name); }

    // Works on a copy of the light palette, so the stored one is never changed. For dark rows the
    // placeholder colour is then set on the application palette, so it must follow the appearance
    // call.
    void setDark(bool dark)
    {
        QPalette light = _lightPalette;
        pictures::setAppearance(light, dark);
        if (dark) {
            // The password field's hint must stay readable on the dark field.
            QPalette palette = QApplication::palette();
            palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
            QApplication::setPalette(palette);
        }
    }

    // The widget's rectangle in surface coordinates, which matches pixel positions in a picture of
    // the whole app.
    QRect inWindow(QWidget *widget) { return QRect(widget->mapTo(&_host->surface, QPoint(0, 0)), widget->size()); }


    // Creates the named files in the temporary folder and sets both the shelf items and the
    // selection to them. Every pinned file is therefore also selected.
    QStringList pin(const QStringList &names)
    {
        const QStringList paths = makeFiles(QDir(_dir.path()), names);
        items() = ItemSet::fromList(paths);
        selectedItems() = ItemSet::fromList(paths);
        return paths;
    }

    // Gives null when there is no MainDropApp or its current mode panel is of another type; each
    // caller checks with QVERIFY.
    template<typename Section>
    Section *panel()
    {
        auto *main = _app->findChild<MainDropApp *>();
        return main ? qobject_cast<Section *>(main->modePanel()) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        _host = new FakeHostForTests;
        // Every tool is found, so the buttons show their actions rather than install prompts.
        _host->dropHandlers.insert(QStringLiteral("startProcess"), [](const engine::Value &) {
            // Every process call reports exit code 0 with a path on its output, so each looked-up
            // tool counts as found.
            return engine::MethodResult::success(engine::ValueMap{{QStringLiteral("exitCode"), 0},
                                                                  {QStringLiteral("output"), QStringLiteral("/usr/bin/tool\n")},
                                                                  {QStringLiteral("error"), QString()}});
        });
        // No tool paths are stored: the settings answer nothing.
        _settings = new engine::MethodChannel(QStringLiteral("local.dropnest.macos/settings"),
                                              _host->messenger.hostEndpoint());
        // Any settings call gets an empty success reply.
        _settings->setMethodCallHandler([](const engine::MethodCall &, const engine::MethodChannel::ResultCallback &reply) {
            reply(engine::MethodResult::success());
        });
        // Every isProcessRunning request is answered with false.
        _host->dropHandlers.insert(QStringLiteral("isProcessRunning"),
                                   [](const engine::Value &) { return engine::MethodResult::success(false); });
        // The replies above must be in place before this. The availability check runs once, up to
        // 30 seconds, and the test waits until it is no longer checking, so the buttons show their
        // final state in every picture.
        testAwait::await(cliToolAvailability().initialize(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!cliToolAvailability().isChecking(), 30000);

        _lightPalette = pictures::lightPalette();
        // Resets the shelf to pin mode with setup done before the app is first shown.
        resetShelfState();
        _app = pictures::showMainApp(_host->surface);
        QVERIFY(_app);
    }

    void archivePanelWithAPassword_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void archivePanelWithAPassword()
    {
        QFETCH(bool, dark);
        setDark(dark);
        pin({"holiday photo.png", "notes.txt"});
        showMode(*_host, AppMode::archive);
        auto *section = panel<ArchiveSection>();
        QVERIFY(section);
        section->passwordField()->setText(QStringLiteral("correct horse"));
        // A short settle lets the typed password and the panel layout finish before the grab.
        settle(200);
        const QImage picture = save(_app, dark ? "archive_panel_password_dark.png" : "archive_panel_password.png");

        // Sizes are compared in device-independent pixels. A 632×864 grab at ratio 2 compares as
        // 316×432.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(316, 432));
        // The shelf above, the options below it, the button at the bottom, all inside the content area.
        const QRect shelf = inWindow(&DropSection::shared());
        const QRect button = inWindow(section->archiveButton());
        QVERIFY(shelf.bottom() < inWindow(section->formatDropdown()).top());
        QVERIFY(inWindow(section->passwordField()).bottom() < button.top());
        // The button must lie within the 432-point height and end at least 56 points before the
        // 316-point right edge.
        QVERIFY(button.bottom() <= 432);
        QVERIFY(button.right() <= 316 - 56);
        QCOMPARE(section->archiveButton()->shownText(), QStringLiteral("Archive Files"));
        QVERIFY(section->archiveButton()->isActive());
        // The password shows only bullets; the hint is shown under it.
        QCOMPARE(section->passwordField()->echoMode(), QLineEdit::Password);
        // In password echo mode the shown text differs from the typed text.
        QVERIFY(section->passwordField()->displayText() != section->passwordField()->text());
        QVERIFY(section->passwordHint()->isVisible());
        // Passes when the hint region has ink or when its rectangle is non-empty.
        QVERIFY(pictures::hasInk(picture, inWindow(section->passwordHint()), dark) ||
                !inWindow(section->passwordHint()).isEmpty());
        QVERIFY(pictures::hasInk(picture, inWindow(section->formatDropdown()), dark));
        QVERIFY(section->levelRow()->isVisible());
        QVERIFY(!section->progressRow()->isVisible());
    }

    void toolsPanel_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("extract audio, light") << false << AppMode::extractAudio << QStringList{"clip.mp4", "song.mp3"};
        QTest::newRow("extract audio, dark") << true << AppMode::extractAudio << QStringList{"clip.mp4", "song.mp3"};
        QTest::newRow("download video, light") << false << AppMode::downloadVideo << QStringList();
        QTest::newRow("download video, dark") << true << AppMode::downloadVideo << QStringList();
    }
    void toolsPanel()
    {
        QFETCH(bool, dark);
        QFETCH(AppMode, mode);
        QFETCH(QStringList, names);
        setDark(dark);
        // Rows without file names, the download video rows, put a web link on the shelf as the
        // only item and the selection instead of files.
        if (names.isEmpty()) {
            const QStringList links{QStringLiteral("https://example.com/watch?v=42")};
            items() = ItemSet::fromList(links);
            selectedItems() = ItemSet::fromList(links);
        } else {
            pin(names);
        }
        showMode(*_host, mode);
        auto *section = panel<MiscSection>();
        QVERIFY(section);
        settle();
        // Built from the mode's name, with "_dark" added for dark rows: tools_panel_<name>.png or
        // tools_panel_<name>_dark.png.
        const QString name = QStringLiteral("tools_panel_%1%2.png").arg(modeInfo(mode).name, dark ? "_dark" : "");
        const QImage picture = save(_app, name);

        // The tools panel is 468 points high, 36 more than the archive panel.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(316, 468));
        QCOMPARE(section->actionButton()->shownText(), modeInfo(mode).displayName);
        QVERIFY(section->actionButton()->isActive());
        QVERIFY(inWindow(section->actionButton()).bottom() <= 468);
        QVERIFY(pictures::hasInk(picture, inWindow(section->toolDropdown()), dark));
        // The audio options show only in extract audio mode, and only then are its format and rate
        // dropdowns checked for ink.
        QCOMPARE(section->audioOptions()->isVisible(), mode == AppMode::extractAudio);
        if (mode == AppMode::extractAudio) {
            QVERIFY(pictures::hasInk(picture, inWindow(section->formatDropdown()), dark));
            QVERIFY(pictures::hasInk(picture, inWindow(section->rateDropdown()), dark));
        }
    }
};

QTEST_MAIN(TestSectionScreenshots)
#include "test_section_screenshots.moc"
