// Margins chosen in the crop screen reach the files a real minify run writes: an image and a video come out at
// the cropped size.

#include "host_test_support.h"
#include "minify_test_support.h"
#include "tool_runner_rig.h"

#include "library/app/crop_app/crop_app.h"
#include "library/app/crop_app/crop_field.h"
#include "library/app/crop_app/crop_preview.h"
#include "library/app/sections/minify_run.h"
#include "library/app/sections/processing_state.h"
#include "library/state.h"
#include "library/utils/cli.h"

#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

using hostTest::await;
using minifyTest::runTool;

namespace {

// Width and height of the first video stream or the image, as ffprobe reads them.
QSize frameSizeOf(const QString &path)
{
    // Asks ffprobe for the width and height of the first video stream (an image file is read as a
    // one-frame stream), printed as one "WIDTHxHEIGHT" line because of the csv=p=0:s=x output
    // format.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "stream=width,height", "-of", "csv=p=0:s=x", path});
    probe.waitForFinished(30000);
    const QStringList parts = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(u'x');
    // Any output that does not split into exactly two parts, such as an empty one from a failed
    // probe, gives an invalid QSize, so the size comparisons in the test fail instead of reading
    // garbage.
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

} // namespace

class TestCropThenMinify : public QObject
{
    Q_OBJECT

    std::unique_ptr<ToolRunnerRig> _rig;
    QTemporaryDir _files;

    // Replaces a margin field's text the way a user would: select all, delete, then type the
    // digits, so the field handles real key events rather than a programmatic setText.
    void type(CropApp &crop, CropEdge edge, int value)
    {
        QLineEdit *edit = crop.field(edge)->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::number(value));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_files.isValid());
        _rig = std::make_unique<ToolRunnerRig>();
        await(cli().init());
        // Marks setup as done and picks minify mode, the state a real run is in when the crop
        // screen hands its margins to minify.
        setupSuccess() = std::optional<bool>(true);
        appMode() = AppMode::minify;
    }

    void croppedOutputsHaveTheCroppedSize()
    {
        const QString image = _files.filePath(QStringLiteral("photo.png"));
        const QString video = _files.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(runTool(QStringLiteral("convert"), {"-size", "640x480", "gradient:white-teal", image}));
        QVERIFY(runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                   "testsrc=duration=1:size=320x240:rate=25", "-c:v", "libx264",
                                                   "-preset", "ultrafast", "-pix_fmt", "yuv420p", video}));
        items() = ItemSet::fromList({image, video});
        selectedItems() = ItemSet::fromList({image, video});

        CropApp crop;
        crop.resize(cropWindowSize.toSize());
        crop.show();
        isCropApp() = true;
        // The preview loads each item asynchronously; margins are typed only once it reports the
        // image's own 640x480 size.
        QTRY_VERIFY_WITH_TIMEOUT(crop.preview()->mediaSize() == QSize(640, 480), 15000);
        // Image result: width 640 - 40 - 100 = 500, height 480 - 30 = 450 with no bottom margin,
        // the size checked at the end.
        type(crop, CropEdge::left, 40);
        type(crop, CropEdge::right, 100);
        type(crop, CropEdge::top, 30);
        // Moves the crop screen to the second selected item, the 320x240 video.
        crop.showNext();
        QTRY_VERIFY_WITH_TIMEOUT(crop.preview()->mediaSize() == QSize(320, 240), 15000);
        // Video result: width 320 - 20 = 300, height 240 - 40 = 200.
        type(crop, CropEdge::bottom, 40);
        type(crop, CropEdge::right, 20);
        crop.apply();
        QVERIFY(!isCropApp());

        MinifyOptions options;
        // Choosing webm is why the video's output is clip.webm, while the image keeps its own
        // format under a "_minified" name.
        options.videoFormat = VideoFormat::webm;
        await(minifyFiles(options), 120000);
        QVERIFY2(errorMessages().value().isEmpty(), qPrintable(errorMessages().value().join(u'\n')));

        QCOMPARE(frameSizeOf(_files.filePath(QStringLiteral("photo_minified.png"))), QSize(500, 450));
        QCOMPARE(frameSizeOf(_files.filePath(QStringLiteral("clip.webm"))), QSize(300, 200));
    }
};

QTEST_MAIN(TestCropThenMinify)
#include "test_crop_then_minify.moc"
