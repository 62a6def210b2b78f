/*
 * Writes a cropped, scaled and re-encoded copy of one image with ImageMagick under a unique
 * "_minified" name. The arguments come from minifyArguments::imageArguments. A listener on
 * standard error turns "-monitor" lines into progress while the run is active. The cancel counter
 * is read at the start and checked again after the tool lookup, so a cancel during the lookup
 * stops the run before it launches. On success the output path is returned. Errors are logged and
 * rethrown.
 */
#include "library/utils/cli/minify_image.h"

#include "library/utils/cli/minify_arguments.h"
#include "library/utils/cli/tool_output_listener.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QFileInfo>

#include <filesystem>
#include <source_location>
#include <system_error>

namespace {

// Sizes are logged in kibibytes with two decimals: 51200 bytes gives "50.00 KB".
QString kilobytes(qint64 bytes)
{
    return QString::number(bytes / 1024.0, 'f', 2) + QStringLiteral(" KB");
}

void logClosing()
{
    logger().log(QStringLiteral("Cleaning up process resources"));
    logger().log(QStringLiteral("=== Image Minification Process Completed ==="));
}

} // namespace

QCoro::Task<std::optional<QString>> Cli::MinifyImage::minifyImage(Cli &cli, QString inputPath, CropValues crop,
                                                                  int downscalePercent, std::optional<QString> format,
                                                                  ProgressListener onProgress, int quality)
{
    logger().log(QStringLiteral("=== Starting Image Minification Process ==="));
    // Snapshot of the cancel counter. throwIfCancelledSince compares against it to detect a cancel
    // made after this point.
    const quint64 cancellations = cli.cancellations();
    logger().log(QStringLiteral("Input path: ") + inputPath);
    logger().log(QStringLiteral("Target quality: %1").arg(quality));
    logger().log(QStringLiteral("Target format: ") + format.value_or(QStringLiteral("same as input")));

    if (co_await dropChannel().isProcessRunning()) {
        logger().log(QStringLiteral("⚠️ Process conflict: Another minification process is running"), LogLevel::warning);
        logger().log(QStringLiteral("Aborting new minification request"), LogLevel::warning);
        co_return std::nullopt;
    }

    std::optional<QString> extension;
    if (format)
        extension = minifyArguments::extensionOf(*format);
    // With no format, `extension` stays empty, which is passed on as no requested extension.
    const QString outputPath = Cli::_getUniqueFilePath(inputPath, extension, QStringLiteral("_minified"));
    logger().log(QStringLiteral("Generated output path: ") + outputPath);

    const QFileInfo input(inputPath);
    if (!input.exists()) {
        logger().log(QStringLiteral("❌ Error: Input file does not exist at path: ") + inputPath, LogLevel::error);
        // This is thrown before the try below, so the error and closing log lines of the catch are
        // not written for a missing input.
        throw std::filesystem::filesystem_error("Input file not found", std::filesystem::path(inputPath.toStdString()),
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    }
    const qint64 inputSize = input.size();
    logger().log(QStringLiteral("Input file size: ") + kilobytes(inputSize));

    const QStringList arguments =
        minifyArguments::imageArguments(inputPath, outputPath, crop, downscalePercent, quality);
    if (crop.hasMargins()) {
        logger().log(QStringLiteral("Applying crop values: L:%1 R:%2 T:%3 B:%4")
                         .arg(crop.left)
                         .arg(crop.right)
                         .arg(crop.top)
                         .arg(crop.bottom));
    }
    // Matches the condition in imageArguments, so the log line appears exactly when "-resize" is
    // passed.
    if (downscalePercent > 1) {
        logger().log(QStringLiteral("Applying downscale factor: %1 (%1% of original size)").arg(downscalePercent));
    }
    if (quality >= 100)
        logger().log(QStringLiteral("Using lossless quality (no compression)"));
    else
        logger().log(QStringLiteral("Applying quality: %1").arg(quality));
    logger().log(QStringLiteral("ImageMagick command arguments: [") + arguments.join(QStringLiteral(", ")) +
                 QLatin1Char(']'));

    try {
        logger().log(QStringLiteral("🚀 Launching ImageMagick process..."));
        RunResult result;
        {
            // "-monitor" reports on standard error.
            const ToolOutputListener progress(ToolOutputListener::Stream::error, [onProgress](const QString &text) {
                const std::optional<minifyArguments::MonitorStep> step = minifyArguments::imageMagickProgress(text);
                if (!step)
                    return;
                logger().log(QStringLiteral("Processing frame %1 of %2 (%3%)")
                                 .arg(step->done)
                                 .arg(step->total)
                                 .arg(QString::number(double(step->percent), 'f', 1)));
                if (onProgress)
                    onProgress(step->percent / 100.0);
            });
            // The listener's scope covers only the lookup and the run. It detaches before the
            // results are logged below.
            const QString magick = co_await cli.toolCommand(QStringLiteral("imagemagick"));
            // A cancel made while the tool was being looked up throws here, before ImageMagick
            // starts.
            cli.throwIfCancelledSince(cancellations, magick);
            result = co_await cli.run(magick, arguments);
        }
        const QString code = QString::number(result.exitCode);
        logger().log(QStringLiteral("Process completed with exit code: ") + code);
        logger().log(QStringLiteral("Output: ") + result.stdout);
        logger().log(QStringLiteral("Error: ") + result.stderr);
        logger().log(QStringLiteral("Process completed with exit code: ") + code);
        logger().log(QStringLiteral("Process exited with code: ") + code);

        const QFileInfo output(outputPath);
        // The output path is returned even when no file was written. In that case only this
        // warning marks it.
        if (output.exists()) {
            const qint64 outputSize = output.size();
            logger().log(QStringLiteral("Output file size: ") + kilobytes(outputSize));
            // Smaller output gives a positive ratio: 200 KB down to 50 KB is 75%. An empty input
            // avoids the division and logs 0%.
            const double ratio = inputSize > 0 ? (1.0 - double(outputSize) / double(inputSize)) * 100.0 : 0.0;
            logger().log(QStringLiteral("Compression ratio: ") + QString::number(ratio, 'f', 2) + QLatin1Char('%'));
        } else {
            logger().log(QStringLiteral("❌ Warning: Output file was not created"), LogLevel::warning);
        }
        logClosing();
        co_return outputPath;
    } catch (const std::exception &error) {
        const std::source_location here = std::source_location::current();
        logger().log(QStringLiteral("❌ Critical error during minification: ") + errorText(error), LogLevel::error);
        logger().log(QStringLiteral("Stack trace: at %1 (%2:%3)")
                         .arg(QString::fromUtf8(here.function_name()), QString::fromUtf8(here.file_name()))
                         .arg(here.line()),
                     LogLevel::error);
        logClosing();
        // Rethrown after logging, so the caller still sees the original exception.
        throw;
    }
}
