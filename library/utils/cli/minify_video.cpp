/*
 * Re-encodes one video with ffmpeg into a uniquely named file, after applying any crop and
 * downscale. Any stored crop record for the input supplies the frame size.
 * minifyArguments::videoArguments builds the call, and a standard-error listener maps "time="
 * against the probed duration into progress. The cancel counter is read at the start and checked
 * after the tool lookup. A cancelled run deletes its unfinished output. Every error is logged and
 * rethrown.
 */
#include "library/utils/cli/minify_video.h"

#include "library/utils/cli/minify_arguments.h"
#include "library/utils/cli/operation_error.h"
#include "library/utils/cli/tool_output_listener.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString prefix = QStringLiteral("[Process.minifyVideo] ");

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / 1024.0 / 1024.0, 'f', 2) + QStringLiteral(" MB");
}

void logSizes(const QString &inputPath, const QString &outputPath)
{
    const qint64 original = QFileInfo(inputPath).size();
    const qint64 compressed = QFileInfo(outputPath).size();
    logger().log(prefix + QStringLiteral("Compression results:"));
    logger().log(prefix + QStringLiteral("Original size: ") + megabytes(original));
    logger().log(prefix + QStringLiteral("Compressed size: ") + megabytes(compressed));
    const double ratio = original > 0 ? (1.0 - double(compressed) / double(original)) * 100.0 : 0.0;
    logger().log(prefix + QStringLiteral("Compression ratio: ") + QString::number(ratio, 'f', 2) + QLatin1Char('%'));
}

} // namespace

QCoro::Task<std::optional<QString>> Cli::MinifyVideo::minifyVideo(Cli &cli, QString inputPath, CropValues crop,
                                                                  int downscalePercent, std::optional<QString> format,
                                                                  QString qualityKey, ProgressListener onProgress)
{
    logger().log(prefix + QStringLiteral("Starting video minification"));
    const quint64 cancellations = cli.cancellations();
    // Only one drop-channel process may run at a time. A conflict returns no path instead of
    // throwing.
    if (co_await dropChannel().isProcessRunning()) {
        logger().log(QStringLiteral("A process is already running. Please cancel it first."), LogLevel::warning);
        co_return std::nullopt;
    }

    try {
        const qsizetype dot = inputPath.lastIndexOf(QLatin1Char('.'));
        // With no requested format, the input's own extension, dot included, is used. "clip.MOV"
        // gives ".MOV", which extensionOf turns into "mov". An input without a dot gives an empty
        // format.
        const QString chosen = format.value_or(dot >= 0 ? inputPath.mid(dot) : QString());
        logger().log(prefix + QStringLiteral("Input path: ") + inputPath);
        logger().log(prefix + QStringLiteral("Format: ") + chosen);
        logger().log(prefix + QStringLiteral("Quality: ") + qualityKey);
        logger().log(prefix + QStringLiteral("Hardware acceleration: true"));

        const QString outputPath = Cli::_getUniqueFilePath(inputPath, minifyArguments::extensionOf(chosen));
        logger().log(prefix + QStringLiteral("Output path: ") + outputPath);

        // Crop records are keyed by input path. A file without a record is not cropped, whatever
        // margins are passed.
        const CropDataMap records = cropData();
        const std::optional<CropValues> record =
            records.contains(inputPath) ? std::optional(records.value(inputPath)) : std::nullopt;
        const minifyArguments::VideoPlan plan = minifyArguments::videoArguments(
            inputPath, outputPath, crop, record, downscalePercent, chosen, qualityKey);
        if (plan.cropFilter)
            logger().log(prefix + QStringLiteral("Adding crop filter: ") + *plan.cropFilter);
        if (plan.scaled)
            logger().log(prefix + QStringLiteral("Adding downscale filter: %1%").arg(downscalePercent));

        // Progress is a fraction of this duration, so a file whose duration cannot be read fails
        // before ffmpeg starts.
        const std::optional<qint64> duration = co_await cli.getMediaDuration(inputPath);
        if (!duration)
            throw OperationError(QStringLiteral("Could not determine video duration"));
        const double seconds = double(*duration) / 1000.0;

        // ffmpeg writes its progress to standard error ("-progress pipe:2", "-stats").
        const ToolOutputListener progress(ToolOutputListener::Stream::error, [seconds, onProgress](const QString &text) {
            const std::optional<double> time = minifyArguments::ffmpegTime(text);
            if (!time || !onProgress)
                return;
            // A zero duration (a single still frame) is done as soon as ffmpeg reports anything.
            onProgress(seconds > 0 ? qBound(0.0, *time / seconds, 1.0) : 1.0);
        });
        const QString ffmpeg = co_await cli.toolCommand(QStringLiteral("ffmpeg"));
        // A cancel made while the tool was being looked up throws here, before ffmpeg starts.
        cli.throwIfCancelledSince(cancellations, ffmpeg);
        try {
            co_await cli.run(ffmpeg, plan.arguments);
        } catch (const RunError &error) {
            // The user stopped it: the half-written file is of no use to anyone. The name was free before.
            if (error.cancelled && QFile::remove(outputPath))
                logger().log(prefix + QStringLiteral("Removed the unfinished output: ") + outputPath);
            // Every RunError, cancelled or not, reaches the outer catch, where it is logged and
            // rethrown.
            throw;
        }

        // Sizes are read from disk after a successful run. A ratio of 0% is logged when the input
        // is empty.
        logSizes(inputPath, outputPath);
        co_return outputPath;
    } catch (const std::exception &error) {
        logger().log(prefix + QStringLiteral("Error: ") + errorText(error), LogLevel::error);
        throw;
    }
}
