/*
 * Extracts the sound track of each listed file with ffmpeg into a uniquely named file beside it,
 * and returns the paths that were written. Each file first gets a plain run (extractPlain). Only
 * if that fails without a cancel does it get a second run (extractWithProgress), which first needs
 * the media duration from durationOf and then turns ffmpeg's "out_time=" lines into progress. Each
 * run returns an Attempt holding either an output path or a cancel flag. The loop drives the batch
 * from these: a cancel stops every remaining file, and any other failure removes that file's
 * partial output and moves on.
 */
#include "library/utils/cli/extract_audio.h"

#include "library/utils/cli/output_listening.h"
#include "library/utils/cli/stack_trace.h"
#include "library/utils/drop_channel.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace extractProgress {

// Splits "out_time=H:M:S.frac" into seconds, reading the fraction digits as a decimal after "0.".
// For example, "out_time=00:01:02.500000" gives 0 + 60 + 2 + 0.5 = 62.5.
std::optional<double> outTime(const QString &piece)
{
    static const QRegularExpression time(QStringLiteral(R"(out_time=(\d+):(\d+):(\d+)\.(\d+))"));
    const QRegularExpressionMatch match = time.match(piece);
    if (!match.hasMatch())
        return std::nullopt;
    const double fraction = QString(QStringLiteral("0.") + match.captured(4)).toDouble();
    return match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 + match.captured(3).toDouble() +
           fraction;
}

} // namespace extractProgress

namespace {

// File size in kibibytes with two decimals, for the log: 2048 bytes gives "2.00 KB". A missing
// file reports size 0, so it gives "0.00 KB".
QString kilobytes(const QString &path)
{
    return QString::number(double(QFileInfo(path).size()) / 1024.0, 'f', 2) + QStringLiteral(" KB");
}

// What a failed or stopped run left behind is no output; its unique path made it this run's own.
void removePartial(const QString &path)
{
    // Only a regular file is removed, so a path that was never created, or that names a directory,
    // is left alone.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
}

} // namespace

QCoro::Task<QStringList> Cli::ExtractAudio::extractAudio(QStringList paths, AudioFormat format,
                                                         ProgressListener onProgress, int sampleRate)
{
    // Every fraction passes through qBound, so listeners only ever see 0.0 to 1.0. A null listener
    // is skipped.
    const auto report = [&onProgress](double value) {
        if (onProgress)
            onProgress(qBound(0.0, value, 1.0));
    };
    logger().log(QStringLiteral("=== Starting Audio Extraction Process ==="));
    logger().log(QStringLiteral("Input paths: ") + paths.join(QStringLiteral(", ")));
    logger().log(QStringLiteral("Output format: ") + format.extension);
    // Only one drop-channel process may run at a time. A second request returns an empty list
    // without touching any file.
    if (co_await dropChannel().isProcessRunning()) {
        logger().log(QStringLiteral("⚠️ Process conflict: Another extraction process is running"), LogLevel::warning);
        logger().log(QStringLiteral("Aborting new extraction request"), LogLevel::warning);
        co_return QStringList();
    }

    const int count = int(paths.size());
    int finished = 0;
    QStringList outputs;
    // The counter starts at 1 so the log reads "1/3", "2/3" and so on. Indexing uses i - 1.
    for (int i = 1; i <= count; ++i) {
        const QString &input = paths[i - 1];
        logger().log(QStringLiteral("Processing file %1/%2: ").arg(i).arg(count) + input);
        // A missing input still counts as finished, so the fractions reported for later files stay
        // in step with the batch. No progress is reported for the missing file itself.
        if (!QFileInfo::exists(input)) {
            logger().log(QStringLiteral("❌ Error: Input file not found at path: ") + input, LogLevel::error);
            ++finished;
            continue;
        }
        // The unique path keeps earlier outputs from being overwritten. That same uniqueness is
        // what lets removePartial delete the path without risk to another file.
        const QString output = Cli::_getUniqueFilePath(input, format.extension, QStringLiteral("_audio"));
        logger().log(QStringLiteral("Generated output path: ") + output);

        logger().log(QStringLiteral("Attempting extraction for file with potential special characters"));
        // Success here skips the progress run entirely. The fraction then jumps by a whole file,
        // for example from 1/4 to 2/4.
        Attempt attempt = co_await extractPlain(input, output, format, sampleRate);
        if (attempt.output) {
            logger().log(QStringLiteral("✅ Successfully extracted audio without progress tracking"));
            outputs << *attempt.output;
            ++finished;
            report(double(finished) / count);
            continue;
        }
        // A cancel during the plain run must not start a second ffmpeg. It falls straight through
        // to the cancel branch below.
        if (!attempt.cancelled)
            attempt = co_await extractWithProgress(i, count, finished, input, output, format, sampleRate, onProgress);
        if (attempt.cancelled) {
            // The user's cancel ends the whole batch, not only the file at hand.
            removePartial(output);
            logger().log(QStringLiteral("Audio extraction canceled"));
            break;
        }
        // Any other failure, from either run, discards what was written and continues with the
        // next file.
        if (attempt.output)
            outputs << *attempt.output;
        else
            removePartial(output);
        ++finished;
        report(double(finished) / count);
    }

    // Also sent after a cancel or an all-failed batch, so the listener always ends at 1.0.
    report(1.0);
    logger().log(QStringLiteral("Completed processing %1/%2 files").arg(outputs.size()).arg(count));
    logger().log(QStringLiteral("=== Audio Extraction Process Completed ==="));
    co_return outputs;
}

QCoro::Task<Cli::ExtractAudio::Attempt> Cli::ExtractAudio::extractPlain(QString input, QString output,
                                                                        AudioFormat format, int sampleRate)
{
    Attempt attempt;
    try {
        QStringList arguments{QStringLiteral("-i"), input};
        arguments += getFFmpegArgs(format, sampleRate);
        // "-y" lets ffmpeg overwrite the output without prompting.
        arguments << QStringLiteral("-y") << output;
        logger().log(QStringLiteral("Attempting extraction without progress tracking"));
        logger().log(QStringLiteral("FFmpeg command arguments: ") + arguments.join(QLatin1Char(' ')));
        const QString ffmpeg = co_await _cli.toolCommand(QStringLiteral("ffmpeg"));
        RunOptions options;
        // With noThrow, a cancel or a non-zero exit comes back in the RunResult instead of as an
        // exception. Those cases are handled below; only other errors reach the catch.
        options.noThrow = true;
        const RunResult result = co_await _cli.run(ffmpeg, arguments, options);
        if (result.cancelled) {
            attempt.cancelled = true;
            co_return attempt;
        }
        if (result.exitCode != 0) {
            logger().log(QStringLiteral("❌ Process failed with exit code: %1").arg(result.exitCode), LogLevel::error);
            co_return attempt;
        }
        // A zero exit alone is not trusted: the output file must actually exist before the attempt
        // counts as a success.
        if (!QFileInfo::exists(output)) {
            logger().log(QStringLiteral("❌ Warning: Output file was not created"), LogLevel::warning);
            co_return attempt;
        }
        logger().log(QStringLiteral("Output file size: ") + kilobytes(output));
        attempt.output = output;
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("❌ Error during extraction without progress: ") + errorText(error),
                     LogLevel::error);
    }
    co_return attempt;
}

QCoro::Task<std::optional<qint64>> Cli::ExtractAudio::durationOf(QString input)
{
    try {
        // The folder is created in the system temp directory. Both the folder and the copy are
        // deleted when `folder` goes out of scope, even if nothing below removes them.
        QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("audio_extract_XXXXXX")));
        const QString suffix = QFileInfo(input).suffix();
        // The copy is named "input" plus the original suffix, so the duration probe sees a plain
        // name that still carries the file type.
        const QString copy = folder.isValid()
                                 ? folder.filePath(suffix.isEmpty() ? QStringLiteral("input")
                                                                    : QStringLiteral("input.") + suffix)
                                 : QString();
        // If the folder is invalid or the copy fails, the duration is probed on the original path
        // instead of giving up.
        if (copy.isEmpty() || !QFile::copy(input, copy)) {
            logger().log(QStringLiteral("Error creating temp file: cannot copy ") + input + QStringLiteral(" to ") +
                             (folder.isValid() ? folder.path() : QDir::tempPath()),
                         LogLevel::error);
            co_return co_await _cli.getMediaDuration(input);
        }
        logger().log(QStringLiteral("Created temporary file: ") + copy);
        const std::optional<qint64> duration = co_await _cli.getMediaDuration(copy);
        logger().log(QStringLiteral("Media duration from temp file: ") +
                     (duration ? QString::number(*duration) : QStringLiteral("Unknown")));
        // The explicit remove exists only so that a failure can be logged. Cleanup does not depend
        // on it.
        if (!folder.remove())
            logger().log(QStringLiteral("Warning: Failed to clean up temp directory: ") + folder.path(),
                         LogLevel::warning);
        co_return duration;
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("❌ Error getting media duration: ") + errorText(error), LogLevel::error);
        co_return std::nullopt;
    }
}

QCoro::Task<Cli::ExtractAudio::Attempt> Cli::ExtractAudio::extractWithProgress(int index, int count, int finished,
                                                                               QString input, QString output,
                                                                               AudioFormat format, int sampleRate,
                                                                               ProgressListener onProgress)
{
    Attempt attempt;
    // The duration is in milliseconds. Without it, progress cannot be computed, so the attempt
    // fails without being cancelled and the file counts as failed.
    const std::optional<qint64> duration = co_await durationOf(input);
    if (!duration) {
        logger().log(QStringLiteral("❌ Could not determine media duration for: ") + input, LogLevel::error);
        co_return attempt;
    }
    // Milliseconds become seconds, the unit of out_time: 90500 ms gives 90.5 s.
    const double seconds = double(*duration) / 1000.0;
    logger().log(QStringLiteral("Media duration: %1s").arg(seconds));

    try {
        QStringList arguments{QStringLiteral("-i"), input};
        arguments += getFFmpegArgs(format, sampleRate);
        // "-progress pipe:1" makes ffmpeg write key=value progress lines, including out_time, to
        // standard output. That is where the listener below reads them.
        arguments << QStringLiteral("-y") << QStringLiteral("-progress") << QStringLiteral("pipe:1") << output;
        logger().log(QStringLiteral("FFmpeg command arguments: ") + arguments.join(QLatin1Char(' ')));
        logger().log(QStringLiteral("🚀 Launching FFmpeg process..."));
        const QString ffmpeg = co_await _cli.toolCommand(QStringLiteral("ffmpeg"));
        {
            // The lambda captures everything by value, including finished, count and onProgress.
            // It therefore stays valid for the whole run.
            OutputListening listening([=](const QString &piece) {
                const std::optional<double> time = extractProgress::outTime(piece);
                // A duration of zero or less would divide by zero, so such files report no
                // progress of their own.
                if (!time || seconds <= 0)
                    return;
                const double file = qBound(0.0, *time / seconds, 1.0);
                // Folds this file's fraction into the batch. With 2 of 4 files done and this one
                // at half, (2 + 0.5) / 4 = 0.625.
                const double overall = qBound(0.0, (finished + file) / count, 1.0);
                if (onProgress)
                    onProgress(overall);
                logger().log(QStringLiteral("Extraction progress: File %1/%2 - %3%, Overall: %4%")
                                 .arg(index)
                                 .arg(count)
                                 .arg(file * 100, 0, 'f', 1)
                                 .arg(overall * 100, 0, 'f', 1));
            });
            // The listener lives in this block only, so it stops reading output once the run ends.
            // Without noThrow, a cancel or a non-zero exit throws RunError.
            co_await _cli.run(ffmpeg, arguments);
        }
        if (QFileInfo::exists(output)) {
            logger().log(QStringLiteral("Output file size: ") + kilobytes(output));
            attempt.output = output;
        } else {
            logger().log(QStringLiteral("❌ Warning: Output file was not created"), LogLevel::warning);
        }
    } catch (const RunError &error) {
        // Only a RunError can carry a cancel. Every other exception leaves `cancelled` false, so
        // the batch continues.
        attempt.cancelled = error.cancelled;
        logger().log(QStringLiteral("❌ Critical error during extraction: ") + errorText(error), LogLevel::error);
        logger().log(QStringLiteral("Stack trace: ") + cliTrace::here(), LogLevel::error);
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("❌ Critical error during extraction: ") + errorText(error), LogLevel::error);
        logger().log(QStringLiteral("Stack trace: ") + cliTrace::here(), LogLevel::error);
    }
    co_return attempt;
}
