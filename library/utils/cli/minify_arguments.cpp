/*
 * Builds command lines for ffmpeg and ImageMagick and reads progress from ffmpeg, ImageMagick and
 * gifski output. None of the functions runs a process; each maps its inputs to arguments, or one
 * chunk of output text to numbers. videoArguments combines crop, scale and encoder settings into a
 * single ffmpeg call. crfFor and extensionOf normalise the quality key and the format that it
 * takes.
 */
#include "library/utils/cli/minify_arguments.h"

#include <QRegularExpression>

#include <cmath>

namespace minifyArguments {

QString crfFor(const QString &qualityKey)
{
    // The lookup is an exact, case-sensitive match on the key. Lower CRF means higher quality:
    // "highest" maps to 12 and "lowest" to 51.
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("lowest"), QStringLiteral("51")}, {QStringLiteral("low"), QStringLiteral("40")},
        {QStringLiteral("medium"), QStringLiteral("30")}, {QStringLiteral("high"), QStringLiteral("23")},
        {QStringLiteral("highest"), QStringLiteral("12")},
    };
    for (const auto &[key, crf] : table) {
        if (key == qualityKey)
            return crf;
    }
    return QStringLiteral("30");
}

QString extensionOf(const QString &format)
{
    // A format given either as ".WebM" or as "webm" comes out as "webm".
    QString extension = format.toLower();
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension;
}

VideoPlan videoArguments(const QString &inputPath, const QString &outputPath, const CropValues &margins,
                         const std::optional<CropValues> &record, int downscalePercent, const QString &format,
                         const QString &qualityKey)
{
    VideoPlan plan;
    plan.arguments = {QStringLiteral("-hwaccel"), QStringLiteral("auto"), QStringLiteral("-progress"),
                      QStringLiteral("pipe:2"),   QStringLiteral("-stats"), QStringLiteral("-i"), inputPath};

    QString filter;
    // A crop needs both non-zero margins and the stored frame size. Without a record the margins
    // are ignored. For example, width 1920 with left 100 and right 20 gives a crop width of 1800.
    if (margins.hasMargins() && record) {
        const int width = record->width - margins.left - margins.right;
        const int height = record->height - margins.top - margins.bottom;
        filter += QStringLiteral("crop=%1:%2:%3:%4,").arg(width).arg(height).arg(margins.left).arg(margins.top);
        // The same numbers in "WxH:X:Y" form, for the caller's log only. It is not passed to
        // ffmpeg.
        plan.cropFilter = QStringLiteral("%1x%2:%3:%4").arg(width).arg(height).arg(margins.left).arg(margins.top);
    }
    if (downscalePercent < 100) {
        // The percent becomes a scale factor: 50 gives "0.5" and 33 gives "0.33". 100 and above
        // add no scale filter.
        const QString factor = QString::number(downscalePercent / 100.0);
        filter += QStringLiteral("scale=iw*") + factor + QStringLiteral(":ih*") + factor + QLatin1Char(',');
        plan.scaled = true;
    }
    // Each filter was appended with a trailing comma. The last one is dropped so the chain stays
    // valid.
    if (filter.endsWith(QLatin1Char(',')))
        filter.chop(1);

    const QString crf = crfFor(qualityKey);
    // Only webm gets VP9 with Opus. Every other format, including an empty one, gets H.264 with
    // AAC.
    const bool webm = extensionOf(format) == u"webm";
    if (webm) {
        plan.arguments << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-crf") << crf
                       << QStringLiteral("-b:v") << QStringLiteral("0") << QStringLiteral("-deadline")
                       << QStringLiteral("realtime") << QStringLiteral("-cpu-used") << QStringLiteral("4")
                       << QStringLiteral("-row-mt") << QStringLiteral("1") << QStringLiteral("-tile-columns")
                       << QStringLiteral("2") << QStringLiteral("-frame-parallel") << QStringLiteral("1")
                       << QStringLiteral("-threads") << QStringLiteral("0") << QStringLiteral("-c:a")
                       << QStringLiteral("libopus") << QStringLiteral("-b:a") << QStringLiteral("96k");
    } else {
        plan.arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                       << QStringLiteral("fast") << QStringLiteral("-crf") << crf << QStringLiteral("-pix_fmt")
                       << QStringLiteral("yuv420p") << QStringLiteral("-profile:v") << QStringLiteral("main")
                       << QStringLiteral("-level") << QStringLiteral("4.0") << QStringLiteral("-tune")
                       << QStringLiteral("fastdecode") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
                       << QStringLiteral("-y") << QStringLiteral("-c:a") << QStringLiteral("aac")
                       << QStringLiteral("-b:a") << QStringLiteral("128k") << QStringLiteral("-threads")
                       << QStringLiteral("0");
        // H.264 in 4:2:0 refuses odd sides, which cropping or scaling easily gives (1366 at 25 % is 341.5):
        // drop the odd last column or row.
        if (!filter.isEmpty())
            filter += QStringLiteral(",crop=trunc(iw/2)*2:trunc(ih/2)*2");
    }
    // "-vf" is left out when there is no crop and no scale, so the frames keep their size.
    if (!filter.isEmpty())
        plan.arguments << QStringLiteral("-vf") << filter;
    plan.arguments << outputPath;
    return plan;
}

std::optional<double> ffmpegTime(const QString &text)
{
    // The first alternative also matches inside "out_time=" because it has no word boundary. The
    // second reads the plain-seconds form "time= 12.34".
    static const QRegularExpression time(
        QStringLiteral("time=(\\d+):(\\d+):(\\d+)\\.(\\d+)|\\btime=\\s*(\\d+\\.\\d+)"));
    const QRegularExpressionMatch match = time.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The clock form gives hours, minutes, seconds and a fraction: "time=00:00:05.20" is 5.2. The
    // seconds form is returned as it stands.
    if (match.hasCaptured(1)) {
        const QString fraction = match.captured(4);
        return match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 + match.captured(3).toDouble() +
               QString(QStringLiteral("0.") + fraction).toDouble();
    }
    return match.captured(5).toDouble();
}

QStringList imageArguments(const QString &inputPath, const QString &outputPath, const CropValues &margins,
                           int downscalePercent, int quality)
{
    // The same spelling serves ImageMagick 6's convert and 7's magick.
    QStringList arguments{inputPath};
    if (margins.hasMargins()) {
        // ImageMagick's offset-only crop "+L+T" trims the left and top edges, and "-R-B" then
        // trims the right and bottom.
        arguments << QStringLiteral("-crop") << QStringLiteral("+%1+%2").arg(margins.left).arg(margins.top)
                  << QStringLiteral("-crop") << QStringLiteral("-%1-%2").arg(margins.right).arg(margins.bottom);
    }
    // Any percent above 1, 100 included, adds "-resize", so "100%" is still passed.
    if (downscalePercent > 1)
        arguments << QStringLiteral("-resize") << QStringLiteral("%1%").arg(downscalePercent);
    if (quality < 100)
        arguments << QStringLiteral("-quality") << QString::number(quality);
    arguments << QStringLiteral("-monitor") << outputPath;
    return arguments;
}

std::optional<MonitorStep> imageMagickProgress(const QString &text)
{
    static const QRegularExpression step(QStringLiteral("(\\d+) of (\\d+), (\\d+)% complete"));
    const QRegularExpressionMatch match = step.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // "3 of 10, 30% complete" gives done 3, total 10, percent 30. Only the first match in the text
    // is used.
    return MonitorStep{match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3).toInt()};
}

int scaledSide(int side, int percent)
{
    // lround rounds half away from zero: 1366 at 25 % is 341.5, which becomes 342.
    return int(std::lround(double(percent) * side / 100.0));
}

std::optional<FrameCount> gifskiProgress(const QString &text)
{
    static const QRegularExpression frame(QStringLiteral("Frame (\\d+) / (\\d+)"));
    std::optional<FrameCount> last;
    // A chunk can hold several "Frame N / M" lines. Keeping the last one reports the newest frame.
    for (auto it = frame.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        last = FrameCount{match.captured(1).toLongLong(), match.captured(2).toLongLong()};
    }
    return last;
}

} // namespace minifyArguments
