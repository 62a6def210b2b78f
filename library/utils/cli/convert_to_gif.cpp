/*
 * Converts a video to a GIF in three steps run one after another. ffprobe reads the first video
 * stream's frame size, ffmpeg writes scaled PNG frames into a temporary folder, and gifski encodes
 * them into the GIF. Every step gets the cancellation count taken at the start and checks it
 * before launching its tool, so a cancel between steps stops the chain. Progress is split so that
 * frame extraction reports 0 to 0.5 and encoding reports 0.5 to 1. A failure is logged once at the
 * top and rethrown.
 */
#include "library/utils/cli/convert_to_gif.h"

#include "library/platform/file_revealer.h"
#include "library/utils/cli/minify_arguments.h"
#include "library/utils/cli/operation_error.h"
#include "library/utils/cli/shell_words.h"
#include "library/utils/cli/tool_output_listener.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

const QString prefix = QStringLiteral("[_CliConvertToGif] ");

struct FrameSize {
    int width = 0;
    int height = 0;
};

QCoro::Task<FrameSize> frameSizeOf(Cli &cli, QString inputPath, quint64 cancellations)
{
    const QString ffprobe = co_await cli.toolCommand(QStringLiteral("ffprobe"));
    // Checked after the tool's command is looked up and before ffprobe runs.
    cli.throwIfCancelledSince(cancellations, ffprobe);
    const QStringList arguments{QStringLiteral("-v"),           QStringLiteral("error"),
                                QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                                QStringLiteral("-of"),           QStringLiteral("csv=s=x:p=0"),
                                inputPath};
    const RunResult result = co_await cli.run(ffprobe, arguments);
    // With "csv=s=x:p=0", ffprobe prints the size as "1920x1080", so splitting on 'x' yields the
    // width and the height.
    const QStringList parts = result.stdout.trimmed().split(QLatin1Char('x'));
    bool widthRead = false, heightRead = false;
    const FrameSize size{parts.value(0).toInt(&widthRead), parts.value(1).toInt(&heightRead)};
    // A missing part reads as an empty string, whose conversion clears its flag. Empty output
    // therefore throws, and so does a line with more than two parts.
    if (parts.size() != 2 || !widthRead || !heightRead)
        throw OperationError(QStringLiteral("No video frame size could be read from ") + inputPath);
    co_return size;
}

// The first half of the progress: the time ffmpeg has reached against the duration.
QCoro::Task<> extractFrames(Cli &cli, QString inputPath, QString folder, int frameRate, FrameSize size,
                            Cli::ProgressListener onProgress, quint64 cancellations)
{
    const std::optional<qint64> duration = co_await cli.getMediaDuration(inputPath);
    // The duration is divided by 1000 to get seconds. An unknown duration leaves 0, which turns
    // progress reports off rather than dividing by zero.
    const double seconds = duration ? double(*duration) / 1000.0 : 0.0;
    // "-progress pipe:2" sends ffmpeg's progress to standard error, which is why this listener
    // watches that stream. For example, 30 s reached of 60 s gives 0.5, halved to 0.25.
    const ToolOutputListener progress(ToolOutputListener::Stream::error, [seconds, onProgress](const QString &text) {
        const std::optional<double> time = minifyArguments::ffmpegTime(text);
        if (time && seconds > 0 && onProgress)
            onProgress(qBound(0.0, *time / seconds, 1.0) / 2);
    });
    const QString ffmpeg = co_await cli.toolCommand(QStringLiteral("ffmpeg"));
    // The six-digit zero padding makes the names sort in frame order, so the shell pattern used by
    // gifski lists them in sequence.
    const QStringList arguments{QStringLiteral("-v"),
                                QStringLiteral("error"),
                                QStringLiteral("-progress"),
                                QStringLiteral("pipe:2"),
                                QStringLiteral("-i"),
                                inputPath,
                                QStringLiteral("-an"),
                                QStringLiteral("-vf"),
                                QStringLiteral("fps=%1,scale=%2:%3:flags=lanczos")
                                    .arg(frameRate)
                                    .arg(size.width)
                                    .arg(size.height),
                                QDir(folder).filePath(QStringLiteral("frame%06d.png"))};
    cli.throwIfCancelledSince(cancellations, ffmpeg);
    co_await cli.run(ffmpeg, arguments);
    // ffmpeg can end without error yet write no frames. An empty folder becomes an error here
    // instead of giving gifski nothing to encode.
    if (QDir(folder).entryList({QStringLiteral("frame*.png")}, QDir::Files).isEmpty())
        throw OperationError(QStringLiteral("No frames could be read from ") + inputPath);
}

// The second half: gifski's frame count. The frames go by a pattern the shell expands, not one argument each, so
// that a long video stays within the limits of a command line.
QCoro::Task<> encodeFrames(Cli &cli, QString folder, QString outputPath, int frameRate, int quality, FrameSize size,
                           Cli::ProgressListener onProgress, quint64 cancellations)
{
    const ToolOutputListener progress(ToolOutputListener::Stream::output, [onProgress](const QString &text) {
        const std::optional<minifyArguments::FrameCount> count = minifyArguments::gifskiProgress(text);
        // For example, frame 30 of 120 gives 0.5 + 0.25 / 2 = 0.625.
        if (count && count->total > 0 && onProgress)
            onProgress(0.5 + qBound(0.0, double(count->frame) / double(count->total), 1.0) / 2);
    });
    const QString gifski = co_await cli.toolCommand(QStringLiteral("gifski"));
    // Only the folder is quoted. The "frame*.png" tail stays bare so that the shell expands it.
    const QString frames = shellWords::quote(folder) + QStringLiteral("/frame*.png");
    const QStringList arguments{QStringLiteral("-o"),      outputPath,
                                QStringLiteral("--quality"), QString::number(quality),
                                QStringLiteral("--fps"),   QString::number(frameRate),
                                QStringLiteral("--width"), QString::number(size.width),
                                QStringLiteral("--height"), QString::number(size.height)};
    cli.throwIfCancelledSince(cancellations, gifski);
    // The pattern is joined to the command string rather than put in the argument list, so that it
    // reaches the shell as a pattern.
    co_await cli.run(gifski + QLatin1Char(' ') + frames, arguments);
}

} // namespace

QCoro::Task<QString> Cli::ConvertToGif::convertToGif(Cli &cli, QString inputPath, int downscalePercent, int frameRate,
                                                     int quality, ProgressListener onProgress)
{
    // Taken before the first await, so a cancel that arrives during any later step, including
    // ffprobe, is caught by the checks.
    const quint64 cancellations = cli.cancellations();
    try {
        const FrameSize source = co_await frameSizeOf(cli, inputPath, cancellations);
        const FrameSize size{minifyArguments::scaledSide(source.width, downscalePercent),
                             minifyArguments::scaledSide(source.height, downscalePercent)};
        const QString outputPath = Cli::_getUniqueFilePath(inputPath, QStringLiteral("gif"), QStringLiteral("_converted"));

        {
            // Private to the user (0700) and removed on leaving this block, by success, failure or cancel.
            QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QString::fromLatin1(framesFolderPrefix) +
                                                                  QStringLiteral("XXXXXX")));
            // The folder's name is the prefix followed by characters that QTemporaryDir fills in,
            // so each run gets its own folder.
            if (!folder.isValid())
                throw OperationError(QStringLiteral("Cannot create a folder for the frames: ") + folder.errorString());
            // Both steps run inside this block, so the frames exist while gifski reads them, and
            // the folder is gone before the GIF is revealed.
            co_await extractFrames(cli, inputPath, folder.path(), frameRate, size, onProgress, cancellations);
            co_await encodeFrames(cli, folder.path(), outputPath, frameRate, quality, size, onProgress, cancellations);
        }

        try {
            co_await fileRevealer().reveal(outputPath);
        } catch (const std::exception &error) {
            // The GIF is there all the same; a desktop without a file manager must not turn it into a failure.
            logger().log(prefix + QStringLiteral("Could not reveal the GIF: ") + errorText(error), LogLevel::warning);
        }
        co_return outputPath;
    } catch (const std::exception &error) {
        logger().log(prefix + QStringLiteral("Error: ") + errorText(error), LogLevel::error);
        // A bare rethrow hands the caller the original exception type after it has been logged.
        throw;
    }
}
