/*
 * Runs a minify pass over the shelf: images first, then videos, one file at a time through the
 * command-line layer, writing results into shared observables. A successful file is recorded in
 * minifiedFiles, and its output takes the source's place on the shelf and in the selection. A
 * failed file adds an error message and the pass goes on. Cancellation rests on currentRun:
 * cancelMinification increments it, and each progress callback and each step after an await checks
 * its own number before touching state. Progress is published as processedFiles of totalFiles,
 * plus the current file's fraction in minifyOneFileProgress.
 */
#include "library/app/sections/minify_run.h"

#include "library/app/sections/processing_state.h"
#include "library/state.h"
#include "library/utils/async.h"
#include "library/utils/cli.h"
#include "library/utils/cli/operation_error.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"
#include "library/utils/utils.h"

#include <QElapsedTimer>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

// Each run has a number; cancelling moves on to the next, and a run that is no longer current touches nothing.
int currentRun = 0;

// Only a RunError flagged as cancelled counts. Any other exception, including OperationError, is a
// real failure.
bool wasCancelled(const std::exception &error)
{
    const auto *run = dynamic_cast<const RunError *>(&error);
    return run && run->cancelled;
}

QString twoDecimals(double value)
{
    // Fixed to two decimals, so 12.3456 becomes "12.35".
    return QString::number(value, 'f', 2);
}

// The output in the source's place, also in the selection; at the end when the source has left the shelf.
void pinInPlaceOf(const QString &source, const QString &output)
{
    // The source is swapped for the output at its own position, so order is kept: [a, b, c] with b
    // minified to b2 gives [a, b2, c]. When the source is absent, the shelf has the output
    // appended but the selection does not.
    const auto replaced = [&](const ItemSet &set, bool appendIfMissing) {
        QStringList list = set.toList();
        const qsizetype index = list.indexOf(source);
        if (index >= 0)
            list[index] = output;
        else if (appendIfMissing)
            list.append(output);
        return ItemSet::fromList(list);
    };
    // The selection is touched only when it held the source, so an unselected source never makes
    // its output selected.
    const bool selected = selectedItems().value().contains(source);
    items() = replaced(items(), true);
    if (selected)
        selectedItems() = replaced(selectedItems(), false);
}

void recordMinified(const QString &source, const QString &output, qint64 sourceSize, qint64 outputSize,
                    const QElapsedTimer &stopwatch, const QString &addedLine)
{
    logger().log(QStringLiteral("Created MinifiedFile object with duration: %1 ms").arg(stopwatch.elapsed()));
    // The list is copied, extended and assigned back whole rather than changed in place.
    QList<MinifiedFile> files = minifiedFiles();
    files.append(MinifiedFile{source, output, sourceSize, outputSize, stopwatch.elapsed()});
    minifiedFiles() = files;
    logger().log(addedLine);
    pinInPlaceOf(source, output);
    logger().log(QStringLiteral("Updated items set with minified path"));
    // This is the percent saved: 1000 bytes down to 250 gives (1 − 0.25) × 100 = 75.00%. A file
    // that grew gives a negative ratio, and a zero-byte source gives 0 instead of dividing by
    // zero.
    const double ratio = sourceSize > 0 ? (1.0 - double(outputSize) / double(sourceSize)) * 100.0 : 0.0;
    logger().log(QStringLiteral("Achieved compression ratio: ") + twoDecimals(ratio) + QLatin1Char('%'));
}

// A file the tool says it wrote but that is not there must not take its source's place.
void requireOutput(const QString &output)
{
    // isFile is false both for a missing path and for a directory.
    if (!QFileInfo(output).isFile())
        throw OperationError(QStringLiteral("The output file was not created: ") + output);
}

void logCropValues(const CropValues &crop)
{
    logger().log(QStringLiteral("Crop values - L:%1 R:%2 T:%3 B:%4").arg(crop.left).arg(crop.right).arg(crop.top).arg(crop.bottom));
}

// The words one kind of file's log lines use.
struct FileWords {
    QString kind; // "image", "video"
    QString originalSize;
    QString minifiedSize;
    QString tracked;
};

// The output of one file takes its source's place.
void finishFile(const QString &path, const std::optional<QString> &output, const QElapsedTimer &stopwatch,
                const FileWords &words)
{
    // A missing output path becomes an exception, so the caller's catch reports it like any other
    // failure.
    if (!output) {
        logger().log(QStringLiteral("Minification failed, no output path returned"), LogLevel::error);
        throw OperationError(QStringLiteral("Minification failed, no output path returned"));
    }
    requireOutput(*output);
    // Both sizes are read only after the output is confirmed to exist.
    const qint64 sourceSize = QFileInfo(path).size(), outputSize = QFileInfo(*output).size();
    logger().log(words.originalSize + QStringLiteral("%1 bytes").arg(sourceSize));
    logger().log(words.minifiedSize + QStringLiteral("%1 bytes").arg(outputSize));
    recordMinified(path, *output, sourceSize, outputSize, stopwatch, words.tracked);
}

// A failed file joins the error list; a cancelled one is no failure.
void reportFailure(const QString &path, const std::exception &error, const FileWords &words)
{
    // A cancelled file is only logged. It adds no error message, so a cancel shows no failures.
    if (wasCancelled(error)) {
        logger().log(words.kind + QStringLiteral(" minification cancelled: ") + path);
        return;
    }
    logger().log(QStringLiteral("Error occurred during ") + words.kind.toLower() + QStringLiteral(" minification: ") +
                     errorText(error),
                 LogLevel::error);
    // The message is added to the error list rather than replacing it, so several failed files
    // each show their own line.
    addErrorMessage(QStringLiteral("Failed to minify ") + path + QStringLiteral(": ") + errorText(error));
    logger().log(QStringLiteral("Added error message to error messages list"));
}

// Every std::exception is caught here, so one bad image never ends the pass. The run number only
// silences progress from a run that is no longer current.
QCoro::Task<> minifyImage(QString path, MinifyOptions options, int run)
{
    static const FileWords imageWords{QStringLiteral("Image"), QStringLiteral("Original image size: "),
                                      QStringLiteral("Minified image size: "),
                                      QStringLiteral("Added minified image to tracking list")};
    logger().log(QStringLiteral("Starting minification for image: ") + path);
    QElapsedTimer stopwatch;
    stopwatch.start();
    logger().log(QStringLiteral("Started stopwatch for timing"));
    const int quality = imageQualityNumber(options.imageQuality);
    logger().log(QStringLiteral("Beginning image minification with quality: %1").arg(quality));
    try {
        // Crop lookup sits inside the try, so a failure there also counts as this file's failure.
        const CropValues crop = cropValuesFor(path);
        logCropValues(crop);
        const std::optional<QString> output = co_await cli().minifyImage(
            path, crop, downscalePercent(options.imageDownscale), imageFormatName(options.imageFormat),
            [run](double fraction) {
                // A superseded run must not overwrite the progress of the current one, or the
                // reset that cancelMinification made.
                if (run != currentRun)
                    return;
                minifyOneFileProgress() = fraction;
                logger().log(QStringLiteral("Image minification progress: ") + twoDecimals(fraction * 100) + QLatin1Char('%'));
            },
            quality);
        finishFile(path, output, stopwatch, imageWords);
    } catch (const std::exception &error) {
        reportFailure(path, error, imageWords);
    }
    logger().log(QStringLiteral("Image minification process completed for: ") + path);
}

// Fails a video early when ffprobe is missing or cannot read a duration, before any encoding
// starts. The caller's cancellation count lets throwIfCancelledSince stop the check if a cancel
// arrived while the tool's command was being looked up. The duration itself is only logged.
QCoro::Task<> checkVideoDuration(QString path, quint64 cancellations)
{
    logger().log(QStringLiteral("Checking for ffprobe availability..."));
    const bool available = co_await cli().isFFprobeAvailable();
    logger().log(QStringLiteral("FFprobe availability check result: ") +
                 (available ? QStringLiteral("true") : QStringLiteral("false")));
    if (!available) {
        logger().log(QStringLiteral("ffprobe not found in PATH"), LogLevel::error);
        throw OperationError(
            QStringLiteral("FFmpeg is not installed or not found in PATH. Please install FFmpeg to compress videos."));
    }
    logger().log(QStringLiteral("FFprobe is available, proceeding with video processing"));
    logger().log(QStringLiteral("Executing ffprobe to get video duration..."));
    const QString ffprobe = co_await cli().toolCommand(QStringLiteral("ffprobe"));
    cli().throwIfCancelledSince(cancellations, ffprobe);
    const QStringList arguments{QStringLiteral("-v"),  QStringLiteral("error"),
                                QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1:nokey=1"),
                                path};
    RunResult result;
    try {
        result = co_await cli().run(ffprobe, arguments);
    } catch (const RunError &error) {
        // A cancelled run is rethrown unchanged, so reportFailure still sees it as a cancel. Any
        // other run error is wrapped with the duration context.
        if (error.cancelled)
            throw;
        throw OperationError(QStringLiteral("Error getting video duration: ") + errorText(error));
    }
    logger().log(QStringLiteral("ffprobe command completed with exit code: %1").arg(result.exitCode));
    bool parsed = false;
    // Empty or non-numeric output fails to parse and becomes an error rather than a zero duration.
    const double seconds = result.stdout.trimmed().toDouble(&parsed);
    if (!parsed)
        throw OperationError(QStringLiteral("Error getting video duration: ffprobe gave no duration for ") + path);
    logger().log(QStringLiteral("Video duration retrieved: ") + twoDecimals(seconds) + QStringLiteral(" seconds"));
}

QCoro::Task<> minifyVideo(QString path, MinifyOptions options, int run)
{
    static const FileWords videoWords{QStringLiteral("Video"), QStringLiteral("Original file size: "),
                                      QStringLiteral("Minified file size: "),
                                      QStringLiteral("Added minified file to tracking list")};
    logger().log(QStringLiteral("Starting minification for video: ") + path);
    QElapsedTimer stopwatch;
    stopwatch.start();
    logger().log(QStringLiteral("Started stopwatch for timing"));
    logger().log(QStringLiteral("Output path set to: ") + path);
    // One callback serves both branches and, like the image one, ignores updates from a run that
    // is no longer current.
    const auto onProgress = [run](double fraction) {
        if (run != currentRun)
            return;
        minifyOneFileProgress() = fraction;
        logger().log(QStringLiteral("Video minification progress: ") + twoDecimals(fraction * 100) + QLatin1Char('%'));
    };
    try {
        std::optional<QString> output;
        // The GIF branch skips the duration check and cropping, and uses the frame rate and GIF
        // quality instead of the video quality key.
        if (options.videoFormat == VideoFormat::gif) {
            output = co_await cli().convertToGif(path, downscalePercent(options.videoDownscale), options.gifFrameRate,
                                                 gifQualityNumber(options.gifQuality), onProgress);
        } else {
            // The cancellation count is taken when the check starts, so only cancels made after
            // that point stop it.
            co_await checkVideoDuration(path, cli().cancellations());
            logger().log(QStringLiteral("Starting video minification with quality: ") +
                         labelOf(videoQualityChoices(), options.videoQuality));
            const CropValues crop = cropValuesFor(path);
            logCropValues(crop);
            output = co_await cli().minifyVideo(path, crop, downscalePercent(options.videoDownscale),
                                                videoFormatName(options.videoFormat),
                                                videoQualityKey(options.videoQuality), onProgress);
        }
        finishFile(path, output, stopwatch, videoWords);
    } catch (const std::exception &error) {
        reportFailure(path, error, videoWords);
    }
    logger().log(QStringLiteral("Video minification process completed for: ") + path);
}

} // namespace

QCoro::Task<> minifyFiles(MinifyOptions options)
{
    // The new number supersedes any earlier pass that is still awaiting a file; that pass stops at
    // its next check.
    const int run = ++currentRun;
    logger().log(QStringLiteral("Starting minification process for all files"));
    processedFiles() = 0;
    logger().log(QStringLiteral("Reset processed files counter to 0"));

    const QStringList videos = videoPaths(items().value());
    logger().log(QStringLiteral("Retrieved video paths, count: %1").arg(videos.size()));
    const QStringList images = imagePaths(items().value());
    logger().log(QStringLiteral("Retrieved image paths, count: %1").arg(images.size()));
    // The total is fixed before any work starts. Files added to the shelf during the pass are not
    // counted or processed.
    totalFiles() = int(videos.size() + images.size());
    logger().log(QStringLiteral("Set total files count to: %1").arg(totalFiles().value()));
    minifyInProgress() = true;
    logger().log(QStringLiteral("Set minification in progress status to true"));

    // The step returns false once the run is superseded. The loop then returns without changing
    // any shared state.
    const auto step = [run](const QString &what, const QString &path) {
        if (run != currentRun)
            return false;
        logger().log(what + path);
        return true;
    };
    logger().log(QStringLiteral("Starting image processing..."));
    for (const QString &image : images) {
        if (!step(QStringLiteral("Processing image: "), image))
            co_return;
        minifyOneFileProgress() = 0.0;
        logger().log(QStringLiteral("Reset progress for current image"));
        co_await minifyImage(image, options, run);
        // A check after each await is needed because the cancel may have reset the counters while
        // the file was running.
        if (run != currentRun)
            co_return;
        // The count rises after failed files too, so the counter always reaches the total.
        processedFiles() = processedFiles() + 1;
        logger().log(QStringLiteral("Incremented processed files count to: %1").arg(processedFiles().value()));
    }
    logger().log(QStringLiteral("Starting video processing..."));
    for (const QString &video : videos) {
        if (!step(QStringLiteral("Processing video: "), video))
            co_return;
        minifyOneFileProgress() = 0.0;
        logger().log(QStringLiteral("Reset progress for current video"));
        co_await minifyVideo(video, options, run);
        if (run != currentRun)
            co_return;
        processedFiles() = processedFiles() + 1;
        logger().log(QStringLiteral("Incremented processed files count to: %1").arg(processedFiles().value()));
    }

    // Each pause is followed by a run check, so a cancel or a newer pass during the wait keeps
    // this one from writing the final counts or clearing the in-progress flag.
    logger().log(QStringLiteral("All files processed, waiting for final delay..."));
    co_await delay(800ms);
    if (run != currentRun)
        co_return;
    // This snaps the counter to the total, in case shared state was changed while the pass waited.
    processedFiles() = totalFiles().value();
    logger().log(QStringLiteral("Updated processed files to match total: %1").arg(processedFiles().value()));
    co_await delay(500ms);
    if (run != currentRun)
        co_return;
    minifyInProgress() = false;
    logger().log(QStringLiteral("Minification process completed successfully"));
}

void cancelMinification()
{
    // currentRun is incremented before the reset, which stops the pass at its next check and
    // silences its callbacks. Late progress from the tool being stopped then cannot overwrite the
    // zeroed counters.
    logger().log(QStringLiteral("Cancelling minification process..."));
    ++currentRun;
    cli().cancel();
    logger().log(QStringLiteral("CLI process cancelled"));
    processedFiles() = 0;
    logger().log(QStringLiteral("Reset processed files count to 0"));
    minifyInProgress() = false;
    logger().log(QStringLiteral("Set minification progress status to false"));
    minifyOneFileProgress() = 0.0;
    logger().log(QStringLiteral("Reset single file progress to 0"));
    totalFiles() = 0;
    logger().log(QStringLiteral("Reset total files count to 0"));
    logger().log(QStringLiteral("Minification cancellation completed"));
}
