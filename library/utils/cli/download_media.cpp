/*
 * Downloads a URL into the user's Downloads folder with yt-dlp for video or gallery-dl for other
 * media, turning the tool's output into progress from 0 to 1. Both public entry points go through
 * download(), which refuses to start while another process runs, builds the tool's arguments, runs
 * the tool with an output listener, and then opens the folder. The downloadProgress functions
 * split each output piece into lines, and the last line that yields a value wins. A failure is
 * logged and held, and it is rethrown only after the runner is cancelled and the closing lines are
 * logged.
 */
#include "library/utils/cli/download_media.h"

#include "library/platform/file_revealer.h"
#include "library/utils/cli/output_listening.h"
#include "library/utils/cli/stack_trace.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace downloadProgress {

namespace {

// A piece of output can hold several progress lines (yt-dlp rewrites its line with carriage returns); the last
// one that says something is where the download stands.
template<typename LineReader>
std::optional<double> lastProgressIn(const QString &piece, QString *logLine, LineReader readLine)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    std::optional<double> latest;
    // SkipEmptyParts drops the empty strings a leading or trailing break would leave. For example,
    // "10%\r20%\r" yields 0.2.
    for (const QString &line : piece.split(lineBreaks, Qt::SkipEmptyParts)) {
        QString lineLog;
        if (const std::optional<double> progress = readLine(line, &lineLog)) {
            latest = progress;
            // The log line comes from the same line as the kept value, so the log and the reported
            // progress agree.
            if (logLine)
                *logLine = lineLog;
        }
    }
    return latest;
}

std::optional<double> ytDlpLine(const QString &piece, QString *logLine)
{
    // The fragment-count announcement carries no progress, so it is ignored outright.
    if (piece.contains(QStringLiteral("[hlsnative] Total fragments:")))
        return std::nullopt;
    static const QRegularExpression fragment(QStringLiteral(R"(\[download\]\s+(\d+\.?\d*)%.*\(frag\s+(\d+)\/(\d+)\))"));
    const QRegularExpressionMatch match = fragment.match(piece);
    if (match.hasMatch()) {
        bool percentRead = false, fragmentRead = false, countRead = false;
        const double percent = match.captured(1).toDouble(&percentRead);
        const int index = match.captured(2).toInt(&fragmentRead);
        const int count = match.captured(3).toInt(&countRead);
        if (percentRead && fragmentRead && countRead && count > 0) {
            // yt-dlp counts the fragments already fetched from 0, which would make the first one negative.
            const double progress = qBound(0.0, (index - 1 + percent / 100.0) / count, 1.0);
            if (logLine)
                *logLine = QStringLiteral("Download progress: %1% (Fragment %2/%3)")
                               .arg(progress * 100, 0, 'f', 1)
                               .arg(index)
                               .arg(count);
            return progress;
        }
        // A fragment line with an unreadable number or a zero count gives no progress instead of
        // falling through to the checks below.
        return std::nullopt;
    }
    if (piece.contains(QStringLiteral("[Merger]"))) {
        if (logLine)
            *logLine = QStringLiteral("Merging formats...");
        return 1.0;
    }
    if (piece.contains(QStringLiteral("[download] 100% of"))) {
        if (logLine)
            *logLine = QStringLiteral("Download completed");
        return 1.0;
    }
    return std::nullopt;
}

std::optional<double> galleryDlLine(const QString &piece, QString *logLine)
{
    if (piece.contains(QStringLiteral("Download complete"))) {
        if (logLine)
            *logLine = QStringLiteral("Download completed");
        return 1.0;
    }
    // Takes the first "N%" anywhere in the line. For example, "45%" gives 0.45, and anything over
    // 100% is capped at 1.
    static const QRegularExpression percent(QStringLiteral(R"((\d+)%)"));
    const QRegularExpressionMatch match = percent.match(piece);
    if (!match.hasMatch())
        return std::nullopt;
    if (logLine)
        *logLine = QStringLiteral("Download progress: ") + match.captured(1) + QStringLiteral("%");
    return qBound(0.0, match.captured(1).toDouble() / 100.0, 1.0);
}

} // namespace

std::optional<double> ytDlp(const QString &piece, QString *logLine)
{
    return lastProgressIn(piece, logLine, ytDlpLine);
}

std::optional<double> galleryDl(const QString &piece, QString *logLine)
{
    return lastProgressIn(piece, logLine, galleryDlLine);
}

} // namespace downloadProgress

QString Cli::DownloadMedia::downloadFolder()
{
    // QStandardPaths gives an empty string when the platform has no such location.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        return downloads;
    logger().log(QStringLiteral("❌ Error: Downloads directory not found. Using application documents directory"),
                 LogLevel::error);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QDir(documents).filePath(QStringLiteral("Downloads"));
    // Creates the folder and any missing parents, so the tool has somewhere to write.
    QDir().mkpath(folder);
    return folder;
}

QCoro::Task<> Cli::DownloadMedia::downloadVideo(QString url, ProgressListener onProgress)
{
    co_await download(Tool::ytDlp, url, std::move(onProgress));
}

QCoro::Task<> Cli::DownloadMedia::downloadMedia(QString url, ProgressListener onProgress)
{
    co_await download(Tool::galleryDl, url, std::move(onProgress));
}

QCoro::Task<> Cli::DownloadMedia::download(Tool tool, QString url, ProgressListener onProgress)
{
    logger().log(QStringLiteral("=== Starting Media Download Process ==="));
    logger().log(QStringLiteral("URL: ") + url);
    if (co_await dropChannel().isProcessRunning()) {
        logger().log(QStringLiteral("⚠️ Process conflict: Another download process is running"), LogLevel::warning);
        logger().log(QStringLiteral("Aborting new download request"), LogLevel::warning);
        // Returns normally without downloading, so no exception reaches the caller for a refused
        // run.
        co_return;
    }
    const QString folder = downloadFolder();
    const bool video = tool == Tool::ytDlp;

    // --newline makes yt-dlp print each progress update on its own line. The name options keep
    // file names portable and capped, with the uploader and title cut to 30 and 170 bytes.
    QStringList arguments;
    if (video) {
        // The template ends in the extension: without it yt-dlp writes files that nothing opens by their name.
        arguments = QStringList{QStringLiteral("--no-mtime"),
                                QStringLiteral("--progress"),
                                QStringLiteral("--newline"),
                                QStringLiteral("--restrict-filenames"),
                                QStringLiteral("--windows-filenames"),
                                QStringLiteral("--trim-filenames"),
                                QStringLiteral("200"),
                                QStringLiteral("-o"),
                                QDir(folder).filePath(QStringLiteral("%(uploader).30B - %(title).170B.%(ext)s")),
                                url};
    } else {
        // Each file keeps its own name and extension inside the Downloads folder.
        arguments = QStringList{QStringLiteral("--directory"), folder,
                                QStringLiteral("--filename"),  QStringLiteral("{filename}.{extension}"),
                                QStringLiteral("--verbose"),   url};
    }

    std::exception_ptr failure;
    try {
        // The tool lookup sits inside the try, so a missing tool is logged and rethrown like a
        // failed run.
        const QString command = co_await _cli.toolCommand(video ? QStringLiteral("yt-dlp") : QStringLiteral("gallery-dl"));
        logger().log(video ? QStringLiteral("🚀 Launching yt-dlp process...")
                           : QStringLiteral("🚀 Launching gallery-dl process..."));
        {
            // The listener lives only within the braces around the run.
            OutputListening listening([video, onProgress](const QString &piece) {
                QString logLine;
                const std::optional<double> progress =
                    video ? downloadProgress::ytDlp(piece, &logLine) : downloadProgress::galleryDl(piece, &logLine);
                // Pieces with no progress are neither logged nor reported, so logLine is used only
                // after it has been set.
                if (!progress)
                    return;
                logger().log(logLine);
                if (onProgress)
                    onProgress(*progress);
            });
            co_await _cli.run(command, arguments);
        }
        // Showing the folder is a courtesy: the files are there whether a file manager opens or not.
        try {
            co_await fileRevealer().openFolder(folder);
        } catch (const std::exception &error) {
            logger().log(QStringLiteral("Cannot open the download folder: ") + errorText(error), LogLevel::warning);
        }
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("❌ Critical error during download: ") + errorText(error), LogLevel::error);
        logger().log(QStringLiteral("Stack trace: ") + cliTrace::here(), LogLevel::error);
        failure = std::current_exception();
    }
    logger().log(QStringLiteral("Cleaning up process resources"));
    // Called on both the success and failure paths, before any rethrow.
    _cli.cancel();
    logger().log(QStringLiteral("=== Media Download Process Completed ==="));
    // Rethrowing the held exception keeps its original type for the caller.
    if (failure)
        std::rethrow_exception(failure);
}
