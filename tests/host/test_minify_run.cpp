// A whole minify run from the panel with the real tools, the host's real process handler and its real alerts:
// outputs in place of their sources, failures shown once with Retry, and Cancel that really stops.

#include "host_test_support.h"
#include "minify_test_support.h"
#include "tool_runner_rig.h"

#include "host/native_alerts.h"
#include "library/app/sections/minify_run.h"
#include "library/app/sections/minify_section.h"
#include "library/app/sections/processing_state.h"
#include "library/elements/cli_aware_button.h"
#include "library/elements/glass_button.h"
#include "library/state.h"
#include "library/utils/cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

using hostTest::await;
using minifyTest::processesMentioning;
using minifyTest::runTool;

namespace {

// Returns the first visible QMessageBox among the top-level widgets, or null if there is none.
// Callers wrap it in QTRY to wait for an alert.
QMessageBox *shownAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Clicks the button whose text matches exactly. QFAIL marks the test failed but returns only from
// this helper.
void press(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button ") + title));
}

} // namespace

// The slots share _files and the global app state (items, selectedItems, counters). init resets
// the error and retry state before each slot.
class TestMinifyRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<ToolRunnerRig> _rig;
    QTemporaryDir _files;
    // Stands in for the panel: it is the parent of each MinifySection and the window the alerts
    // are registered against.
    QWidget *_window = nullptr;

    QString path(const QString &name) const { return _files.filePath(name); }

    // Makes a video-only clip at 25 fps. It returns an empty string when ffmpeg fails.
    QString makeClip(const QString &name, int seconds, const QString &size)
    {
        return runTool(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("testsrc=duration=%1:size=%2:rate=25").arg(seconds).arg(size), "-c:v", "libx264",
                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", path(name)})
                   ? path(name)
                   : QString();
    }

    // builtIn is an ImageMagick built-in image name such as "rose:". The "!" forces exactly
    // 400x300, ignoring the aspect ratio.
    QString makeImage(const QString &name, const QString &builtIn)
    {
        return runTool(QStringLiteral("convert"), {builtIn, "-resize", "400x300!", path(name)}) ? path(name) : QString();
    }

    // Sets both the items and the selection, so a run covers exactly these files in this order.
    void pin(const QStringList &paths)
    {
        items() = ItemSet::fromList(paths);
        selectedItems() = ItemSet::fromList(paths);
    }

private Q_SLOTS:
    // Alerts are registered on the rig's request router with _window. The app state is set to
    // minify mode before any section is created.
    void initTestCase()
    {
        QVERIFY(_files.isValid());
        _rig = std::make_unique<ToolRunnerRig>();
        _window = new QWidget;
        _window->setWindowTitle(QStringLiteral("Dropnest"));
        _window->resize(316, 468);
        registerNativeAlerts(_rig->dropRequests(), *_window);
        await(cli().init());
        setupSuccess() = std::optional<bool>(true);
        appMode() = AppMode::minify;
    }

    // Keeps an alert, a retry trigger or progress left by one slot from affecting the next.
    void init()
    {
        errorMessages() = QStringList();
        retryTrigger() = std::nullopt;
        minifyOneFileProgress() = 0.0;
    }

    void twoImagesAndAVideoEndThreeOfThreeInPlace()
    {
        const QString rose = makeImage(QStringLiteral("rose.png"), QStringLiteral("rose:"));
        const QString clip = makeClip(QStringLiteral("clip.mp4"), 2, QStringLiteral("320x240"));
        const QString wizard = makeImage(QStringLiteral("wizard.jpg"), QStringLiteral("wizard:"));
        QVERIFY(!rose.isEmpty() && !clip.isEmpty() && !wizard.isEmpty());
        pin({rose, clip, wizard});

        QList<std::pair<int, int>> counts; // (processed, total) as they change
        // Records a pair on every change of either counter, so the list keeps the order of the
        // changes.
        const auto record = [&] { counts.append({processedFiles(), totalFiles()}); };
        const ListenerId a = processedFiles().addListener(record), b = totalFiles().addListener(record);
        MinifyOptions options;
        options.videoFormat = VideoFormat::webm;
        await(minifyFiles(options), 120000);
        // The listeners capture the local counts by reference, so they must be removed before this
        // slot returns.
        processedFiles().removeListener(a);
        totalFiles().removeListener(b);

        // At some point the total was 3 while nothing had been processed yet.
        QVERIFY(counts.contains(std::pair(0, 3)));
        QCOMPARE(counts.last(), std::pair(3, 3));
        QVERIFY(!minifyInProgress());
        // Each source is replaced in place by its output, keeping the order. Images keep their
        // format with a _minified suffix; the video becomes clip.webm.
        QCOMPARE(items().value().toList(),
                 (QStringList{path("rose_minified.png"), path("clip.webm"), path("wizard_minified.jpg")}));
        QCOMPARE(selectedItems().value().toList(), items().value().toList());
        QVERIFY(errorMessages().value().isEmpty());
        QCOMPARE(minifiedFiles().value().size(), 3);
    }

    void aCorruptVideoIsShownOnceAndRetryRunsAgain()
    {
        const QString broken = path(QStringLiteral("broken.mp4"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        const QString photo = makeImage(QStringLiteral("photo.png"), QStringLiteral("logo:"));
        pin({broken, photo});

        auto *section = new MinifySection(_window);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
        testSupport::LogCapture console;
        // The run is asynchronous; the alert appears once the run has stopped on its failure.
        section->compress();

        QTRY_VERIFY_WITH_TIMEOUT(shownAlert(), 60000);
        QMessageBox *alert = shownAlert();
        QCOMPARE(alert->text(), QStringLiteral("Something went wrong"));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("Unable to read video file \"broken.mp4\". The file may be corrupted or in an "
                                "unsupported format."));
        QStringList buttons;
        for (QAbstractButton *button : alert->buttons())
            buttons << button->text();
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.contains("Retry All") && buttons.contains("Cancel"));
        // The photo was already replaced while the alert was showing, so the run went on past the
        // broken video.
        QCOMPARE(items().value().toList(), (QStringList{broken, path("photo_minified.png")}));

        press(alert, QStringLiteral("Retry All"));
        // A second "Starting" line shows that Retry All started a new run.
        QTRY_COMPARE_WITH_TIMEOUT(console.count(QStringLiteral("Starting minification process for all files")), 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(shownAlert(), 60000);
        // The second run minifies what is pinned now: the earlier output and the broken video again.
        QVERIFY(QFile::exists(path("photo_minified_minified.png")));
        // Cancel must clear the retry trigger and the error list, checked below.
        press(shownAlert(), QStringLiteral("Cancel"));
        QTRY_VERIFY(!isShowingAlert());
        QCOMPARE(retryTrigger().value(), std::nullopt);
        QVERIFY(errorMessages().value().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!minifyInProgress(), 10000);
        delete section;
        _window->hide();
    }

    void cancelStopsTheToolAndSkipsTheRest()
    {
        const QString longClip = makeClip(QStringLiteral("long.mp4"), 60, QStringLiteral("640x360"));
        const QString next = makeClip(QStringLiteral("next.mp4"), 1, QStringLiteral("160x120"));
        QVERIFY(!longClip.isEmpty() && !next.isEmpty());
        pin({longClip, next});

        auto *section = new MinifySection(_window);
        MinifyOptions options;
        // Lossless quality slows the 60 s encode, so it is still running at the click.
        options.videoQuality = VideoQuality::lossless;
        section->setOptions(options);
        _window->show();
        testSupport::LogCapture console;
        section->compress();
        // Waits for the first progress report, meaning ffmpeg is working on longClip.
        QTRY_VERIFY_WITH_TIMEOUT(minifyOneFileProgress() > 0, 60000);
        QVERIFY(section->progressRow()->isVisible());
        QVERIFY(processesMentioning(longClip) > 0);

        QTest::mouseClick(section->cancelButton(), Qt::LeftButton);
        // Checked right after the click, with no QTRY: the click resets the run state
        // synchronously.
        QVERIFY(!minifyInProgress());
        QCOMPARE(processedFiles().value(), 0);
        QCOMPARE(totalFiles().value(), 0);
        QCOMPARE(minifyOneFileProgress().value(), 0.0);
        QVERIFY(section->compressButton()->isVisible());

        QVERIFY(console.waitFor(QStringLiteral("Video minification cancelled: ") + longClip, 60000));
        // The whole process group was told to end; the host kills what is left of it after a short grace.
        QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(longClip), 0, 10000);
        QTest::qWait(1500); // room for a wrongly continuing loop to start the next file
        // No "Processing video" line for next shows the loop stopped after the cancel.
        QVERIFY(!console.contains(QStringLiteral("Processing video: ") + next));
        QCOMPARE(processesMentioning(next), 0);
        QCOMPARE(items().value().toList(), (QStringList{longClip, next}));
        // The unfinished output of longClip is not left behind.
        QVERIFY(!QFile::exists(path("long (1).mp4")));
        QVERIFY(errorMessages().value().isEmpty());
        delete section;
        _window->hide();
    }
};

QTEST_MAIN(TestMinifyRun)
#include "test_minify_run.moc"
