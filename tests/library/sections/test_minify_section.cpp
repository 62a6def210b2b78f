#include "library/app/main_app.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop_app.h"
#include "library/app/sections/frame_rate_field.h"
#include "library/app/sections/minify_section.h"
#include "library/app/sections/processing_state.h"
#include "library/elements/cli_aware_button.h"
#include "library/elements/glass_button.h"
#include "library/elements/native_dropdown_button.h"
#include "library/services/cli_tool_availability_service.h"
#include "tests/library/picture_support.h"
#include "tests/library/shelf/shelf_fixture.h"
#include "tests/support/task_wait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

// The minify panel as the main screen shows it in the minify mode, on the offscreen platform. Runs with real
// tools are tested under tests/host; here the host stand-in answers every "which" as found.
class TestMinifySection : public QObject
{
    Q_OBJECT

    FakeHostForTests *_host = nullptr;
    // Stands in for the host's settings channel; kept so the channel lives as long as the test
    // object.
    engine::MethodChannel *_settings = nullptr;
    MainApp *_app = nullptr;
    QTemporaryDir _dir;
    // Taken once so every appearance switch starts from the same light palette.
    QPalette _lightPalette;

    // Looked up each time because switching modes removes the panel and builds a new one.
    MinifySection *panel() const { return _app->findChild<MinifySection *>(); }

    void showMinify(const QStringList &names)
    {
        // The files are really created, so type detection sees existing paths with these names.
        const QStringList paths = makeFiles(QDir(_dir.path()), names);
        items() = ItemSet::fromList(paths);
        selectedItems() = ItemSet::fromList(paths);
        appMode() = AppMode::minify;
        // The surface is sized as the mode's window would be, which the screenshot size check
        // relies on.
        _host->surface.resize(modeInfo(AppMode::minify).windowSize.toSize());
        settle(300);
    }

    void setDark(bool dark)
    {
        applyAppearance(_lightPalette, dark);
        settle(100);
    }

    static bool shown(QWidget *widget) { return widget && widget->isVisible(); }

    // Position relative to the host's drawing surface, used to compare widgets with the window and
    // the shelf.
    QRect inWindow(QWidget *widget) { return QRect(widget->mapTo(&_host->surface, QPoint(0, 0)), widget->size()); }

private Q_SLOTS:
    void initTestCase()
    {
        _host = new FakeHostForTests;
        _lightPalette = pictures::lightPalette();
        resetShelfState();
        // Every process launch, including each tool lookup, reports exit code 0 with a path, which
        // availability reads as found.
        const auto found = [](const engine::Value &) {
            return engine::MethodResult::success(
                engine::ValueMap{{"exitCode", qint64(0)}, {"output", "/usr/bin/tool\n"}, {"error", ""}});
        };
        _host->dropHandlers.insert(QStringLiteral("startProcess"), found);
        // No process is ever reported running.
        _host->dropHandlers.insert(QStringLiteral("isProcessRunning"),
                                   [](const engine::Value &) { return engine::MethodResult::success(false); });
        // No tool paths are stored: availability asks the search path, where the stand-in finds every tool.
        _settings = new engine::MethodChannel(QStringLiteral("local.dropnest.macos/settings"), _host->messenger.hostEndpoint());
        // Every settings call gets a success reply, so no stored tool path is returned.
        _settings->setMethodCallHandler([](const engine::MethodCall &, const engine::MethodChannel::ResultCallback &reply) {
            reply(engine::MethodResult::success());
        });
        // Waits on the availability check, with a limit of 20000, before the screen is built, so
        // tool states are settled when the panels first appear.
        testSupport::finish(cliToolAvailability().initialize(), 20000);
        _app = pictures::showMainApp(_host->surface);
        // showMainApp gives null when the surface never became exposed; nothing else can run then.
        QVERIFY(_app);
    }

    void init()
    {
        setDark(false);
        minifyInProgress() = false;
        processedFiles() = 0;
        totalFiles() = 0;
        minifyOneFileProgress() = 0.0;
        isCropApp() = false;
        // Moves the pointer far outside the window so no widget sits under it.
        QCursor::setPos(-200, -200);
    }

    void cleanup()
    {
        appMode() = AppMode::pin;
        settle(100);
    }

    void theMinifyModeShowsThePanelAroundTheShelf()
    {
        showMinify({"photo.png", "clip.mp4"});
        QVERIFY(panel());
        // In minify mode the panel becomes the main screen's mode panel and holds the shared
        // shelf.
        QCOMPARE(_app->mainDropApp()->modePanel(), static_cast<QWidget *>(panel()));
        QVERIFY(panel()->isAncestorOf(&DropSection::shared()));

        appMode() = AppMode::pin;
        settle(100);
        QVERIFY(!panel());
        // Back in pin mode the shelf returns to the plain content area.
        QCOMPARE(DropSection::shared().parentWidget(), _app->mainDropApp()->contentArea());
    }

    void optionBoxesFollowTheSelection_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("videoBox");
        QTest::addColumn<bool>("imageBox");
        QTest::addColumn<bool>("compressActive");
        QTest::addColumn<QStringList>("tools");
        QTest::newRow("video and image") << QStringList{"a.png", "b.mov"} << true << true << true
                                         << QStringList{"ffmpeg", "imagemagick"};
        QTest::newRow("image only") << QStringList{"a.jpg"} << false << true << true << QStringList{"imagemagick"};
        // An audio file gets neither box, no crop row and no tools, and the compress button stays
        // inactive.
        QTest::newRow("audio only") << QStringList{"song.mp3"} << false << false << false << QStringList{};
    }
    void optionBoxesFollowTheSelection()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, videoBox);
        QFETCH(bool, imageBox);
        QFETCH(bool, compressActive);
        QFETCH(QStringList, tools);
        showMinify(names);
        QCOMPARE(shown(panel()->videoBox()), videoBox);
        QCOMPARE(shown(panel()->imageBox()), imageBox);
        QCOMPARE(shown(panel()->cropRow()), videoBox || imageBox);
        QVERIFY(shown(panel()->compressButton()));
        QVERIFY(!shown(panel()->progressRow()));
        QCOMPARE(panel()->compressButton()->shownText(), QStringLiteral("Compress"));
        QCOMPARE(panel()->compressButton()->isActive(), compressActive);
        // For mp4 output, a .mov needs ffmpeg and images need imagemagick; the list follows the
        // files, not the boxes shown.
        QCOMPARE(MinifySection::requiredTools(items().value().toList(), VideoFormat::mp4), tools);
    }

    void gifNeedsGifskiToo()
    {
        // GIF output adds gifski to the video tools.
        QCOMPARE(MinifySection::requiredTools({"/a/x.mp4", "/a/y.png"}, VideoFormat::gif),
                 (QStringList{"ffmpeg", "gifski", "imagemagick"}));
    }

    void choosingGifSwapsTheVideoRows()
    {
        showMinify({"clip.mp4"});
        QVERIFY(shown(panel()->optionRow("Video quality")));
        QVERIFY(!shown(panel()->optionRow("GIF quality")));
        QVERIFY(!shown(panel()->optionRow("GIF framerate")));
        NativeDropdownButton *format = panel()->dropdown("Video format");
        QCOMPARE(format->items().size(), 4);
        // Index 2 of the four formats is GIF, which the later tests select by number.
        QCOMPARE(format->items()[2].title, QStringLiteral("GIF"));
        format->handleSelection(2);
        QCOMPARE(panel()->options().videoFormat, VideoFormat::gif);
        QVERIFY(!shown(panel()->optionRow("Video quality")));
        QVERIFY(shown(panel()->optionRow("GIF quality")));
        QVERIFY(shown(panel()->optionRow("GIF framerate")));
        // The field starts at 24, with 60, the highest accepted rate, as its placeholder.
        QCOMPARE(panel()->frameRateField()->field()->text(), QStringLiteral("24"));
        QCOMPARE(panel()->frameRateField()->field()->placeholderText(), QStringLiteral("60"));
        QCOMPARE(panel()->dropdown("GIF quality")->items()[0].title, QStringLiteral("low"));
    }

    void dropdownsListTheirChoicesInOrderWithDefaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("selected");
        QTest::newRow("video quality") << "Video quality"
                                       << QStringList{"Lowest quality", "Low quality", "Medium quality",
                                                      "Good quality", "High quality", "Very high quality",
                                                      "Highest quality", "Lossless"}
                                       << 3;
        QTest::newRow("video size") << "Video size" << QStringList{"Same as Input", "75%", "50%", "25%"} << 0;
        QTest::newRow("image quality") << "Image quality"
                                       << QStringList{"Lowest", "Low", "Normal", "High", "Highest", "Lossless"} << 2;
        QTest::newRow("image format") << "Image format"
                                      << QStringList{"Same as input", "PNG", "JPG", "WEBP", "TIFF"} << 0;
    }
    void dropdownsListTheirChoicesInOrderWithDefaults()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, titles);
        QFETCH(int, selected);
        showMinify({"clip.mp4", "photo.png"});
        NativeDropdownButton *dropdown = panel()->dropdown(name);
        QVERIFY(dropdown);
        QStringList shownTitles;
        for (const NativeDropdownItem &item : dropdown->items())
            shownTitles << item.title;
        QCOMPARE(shownTitles, titles);
        // The selected index is the default each dropdown starts with, e.g. the fourth title,
        // "Good quality", for video quality.
        QCOMPARE(dropdown->selectedIndex(), selected);
        QCOMPARE(dropdown->accessibleName(), name);
        // Each dropdown is named for accessibility by its row title and carries a description.
        QVERIFY(!dropdown->accessibleDescription().isEmpty());
    }

    void typedFrameRates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rate");
        QTest::newRow("in range") << "30" << 30;
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("sixty") << "60" << 60;
        // Rates from 1 to 60 are kept; 75, 0 and an empty field all fall back to the previous
        // rate, 24, and the text is rewritten to match.
        QTest::newRow("above 60 puts the rate back") << "75" << 24;
        QTest::newRow("zero puts the rate back") << "0" << 24;
        QTest::newRow("empty puts the rate back") << "" << 24;
    }
    void typedFrameRates()
    {
        QFETCH(QString, typed);
        QFETCH(int, rate);
        int reported = 24;
        // The callback must report the same rate the field keeps, including after a fallback.
        FrameRateField field(24, [&](int r) { reported = r; });
        field.field()->setText(typed);
        Q_EMIT field.field()->editingFinished();
        QCOMPARE(field.rate(), rate);
        QCOMPARE(reported, rate);
        QCOMPARE(field.field()->text(), QString::number(rate));
    }

    void draggingTheFrameRate_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<double>>("moves"); // pointer y, starting at 500
        QTest::addColumn<QList<int>>("rates");
        // With 400 points covering the range, moving up 20, 100 and 200 points from 24 gives 27,
        // 39 and 54; moving down 20 and 100 gives 21 and 9.
        QTest::newRow("up raises, 400 points span the range") << 24 << QList<double>{480, 400, 300}
                                                              << QList<int>{27, 39, 54};
        QTest::newRow("down lowers") << 24 << QList<double>{520, 600} << QList<int>{21, 9};
        // From 58 the rate reaches 60 and stops; turning back down to 500 then gives 55, not 58,
        // because the drag restarts from the top.
        QTest::newRow("past the top starts afresh at the top") << 58 << QList<double>{480, 470, 500}
                                                               << QList<int>{58, 60, 55};
        // At the bottom the rate stays 2, and coming back to 500 raises it to 7 rather than
        // restoring 2.
        QTest::newRow("past the bottom starts afresh") << 2 << QList<double>{520, 530, 500} << QList<int>{2, 2, 7};
    }
    void draggingTheFrameRate()
    {
        QFETCH(int, start);
        QFETCH(QList<double>, moves);
        QFETCH(QList<int>, rates);
        FrameRateDrag drag;
        drag.begin(start, 500);
        int rate = start;
        QList<int> seen;
        for (double y : moves) {
            // Each move gets the rate returned by the previous one, as the field would hand it
            // back.
            rate = drag.move(y, rate);
            seen << rate;
        }
        QCOMPARE(seen, rates);
    }

    void draggingTheRowChangesTheField()
    {
        showMinify({"clip.mp4"});
        // GIF must be chosen first; the frame rate row exists only for GIF output.
        panel()->dropdown("Video format")->handleSelection(2);
        FrameRateField *row = panel()->frameRateField();
        const QPoint at(5, row->height() / 2);
        QTest::mousePress(row, Qt::LeftButton, {}, at);
        // Sent directly so the move carries the pressed left button, which the row needs to treat
        // it as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(at.x(), at.y() - 100), row->mapToGlobal(QPointF(at.x(), at.y() - 100)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(row, &move);
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(at.x(), at.y() - 100));
        // A 100 point drag upward from the default 24 gives 39, matching the drag rows above.
        QCOMPARE(panel()->options().gifFrameRate, 39);
        QCOMPARE(row->field()->text(), QStringLiteral("39"));
    }

    void progressRowWhileRunning()
    {
        showMinify({"a.png", "b.png", "c.mp4"});
        totalFiles() = 3;
        processedFiles() = 1;
        minifyOneFileProgress() = 0.5;
        minifyInProgress() = true;
        QVERIFY(shown(panel()->progressRow()));
        QVERIFY(!shown(panel()->compressButton()));
        // One of three files done plus half of the current one is (1 + 0.5) / 3, i.e. 50 percent.
        QCOMPARE(panel()->progressBar()->value(), 50);
        QCOMPARE(panel()->progressText()->text(), QStringLiteral("Processing: 1 / 3"));
        QCOMPARE(panel()->cancelButton()->accessibleName(), QStringLiteral("Cancel"));
        processedFiles() = 3;
        minifyOneFileProgress() = 0.9;
        // Three files done plus 0.9 of another would be 130 percent.
        QCOMPARE(panel()->progressBar()->value(), 100); // clamped
        minifyInProgress() = false;
        QVERIFY(shown(panel()->compressButton()));
    }

    void openCropperOpensTheCropScreen()
    {
        showMinify({"photo.png"});
        _host->clearCalls();
        QVERIFY(panel()->cropButton()->hasAction());
        QTest::mouseClick(panel()->cropButton(), Qt::LeftButton);
        QVERIFY(isCropApp());
        // Opening the cropper sets the crop flag and the host is asked to change window
        // visibility.
        QTRY_VERIFY(!_host->dropCallsNamed(QStringLiteral("setVisible")).isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        for (const char *state : {"video_and_image", "gif", "running"}) {
            // Each state is pictured twice, with " light" or " dark" added to the row name.
            QTest::newRow(QByteArray(state).append(" light").constData()) << QString::fromLatin1(state) << false;
            QTest::newRow(QByteArray(state).append(" dark").constData()) << QString::fromLatin1(state) << true;
        }
    }
    void screenshots()
    {
        QFETCH(QString, state);
        QFETCH(bool, dark);
        setDark(dark);
        showMinify(state == u"gif" ? QStringList{"clip.mp4"} : QStringList{"holiday.png", "clip.mp4"});
        if (state == u"gif")
            panel()->dropdown("Video format")->handleSelection(2);
        if (state == u"running") {
            totalFiles() = 2;
            processedFiles() = 1;
            minifyOneFileProgress() = 0.4;
            minifyInProgress() = true;
        }
        settle(700);
        // Saved as, for example, minify_gif_dark.png; light pictures have no suffix.
        const QImage picture = saveArtifact(_app, QStringLiteral("minify_%1%2.png").arg(state, dark ? "_dark" : ""));
        // Dividing by the device pixel ratio compares the size in points, whatever the scale.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(316, 468));

        // Everything the state shows lies inside the window, below the shelf.
        const QRect window(0, 0, 316, 468);
        // The shelf sits at the top of the panel; every expected widget must start at or below its
        // bottom edge.
        const QRect shelf = inWindow(&DropSection::shared());
        QList<QWidget *> expected;
        if (state == u"video_and_image")
            expected = {panel()->videoBox(), panel()->imageBox(), panel()->cropRow(), panel()->compressButton()};
        else if (state == u"gif")
            expected = {panel()->optionRow("GIF quality"), panel()->optionRow("GIF framerate"), panel()->compressButton()};
        else
            expected = {panel()->progressBar(), panel()->progressText(), panel()->cancelButton()};
        for (QWidget *widget : expected) {
            // Failures name the widget by its object name.
            QVERIFY2(shown(widget), qPrintable(widget->objectName()));
            const QRect rect = inWindow(widget);
            QVERIFY2(window.contains(rect), qPrintable(widget->objectName()));
            QVERIFY2(rect.top() >= shelf.bottom(), qPrintable(widget->objectName()));
        }
        // The labels are drawn in the appearance's label colour: light text on dark, dark text on light.
        const QColor text = panel()->progressText()->palette().color(QPalette::WindowText);
        // Above 128 counts as light text, expected only in the dark appearance.
        QCOMPARE(text.lightness() > 128, dark);
    }
};

QTEST_MAIN(TestMinifySection)
#include "test_minify_section.moc"
