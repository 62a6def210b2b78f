#pragma once

#include "library/utils/cli.h"

#include <optional>

namespace downloadProgress {

// yt-dlp's progress in one piece of its output: a fragment line "[download] P% … (frag F/N)" gives
// (F − 1 + P / 100) / N within 0.0 to 1.0, a merge or a finished download 1.0. `logLine` receives what to log.
std::optional<double> ytDlp(const QString &piece, QString *logLine = nullptr);
// gallery-dl's: "Download complete" is 1.0, otherwise the first percentage.
std::optional<double> galleryDl(const QString &piece, QString *logLine = nullptr);

} // namespace downloadProgress

// Fetches what a link points to into the user's Downloads folder, then opens that folder.
class Cli::DownloadMedia
{
public:
    explicit DownloadMedia(Cli &cli) : _cli(cli) {}

    QCoro::Task<> downloadVideo(QString url, ProgressListener onProgress);
    QCoro::Task<> downloadMedia(QString url, ProgressListener onProgress);

    // The Downloads folder, or the documents folder's "Downloads" (created) when the desktop names none.
    static QString downloadFolder();

private:
    enum class Tool { ytDlp, galleryDl };
    QCoro::Task<> download(Tool tool, QString url, ProgressListener onProgress);

    Cli &_cli;
};
