// The minify operations with the real tools (ffmpeg, ImageMagick, gifski) on files the test makes, through the
// app library's tool runner and the host's real process handler.

#include "host_test_support.h"
#include "minify_test_support.h"
#include "tool_runner_rig.h"

#include "library/platform/file_revealer.h"
#include "library/utils/cli.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using hostTest::await;
using minifyTest::processesMentioning;
using minifyTest::runTool;

namespace {

// A file manager cannot run here: this one only records what it was asked to show.
class FakeFileManagerRevealer : public FileRevealer
{
public:
    // Completes at once, without doing any work. A test compares the whole list against its
    // expected paths, so both the order of calls and repeated calls matter.
    QCoro::Task<> reveal(QString path) override
    {
        revealed.append(path);
        co_return;
    }
    // Filled by reveal(). gifAtAQuarterSize clears it before its run, so only that run's calls are
    // compared.
    QStringList revealed;
};

// Runs the program and waits up to 60 s, then returns its standard output trimmed. Standard error
// and the exit code are ignored, so a failing tool only shows up as an empty or partial string in
// the comparisons.
QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// "codec,width,height" of the first stream of a kind ("v" or "a").
QString streamOf(const QString &path, const QString &kind)
{
    // With csv=p=0, ffprobe prints only the values, such as "h264,320,240". For audio the caller
    // keeps only the part before the first comma, so any further fields do not matter there.
    return output(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", kind + QStringLiteral(":0"),
                                             "-show_entries", "stream=codec_name,width,height", "-of",
                                             "csv=p=0", path});
}

// Used before and after a run to show that the source file was left untouched. A file that cannot
// be opened gives an empty array.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Lists the matching entries in the system temp folder, hidden ones included. Each GIF test
// expects an empty list after a conversion, whether it succeeded or failed.
QStringList frameFolders()
{
    return QDir::temp().entryList({QStringLiteral("temp_file_gif_frames_*")}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

// The slots run in declaration order and share _files. Later tests reuse files made by earlier
// ones (clip.mp4 across the two videoFormats rows, wide.mp4 in
// noFrameFolderIsLeftWhenGifskiFails). Outputs pile up there too, which is why repeated names get
// a " (1)" suffix.
class TestMinifyOperations : public QObject
{
    Q_OBJECT

    std::unique_ptr<ToolRunnerRig> _rig;
    QTemporaryDir _files;
    // Not owning. Ownership goes to setFileRevealer; this pointer is kept only to read revealed.
    FakeFileManagerRevealer *_revealer = nullptr;

    // Builds a testsrc picture with a 440 Hz sine track, encoded as H.264 and AAC. -shortest ends
    // the file at the shorter stream. For example, 3 s at rate 25 gives 75 frames. An empty result
    // tells callers that ffmpeg failed.
    QString makeClip(const QString &name, int seconds, const QString &size, int rate = 25)
    {
        const QString path = _files.filePath(name);
        const bool made = runTool(QStringLiteral("ffmpeg"),
                              {"-v", "error", "-y", "-f", "lavfi", "-i",
                               QStringLiteral("testsrc=duration=%1:size=%2:rate=%3").arg(seconds).arg(size).arg(rate),
                               "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                               "-shortest", path});
        return made ? path : QString();
    }

    // Returns an empty string if convert fails, which callers check with QVERIFY.
    QString makePhoto(const QString &name)
    {
        const QString path = _files.filePath(name);
        return runTool(QStringLiteral("convert"), {"-size", "1920x1080", "gradient:orange-navy", path}) ? path : QString();
    }

private Q_SLOTS:
    // Sets everything up once for all slots. The fake revealer is installed before any conversion
    // runs.
    void initTestCase()
    {
        QVERIFY(_files.isValid());
        _rig = std::make_unique<ToolRunnerRig>();
        auto revealer = std::make_unique<FakeFileManagerRevealer>();
        // Taken before the move, because after std::move the unique_ptr is null.
        _revealer = revealer.get();
        setFileRevealer(std::move(revealer));
        await(cli().init());
    }

    // The expected 950x530 matches taking 10 pixels off each of four sides and then halving: (1920
    // − 20) / 2 = 950 and (1080 − 20) / 2 = 530.
    void croppedHalfSizeWebpBesideAnUnchangedSource()
    {
        const QString photo = makePhoto(QStringLiteral("photo.png"));
        QVERIFY(!photo.isEmpty());
        // Compared at the end to prove that none of the three runs changed the source.
        const QByteArray before = digest(photo);
        const CropValues tens{10, 10, 10, 10, 0, 0};
        QList<double> progress;

        const std::optional<QString> first = await(cli().minifyImage(
            photo, tens, 50, QStringLiteral("WEBP"), [&](double f) { progress.append(f); }, 80));
        // The output goes next to the source as <base>_minified.<ext>.
        QCOMPARE(first, _files.filePath(QStringLiteral("photo_minified.webp")));
        QCOMPARE(output(QStringLiteral("identify"), {"-format", "%m %wx%h", *first}), QStringLiteral("WEBP 950x530"));
        QFile webp(*first);
        QVERIFY(webp.open(QIODevice::ReadOnly));
        // A WebP file is a RIFF container: bytes 0 to 3 read "RIFF" and bytes 8 to 11 read "WEBP".
        // Bytes 4 to 7 hold a size, which is not checked.
        const QByteArray header = webp.read(12);
        QVERIFY(header.startsWith("RIFF") && header.mid(8, 4) == "WEBP");
        // Each of ImageMagick's steps counts from 0 to 100 % on its own.
        QVERIFY(!progress.isEmpty());
        // For that reason only the 0 to 1 range is checked here, not the order of the values.
        QVERIFY(std::all_of(progress.cbegin(), progress.cend(), [](double f) { return f >= 0 && f <= 1; }));

        // Same inputs as the first run. The name is already taken, so the result gets " (1)"
        // instead of overwriting.
        const std::optional<QString> second =
            await(cli().minifyImage(photo, tens, 50, QStringLiteral("WEBP"), {}, 80));
        QCOMPARE(second, _files.filePath(QStringLiteral("photo_minified (1).webp")));

        // No crop, 100 % and no format keep the PNG as it is. photo_minified.png is still free
        // because both earlier outputs were .webp.
        const std::optional<QString> same = await(cli().minifyImage(photo, CropValues(), 100, std::nullopt, {}, 100));
        QCOMPARE(same, _files.filePath(QStringLiteral("photo_minified.png")));
        QCOMPARE(output(QStringLiteral("identify"), {"-format", "%m %wx%h", *same}), QStringLiteral("PNG 1920x1080"));
        QCOMPARE(digest(photo), before);
    }

    void aMissingImageIsAReadableFailure()
    {
        const QString missing = _files.filePath(QStringLiteral("gone.png"));
        // Only a substring of the failure text is checked, so the surrounding wording can change.
        const QString failure = testSupport::failureOf(cli().minifyImage(missing, CropValues(), 100, std::nullopt, {}, 80));
        QVERIFY2(failure.contains(QStringLiteral("Input file not found")), qPrintable(failure));
    }

    // Rows run in order. The first row's output is clip.webm, while the second keeps MP4 beside
    // the clip.mp4 source, so its output becomes "clip (1).mp4".
    void videoFormats_data()
    {
        QTest::addColumn<QString>("format"); // empty: same as input
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::newRow("webm") << "WebM" << 100 << "clip.webm" << "vp9,320,240" << "opus";
        // Half of 320x240 gives 160x120.
        QTest::newRow("same format, half size") << "" << 50 << "clip (1).mp4" << "h264,160,120" << "aac";
    }
    void videoFormats()
    {
        QFETCH(QString, format);
        QFETCH(int, percent);
        QFETCH(QString, name);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        const QString clip = _files.filePath(QStringLiteral("clip.mp4"));
        // Built only by the first row; the second row reuses the same clip.
        if (!QFile::exists(clip))
            QCOMPARE(makeClip(QStringLiteral("clip.mp4"), 3, QStringLiteral("320x240")), clip);
        const QByteArray before = digest(clip);
        QList<double> progress;

        const std::optional<QString> result = await(
            cli().minifyVideo(clip, CropValues(), percent, format.isEmpty() ? std::nullopt : std::optional(format),
                              QStringLiteral("medium"), [&](double f) { progress.append(f); }),
            120000);
        QCOMPARE(result, _files.filePath(name));
        QCOMPARE(streamOf(*result, QStringLiteral("v")), video);
        QCOMPARE(streamOf(*result, QStringLiteral("a")).section(QLatin1Char(','), 0, 0), audio);
        QCOMPARE(digest(clip), before);
        QVERIFY(!progress.isEmpty());
        // Unlike the image steps, video progress must never go back.
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        // The last report only has to reach 0.9, not exactly 1.0.
        QVERIFY2(progress.last() >= 0.9 && progress.last() <= 1.0, qPrintable(QString::number(progress.last())));
    }

    // 4096 bytes of 'x' make no container at all, so probing the duration fails.
    void anUnreadableVideoFailsBeforeFfmpegRuns()
    {
        const QString broken = _files.filePath(QStringLiteral("broken.mp4"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        const QString failure = testSupport::failureOf(
            cli().minifyVideo(broken, CropValues(), 100, QStringLiteral("MP4"), QStringLiteral("high"), {}), 60000);
        QCOMPARE(failure, QStringLiteral("Exception: Could not determine video duration"));
        // An MP4 output of broken.mp4 would have been named "broken (1).mp4", so its absence shows
        // that nothing was written.
        QVERIFY(!QFile::exists(_files.filePath(QStringLiteral("broken (1).mp4"))));
    }

    // Arguments 25 and 10 give a quarter size at 10 frames a second. In identify's output, %T is
    // the frame delay in hundredths of a second, so 10 matches 10 frames a second.
    void gifAtAQuarterSize()
    {
        const QString clip = makeClip(QStringLiteral("wide.mp4"), 2, QStringLiteral("322x242"));
        QVERIFY(!clip.isEmpty());
        _revealer->revealed.clear();
        QList<double> progress;
        const QString gif = await(cli().convertToGif(clip, 25, 10, 90, [&](double f) { progress.append(f); }), 120000);
        QCOMPARE(gif, _files.filePath(QStringLiteral("wide_converted.gif")));
        // 80.5 and 60.5 round away from zero.
        QCOMPARE(output(QStringLiteral("identify"), {"-format", "%m %wx%h %T\\n", gif}).section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("GIF 81x61 10"));
        // The output was trimmed, so there is no empty last line and splitting gives exactly one
        // entry per frame.
        QCOMPARE(output(QStringLiteral("identify"), {gif}).split(QLatin1Char('\n')).size(), 20); // 2 s at 10 fps
        // Exactly one reveal, and of the finished GIF only.
        QCOMPARE(_revealer->revealed, QStringList{gif});
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        // Unlike minifyVideo, the GIF run must end at exactly 1.0.
        QVERIFY(!progress.isEmpty() && progress.first() < 0.5 && progress.last() == 1.0);
        // The temporary frame folder is gone once the conversion succeeds.
        QCOMPARE(frameFolders(), QStringList());

        // Called without a progress callback. The name is taken, so the output gets the " (1)"
        // suffix.
        QCOMPARE(await(cli().convertToGif(clip, 25, 10, 90), 120000),
                 _files.filePath(QStringLiteral("wide_converted (1).gif")));
    }

    void noFrameFolderIsLeftWhenGifskiFails()
    {
        // Made by gifAtAQuarterSize, so this slot depends on running after it.
        const QString clip = _files.filePath(QStringLiteral("wide.mp4"));
        QVERIFY(QFile::exists(clip));
        // gifski refuses quality 0.
        const QString failure = testSupport::failureOf(cli().convertToGif(clip, 50, 5, 0), 120000);
        QVERIFY2(failure.contains(QStringLiteral("Quality too low")), qPrintable(failure));
        // The frame folder is removed on this failure path as well.
        QCOMPARE(frameFolders(), QStringList());
    }

    void aFileWithoutVideoFailsBeforeGifski()
    {
        const QString sound = _files.filePath(QStringLiteral("tone.mp4"));
        // Only a sine input, so the file has no video stream.
        QVERIFY(runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", sound}));
        testSupport::LogCapture console;
        const QString failure = testSupport::failureOf(cli().convertToGif(sound, 50, 10, 90), 60000);
        QVERIFY2(failure.contains(QStringLiteral("No video frame size")), qPrintable(failure));
        // No "Starting: gifski" log line shows that the run stopped before gifski was launched.
        QVERIFY(!console.contains(QStringLiteral("[Native Process] Starting: gifski")));
        QCOMPARE(frameFolders(), QStringList());
    }

    void cancellingStopsFfmpegAtOnceAndRemovesTheUnfinishedFile()
    {
        // 60 s at 640x360 keeps the encode running long enough to cancel it in the middle.
        const QString clip = makeClip(QStringLiteral("long.mp4"), 60, QStringLiteral("640x360"));
        QVERIFY(!clip.isEmpty());
        bool started = false;
        const auto outcome = testSupport::start(cli().minifyVideo(clip, CropValues(), 100, QStringLiteral("MP4"),
                                                                  QStringLiteral("highest"),
                                                                  [&](double) { started = true; }));
        // The first progress callback shows that ffmpeg is actually working.
        QTRY_VERIFY_WITH_TIMEOUT(started, 60000);
        // At least one process must mention the clip before cancelling, so that the later zero
        // means something.
        QVERIFY(processesMentioning(clip) > 0);

        cli().cancel();
        QVERIFY(testSupport::waitDone(outcome, 60000));
        // The whole process group was told to end; the host kills what is left of it after a short grace.
        QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(clip), 0, 10000);
        QVERIFY(outcome->error);
        try {
            // Only a RunError is caught here, and its cancelled flag must be set.
            std::rethrow_exception(outcome->error);
        } catch (const RunError &error) {
            QVERIFY(error.cancelled);
        }
        // Same format beside the source would name the output "long (1).mp4", so its absence shows
        // the unfinished file was removed.
        QVERIFY(!QFile::exists(_files.filePath(QStringLiteral("long (1).mp4"))));
    }
};

QTEST_MAIN(TestMinifyOperations)
#include "test_minify_operations.moc"
