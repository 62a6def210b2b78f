// Audio extraction, icon conversion and downloads with the real tools through the real process runner; downloads
// come from an HTTP server on 127.0.0.1 that the test starts.

#include "host_test_support.h"
#include "tool_runner_rig.h"

#include "library/platform/file_revealer.h"
#include "library/utils/cli.h"
#include "library/utils/cli/audio_format.h"
#include "library/utils/cli/convert_to_ico.h"
#include "library/utils/cli/download_media.h"
#include "library/utils/cli/extract_audio.h"
#include "tests/support/fake_file_manager.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using hostTest::await;

namespace {

// A thin pass-through to testFiles::runProgram. Callers read only the exitCode and output of the
// ProgramRun it returns.
testFiles::ProgramRun runTool(const QString &program, const QStringList &arguments)
{
    return testFiles::runProgram(program, arguments);
}

// Prepends "-v error" to limit ffmpeg's logging to errors and "-y" to overwrite an existing output
// without asking. It returns true only when ffmpeg exits with code 0.
bool ffmpeg(const QStringList &arguments)
{
    return runTool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                         QStringLiteral("-y")} + arguments)
               .exitCode == 0;
}

// "codec_name,sample_rate,channels" of the first audio stream.
QString audioStream(const QString &path)
{
    // "-select_streams a:0" restricts the probe to the first audio stream, and "csv=p=0" drops the
    // section name from each line. The trimmed result is compared whole, for example
    // "mp3,44100,1".
    return runTool(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
                    QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,sample_rate,channels"),
                    QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})
        .output.trimmed();
}

} // namespace

// initTestCase builds the shared fixtures once: the tool rig, the fake revealer, the source clip
// and the local HTTP server. The download tests read _base, and the audio tests read _clip. The
// tests delete what they create so that later tests find unnumbered output names free.
class TestMediaTools : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolRunnerRig> _rig;
    // This is a non-owning pointer. Ownership goes to setFileRevealer, and the pointer is kept
    // only so tests can read openedFolders.
    FakeFileManagerForTests *_fileManager = nullptr;
    QTemporaryDir _files;
    QTemporaryDir _served;
    // This runs Python's http.server over _served. It is killed in cleanupTestCase.
    QProcess _server;
    QString _base; // http://127.0.0.1:port/
    QString _clip; // a 4-second video with a sound track

    // This is where the download tests expect files to land and which folder the fake file manager
    // should have been asked to open.
    QString downloads() const { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }

private Q_SLOTS:
    // The rig is created before cli().init() is awaited. The fake file manager is installed
    // through setFileRevealer before any download can reveal a folder.
    void initTestCase()
    {
        _rig = std::make_unique<ToolRunnerRig>();
        await(cli().init());
        auto fileManager = std::make_unique<FakeFileManagerForTests>();
        _fileManager = fileManager.get();
        setFileRevealer(std::move(fileManager));

        // The clip pairs a 4-second test pattern with a 4-second sine tone, and -shortest ends the
        // file at the shorter stream. The audio tests take their expected channel count from this
        // source.
        _clip = _files.filePath(QStringLiteral("clip.mov"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=duration=4:size=64x48:rate=25"), QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=4"),
                        QStringLiteral("-shortest"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), _clip}));

        // What the server offers: a video file, an HLS stream of two fragments, an image.
        QDir served(_served.path());
        // "-g 25" sets a keyframe every 25 frames, which is 1 s at 25 fps. The HLS muxer can
        // therefore cut at the 2 s hls_time, splitting the 4 s movie into two fragments.
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=duration=4:size=64x48:rate=25"), QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                        QStringLiteral("-g"), QStringLiteral("25"), served.filePath(QStringLiteral("movie.mp4"))}));
        // "-c copy" remuxes without re-encoding. hls_list_size 0 keeps every segment in the
        // playlist, and the segments are named part0.ts, part1.ts and so on.
        QVERIFY(ffmpeg({QStringLiteral("-i"), served.filePath(QStringLiteral("movie.mp4")), QStringLiteral("-c"),
                        QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"),
                        QStringLiteral("2"), QStringLiteral("-hls_list_size"), QStringLiteral("0"),
                        QStringLiteral("-hls_segment_filename"), served.filePath(QStringLiteral("part%d.ts")),
                        served.filePath(QStringLiteral("stream.m3u8"))}));
        // This creates a 40x30 solid-blue PNG with ImageMagick's convert. It is the file the
        // gallery-dl download test fetches.
        QVERIFY(runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("40x30"),
                                                    QStringLiteral("xc:blue"), served.filePath(QStringLiteral("picture.png"))})
                    .exitCode == 0);
        // Merged channels put the startup banner on the stream readAll sees, whichever channel
        // Python writes it to.
        _server.setWorkingDirectory(_served.path());
        _server.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the OS pick a free port. "-u" makes Python unbuffered so the banner arrives
        // without waiting for a buffer to fill.
        _server.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("0")});
        QVERIFY(_server.waitForStarted());
        // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
        QByteArray banner;
        // Output can arrive in several chunks, so it is collected until "port " appears. The wait
        // gives up after 10 s.
        QVERIFY(QTest::qWaitFor([&] {
            banner += _server.readAll();
            return banner.contains("port ");
        }, 10000));
        const QByteArray port = banner.mid(banner.indexOf("port ") + 5).split(' ').first();
        _base = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(port));
    }

    void cleanupTestCase()
    {
        // waitForFinished after kill reaps the process before the QProcess member is destroyed.
        _server.kill();
        _server.waitForFinished();
    }

    // ---- audio ----

    void audioInEachFormat_data()
    {
        // This is an index into audioFormats::all(). Rows 0, 1 and 2 are expected to be WAV, MP3
        // and M4A.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("stream");
        QTest::newRow("WAV, mono, 22050 Hz") << 0 << 22050 << "pcm_s16le,22050,1";
        QTest::newRow("MP3") << 1 << 44100 << "mp3,44100,1";
        QTest::newRow("M4A") << 2 << 48000 << "aac,48000,1";
    }
    void audioInEachFormat()
    {
        QFETCH(int, format);
        QFETCH(int, rate);
        QFETCH(QString, stream);
        const AudioFormat audio = audioFormats::all()[format];
        QList<double> progress;
        // The rate is passed as the last argument, and the listener collects every progress value.
        // The call may take up to 60 s.
        const QStringList outputs = await(cli().extractAudio({_clip}, audio, [&](double p) { progress << p; }, rate), 60000);
        // The output goes next to the input and is named after the input's base name plus
        // "_audio." and the format's extension.
        const QString expected = _files.filePath(QStringLiteral("clip_audio.") + audio.extension);
        QCOMPARE(outputs, QStringList{expected});
        // The source is mono; WAV is made mono whatever the source.
        QCOMPARE(audioStream(expected), stream);
        // The progress must be reported at least once and must end at exactly 1.0.
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        // Removing the output keeps clip_audio.* free, so the next row and later tests get the
        // unnumbered name.
        QVERIFY(QFile::remove(expected));
    }

    void aSecondExtractionGetsANumberAndAMissingInputIsSkipped()
    {
        testSupport::LogCapture console;
        const QString missing = _files.filePath(QStringLiteral("gone.mov"));
        // The name holds an apostrophe, "$(a)" and double quotes. The expected output name keeps
        // them verbatim.
        const QString weird = _files.filePath(QStringLiteral("it's $(a) \"b\".mov"));
        QVERIFY(QFile::copy(_clip, weird));
        QList<double> progress;
        const QStringList outputs = await(cli().extractAudio({_clip, missing, weird}, audioFormats::wav(),
                                                             [&](double p) { progress << p; }, 16000),
                                          60000);
        // The missing input gives no output. The other two outputs come back in input order.
        QCOMPARE(outputs, (QStringList{_files.filePath(QStringLiteral("clip_audio.wav")),
                                       _files.filePath(QStringLiteral("it's $(a) \"b\"_audio.wav"))}));
        QCOMPARE(progress.last(), 1.0);
        // A missing file is reported on the console, and the rest of the batch continues.
        QVERIFY(console.contains(QStringLiteral("❌ Error: Input file not found at path: ") + missing));
        QVERIFY(console.contains(QStringLiteral("Completed processing 2/3 files")));

        // clip_audio.wav from the first run still exists, so this run gets " (1)". An empty
        // listener is passed.
        const QStringList again = await(cli().extractAudio({_clip}, audioFormats::wav(), {}, 16000), 60000);
        QCOMPARE(again, QStringList{_files.filePath(QStringLiteral("clip_audio (1).wav"))});
        // This removes the outputs of both runs, then the copied input.
        for (const QString &path : outputs + again)
            QVERIFY(QFile::remove(path));
        QVERIFY(QFile::remove(weird));
    }

    // A video with no audio track returns an empty list rather than throwing, and its progress
    // still ends at 1.0.
    void aVideoWithoutSoundGivesNothing()
    {
        const QString silent = _files.filePath(QStringLiteral("silent.mp4"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=duration=1:size=64x48:rate=25"), QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p"), silent}));
        QList<double> progress;
        const QStringList outputs =
            await(cli().extractAudio({silent}, audioFormats::all()[1], [&](double p) { progress << p; }, 16000), 60000);
        // The silent video yields an empty list of outputs.
        QCOMPARE(outputs, QStringList());
        QCOMPARE(progress.last(), 1.0);
        // Neither attempt leaves a file behind.
        QVERIFY(!QFileInfo::exists(_files.filePath(QStringLiteral("silent_audio.mp3"))));
    }

    void outTimeProgress_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<double>("seconds");
        // Reading the rows: "00:00:02.500000" is 2.5 s, and "01:02:03.25" is 3600 + 120 + 3.25 =
        // 3723.25 s. A piece with no out_time gives nullopt, shown here as -1.
        QTest::newRow("plain") << "frame=10\nout_time=00:00:02.500000\nprogress=continue" << 2.5;
        QTest::newRow("hours and minutes") << "out_time=01:02:03.25" << 3723.25;
        QTest::newRow("no time") << "progress=end" << -1.0;
    }
    void outTimeProgress()
    {
        QFETCH(QString, piece);
        QFETCH(double, seconds);
        // value_or(-1.0) turns a missing reading into the -1.0 sentinel used in the rows.
        QCOMPARE(extractProgress::outTime(piece).value_or(-1.0), seconds);
    }

    // ---- icons ----

    void iconHoldsTheSizesAndASecondGetsANumber()
    {
        const QString photo = _files.filePath(QStringLiteral("photo.png"));
        QVERIFY(runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("600x400"),
                                                    QStringLiteral("xc:red"), photo})
                    .exitCode == 0);
        // The icon is written next to the source and named with the source's base name and ".ico".
        const QString first = await(cli().convertToIco(photo), 60000);
        QCOMPARE(first, _files.filePath(QStringLiteral("photo.ico")));
        // identify prints one "WxH " for each image frame in the icon.
        const QString sizes = runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h "), first}).output;
        // ImageMagick 6 (the one here) writes up to 256; 512 only where the tool is ImageMagick 7.
        QCOMPARE(sizes.trimmed(), QStringLiteral("16x16 32x32 48x48 64x64 128x128 256x256"));
        // photo.ico already exists, so the second conversion is numbered " (1)".
        const QString second = await(cli().convertToIco(photo), 60000);
        QCOMPARE(second, _files.filePath(QStringLiteral("photo (1).ico")));
        QVERIFY(QFileInfo(second).size() > 0);
    }

    void aFailedConversionLeavesNoFile()
    {
        const QString broken = _files.filePath(QStringLiteral("broken.png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        // Bad input surfaces as a thrown RunError, and no partial .ico is kept.
        QVERIFY_THROWS_EXCEPTION(RunError, await(cli().convertToIco(broken), 60000));
        QVERIFY(!QFileInfo::exists(_files.filePath(QStringLiteral("broken.ico"))));
    }

    void iconSizesFollowTheImageMagick_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sizes");
        // The size list is chosen from the command text. magick, bare or quoted at a path, gets
        // 512 added. convert stops at 256.
        QTest::newRow("ImageMagick 7") << "magick" << "16,32,48,64,128,256,512";
        QTest::newRow("ImageMagick 7 at a stored path") << "'/opt/im/bin/magick'" << "16,32,48,64,128,256,512";
        QTest::newRow("ImageMagick 6") << "convert" << "16,32,48,64,128,256";
        QTest::newRow("ImageMagick 6 at a stored path") << "'/usr/bin/convert'" << "16,32,48,64,128,256";
    }
    void iconSizesFollowTheImageMagick()
    {
        QFETCH(QString, command);
        QFETCH(QString, sizes);
        QCOMPARE(iconSizes::forCommand(command), sizes);
    }

    // ---- downloads ----

    void downloadsLandInDownloads_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("file");
        // yt-dlp names files with an "NA - " prefix here. The HLS playlist is saved as an .mp4
        // named after the playlist.
        QTest::newRow("a video file with yt-dlp") << true << "movie.mp4" << "NA - movie.mp4";
        QTest::newRow("an HLS stream with yt-dlp") << true << "stream.m3u8" << "NA - stream.mp4";
        QTest::newRow("an image link with gallery-dl") << false << "picture.png" << "picture.png";
    }
    void downloadsLandInDownloads()
    {
        QFETCH(bool, video);
        QFETCH(QString, path);
        QFETCH(QString, file);
        // The fake file manager is shared across rows, so its record is cleared first. The check
        // below then sees only this row's reveal.
        _fileManager->openedFolders.clear();
        testSupport::LogCapture console;
        QList<double> progress;
        const auto listener = [&](double p) { progress << p; };
        const QString url = _base + path;
        // The video rows go through downloadVideo (yt-dlp) and the others through downloadMedia
        // (gallery-dl). Each may take up to 120 s.
        if (video)
            await(cli().downloadVideo(url, listener), 120000);
        else
            await(cli().downloadMedia(url, listener), 120000);
        const QString landed = QDir(downloads()).filePath(file);
        // On failure, the message lists what is actually in Downloads.
        QVERIFY2(QFileInfo(landed).size() > 0, qPrintable(QDir(downloads()).entryList().join(", ")));
        // A successful download opens exactly one folder, the Downloads folder.
        QCOMPARE(_fileManager->openedFolders, QStringList{downloads()});
        // Progress is checked only on the yt-dlp path. The gallery-dl row may report none.
        if (video) {
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.last(), 1.0);
        }
        QVERIFY(console.contains(QStringLiteral("=== Media Download Process Completed ===")));
        QVERIFY(QFile::remove(landed));
    }

    void aMissingLinkEndsInOneError_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("yt-dlp") << true;
        QTest::newRow("gallery-dl") << false;
    }
    // The server answers 404 for missing.mp4. Both tools must turn this into a single RunError.
    void aMissingLinkEndsInOneError()
    {
        QFETCH(bool, video);
        const QString url = _base + QStringLiteral("missing.mp4");
        try {
            if (video)
                await(cli().downloadVideo(url, {}), 120000);
            else
                await(cli().downloadMedia(url, {}), 120000);
            // This is reached only if the await returned without throwing.
            QFAIL("a link that answers 404 must fail");
        } catch (const RunError &error) {
            // Only the yt-dlp error is required to carry the HTTP status text.
            QVERIFY(error.message.startsWith(QStringLiteral("Process failed with exit code: ")));
            if (video)
                QVERIFY2(error.message.contains(QStringLiteral("404")), qPrintable(error.message));
        }
    }

    void downloadProgress_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("logLine");
        // The fragment rows fit completed fragments plus the current share over the total.
        // Fragment 2 of 2 at 50% gives (1 + 0.5) / 2 = 0.75. Fragment 0 reads as 0.0 rather than a
        // negative share.
        QTest::newRow("second of two fragments at 50 %")
            << true << "[download]  50.0% of ~  58.38KiB at  5.92MiB/s ETA 00:00 (frag 2/2)" << 0.75
            << "Download progress: 75.0% (Fragment 2/2)";
        QTest::newRow("fragment 0 counts as nothing yet")
            << true << "[download]   5.1% of ~  58.38KiB at 825.33KiB/s ETA 00:00 (frag 0/1)" << 0.0
            << "Download progress: 0.0% (Fragment 0/1)";
        QTest::newRow("finished download") << true << "[download] 100% of   44.32KiB in 00:00:00 at 10.36MiB/s" << 1.0
                                           << "Download completed";
        QTest::newRow("merging") << true << "[Merger] Merging formats into \"x.mkv\"" << 1.0 << "Merging formats...";
        // A piece can hold several \r- or \n-separated lines, and only the last one decides the
        // result. Here that line is the 100% line, giving 1.0.
        QTest::newRow("several lines in one piece: the last says where it stands")
            << true
            << "[download]   0.0% of ~  58.38KiB at  1.00KiB/s ETA 00:10 (frag 0/2)\r"
               "[download]  50.0% of ~  58.38KiB at  5.92MiB/s ETA 00:00 (frag 2/2)\r"
               "[download] 100% of   58.38KiB in 00:00:00 at 10.36MiB/s\n"
            << 1.0 << "Download completed";
        // Lines with no usable reading give nullopt and leave the log line empty. This includes a
        // percentage without a fragment count.
        QTest::newRow("fragment count line") << true << "[hlsnative] Total fragments: 2" << -1.0 << "";
        QTest::newRow("plain percentage without fragments")
            << true << "[download]  33.8% of   44.32KiB at   10.06MiB/s ETA 00:00" << -1.0 << "";
        // For gallery-dl, only the first percentage counts, so 12% gives 0.12. A piece containing
        // "complete" gives 1.0 whatever percentage follows.
        QTest::newRow("gallery-dl: the first percentage") << false << "12% then 40% done" << 0.12
                                                          << "Download progress: 12%";
        QTest::newRow("gallery-dl: complete") << false << "Download complete 50%" << 1.0 << "Download completed";
        QTest::newRow("gallery-dl: nothing") << false << "/home/u/Downloads/picture.png" << -1.0 << "";
    }
    void downloadProgress()
    {
        QFETCH(bool, video);
        QFETCH(QString, piece);
        QFETCH(double, progress);
        QFETCH(QString, logLine);
        QString line;
        // The second argument receives the log line to print, or stays empty when there is nothing
        // to report.
        const std::optional<double> read =
            video ? downloadProgress::ytDlp(piece, &line) : downloadProgress::galleryDl(piece, &line);
        QCOMPARE(read.value_or(-1.0), progress);
        QCOMPARE(line, logLine);
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestMediaTools)
#include "test_media_tools.moc"
