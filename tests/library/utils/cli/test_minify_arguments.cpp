#include "library/utils/cli/minify_arguments.h"

#include <QTest>

using namespace minifyArguments;

namespace {
const QString in = QStringLiteral("/v/clip.mp4");
const QString out = QStringLiteral("/v/clip (1).mp4");

QStringList head()
{
    return {"-hwaccel", "auto", "-progress", "pipe:2", "-stats", "-i", in};
}
QStringList h264(const QString &crf)
{
    return {"-c:v",  "libx264", "-preset", "fast",     "-crf",      crf,          "-pix_fmt", "yuv420p",
            "-profile:v", "main", "-level", "4.0",     "-tune",     "fastdecode", "-movflags", "+faststart",
            "-y",    "-c:a",    "aac",      "-b:a",    "128k",      "-threads",   "0"};
}
QStringList vp9(const QString &crf)
{
    return {"-c:v", "libvpx-vp9", "-crf", crf, "-b:v", "0", "-deadline", "realtime", "-cpu-used", "4", "-row-mt", "1",
            "-tile-columns", "2", "-frame-parallel", "1", "-threads", "0", "-c:a", "libopus", "-b:a", "96k"};
}
} // namespace

Q_DECLARE_METATYPE(CropValues)
Q_DECLARE_METATYPE(std::optional<CropValues>)

class TestMinifyArguments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crf_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("crf");
        QTest::newRow("lowest") << "lowest" << "51";
        QTest::newRow("low") << "low" << "40";
        QTest::newRow("medium") << "medium" << "30";
        QTest::newRow("high") << "high" << "23";
        QTest::newRow("highest") << "highest" << "12";
        QTest::newRow("anything else") << "goodQuality" << "30";
    }
    void crf()
    {
        QFETCH(QString, key);
        QFETCH(QString, crf);
        QCOMPARE(crfFor(key), crf);
    }

    void videoCommandLines_data()
    {
        QTest::addColumn<CropValues>("margins");
        QTest::addColumn<std::optional<CropValues>>("record");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("expected");
        const CropValues none;
        const CropValues tens{10, 10, 10, 10, 0, 0};
        const std::optional<CropValues> record = CropValues{10, 10, 10, 10, 1920, 1080};
        QTest::newRow("no crop, no scale: no filter at all")
            << none << record << 100 << ".mp4" << head() + h264("23") + QStringList{out};
        QTest::newRow("half size")
            << none << std::optional<CropValues>() << 50 << "MP4"
            << head() + h264("23") +
                   QStringList{"-vf", "scale=iw*0.5:ih*0.5,crop=trunc(iw/2)*2:trunc(ih/2)*2", out};
        QTest::newRow("webm keeps the filter as it is")
            << none << std::optional<CropValues>() << 25 << "WebM"
            << head() + vp9("23") + QStringList{"-vf", "scale=iw*0.25:ih*0.25", out};
        QTest::newRow("margins without a record: no crop")
            << tens << std::optional<CropValues>() << 100 << "WebM" << head() + vp9("23") + QStringList{out};
        QTest::newRow("crop from the record, then scale")
            << tens << record << 75 << ".webm"
            << head() + vp9("23") + QStringList{"-vf", "crop=1900:1060:10:10,scale=iw*0.75:ih*0.75", out};
    }
    void videoCommandLines()
    {
        QFETCH(CropValues, margins);
        QFETCH(std::optional<CropValues>, record);
        QFETCH(int, percent);
        QFETCH(QString, format);
        QFETCH(QStringList, expected);
        QCOMPARE(videoArguments(in, out, margins, record, percent, format, QStringLiteral("high")).arguments, expected);
    }

    void ffmpegTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("seconds"); // negative: no time in the text
        QTest::newRow("stats line, hundredths") << "frame=  50 fps=0.0 q=28.0 size=0kB time=00:01:02.50 bitrate=" << 62.5;
        QTest::newRow("progress line, millionths") << "out_time=00:00:01.250000\n" << 1.25;
        QTest::newRow("hours") << "time=01:00:00.00" << 3600.0;
        QTest::newRow("seconds only") << "time= 12.75" << 12.75;
        QTest::newRow("not available") << "out_time=N/A\ntime=N/A" << -1.0;
        QTest::newRow("nothing") << "Stream mapping:" << -1.0;
    }
    void ffmpegTimes()
    {
        QFETCH(QString, text);
        QFETCH(double, seconds);
        const std::optional<double> time = ffmpegTime(text);
        QCOMPARE(time.has_value(), seconds >= 0);
        if (time)
            QCOMPARE(*time, seconds);
    }

    void imageCommandLines_data()
    {
        QTest::addColumn<CropValues>("margins");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("crop, half size, quality 80")
            << CropValues{10, 10, 10, 10, 0, 0} << 50 << 80
            << QStringList{"in.png", "-crop", "+10+10", "-crop", "-10-10", "-resize", "50%", "-quality", "80",
                           "-monitor", "out.png"};
        QTest::newRow("full size is still passed, lossless passes no quality")
            << CropValues() << 100 << 100 << QStringList{"in.png", "-resize", "100%", "-monitor", "out.png"};
        QTest::newRow("only the bottom margin")
            << CropValues{0, 0, 0, 7, 0, 0} << 25 << 30
            << QStringList{"in.png", "-crop", "+0+0", "-crop", "-0-7", "-resize", "25%", "-quality", "30", "-monitor",
                           "out.png"};
    }
    void imageCommandLines()
    {
        QFETCH(CropValues, margins);
        QFETCH(int, percent);
        QFETCH(int, quality);
        QFETCH(QStringList, expected);
        QCOMPARE(imageArguments(QStringLiteral("in.png"), QStringLiteral("out.png"), margins, percent, quality), expected);
    }

    void imageMagickMonitor()
    {
        const auto step = imageMagickProgress(QStringLiteral("save image[a.webp]: 265 of 530, 50% complete"));
        QVERIFY(step);
        QCOMPARE(step->done, qint64(265));
        QCOMPARE(step->total, qint64(530));
        QCOMPARE(step->percent, 50);
        QVERIFY(!imageMagickProgress(QStringLiteral("convert: unable to open image")));
    }

    void gifSides_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("scaled");
        QTest::newRow("1920 at 50") << 1920 << 50 << 960;
        QTest::newRow("1080 at 50") << 1080 << 50 << 540;
        QTest::newRow("1366 at 25 rounds half up") << 1366 << 25 << 342;
        QTest::newRow("768 at 25") << 768 << 25 << 192;
        QTest::newRow("full size") << 321 << 100 << 321;
    }
    void gifSides()
    {
        QFETCH(int, side);
        QFETCH(int, percent);
        QFETCH(int, scaled);
        QCOMPARE(scaledSide(side, percent), scaled);
    }

    void gifskiFrames()
    {
        const auto count = gifskiProgress(QStringLiteral("\rFrame 3 / 40  ###...\rFrame 4 / 40  ####..."));
        QVERIFY(count);
        QCOMPARE(count->frame, qint64(4));
        QCOMPARE(count->total, qint64(40));
        QVERIFY(!gifskiProgress(QStringLiteral("gifski created out.gif")));
    }
};

QTEST_GUILESS_MAIN(TestMinifyArguments)
#include "test_minify_arguments.moc"
