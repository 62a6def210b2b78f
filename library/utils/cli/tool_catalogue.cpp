/*
 * Defines the fixed list of external tools and two ways to reach its entries: a lookup by
 * identifier that ignores case, and the order auto-detection walks. Entries are handed out by
 * reference and by pointer into one static list, which lives as long as the program.
 */
#include "library/utils/cli/tool_catalogue.h"

namespace toolCatalogue {

const QList<CliTool> &all()
{
    // Fields in order: id, executable, settings key, display name, formula and fallbacks. ffprobe
    // has no settings key and no formula, so it comes with another tool.
    static const QList<CliTool> tools{
        {QStringLiteral("ffmpeg"), QStringLiteral("ffmpeg"), QStringLiteral("ffmpegPath"), QStringLiteral("FFmpeg"),
         QStringLiteral("ffmpeg"), {}},
        {QStringLiteral("ffprobe"), QStringLiteral("ffprobe"), {}, QStringLiteral("ffprobe"), {}, {}},
        {QStringLiteral("imagemagick"), QStringLiteral("magick"), QStringLiteral("imagemagickPath"),
         QStringLiteral("ImageMagick"), QStringLiteral("magick"), {QStringLiteral("convert")}},
        {QStringLiteral("yt-dlp"), QStringLiteral("yt-dlp"), QStringLiteral("ytDlpPath"), QStringLiteral("yt-dlp"),
         QStringLiteral("yt-dlp"), {}},
        {QStringLiteral("gallery-dl"), QStringLiteral("gallery-dl"), QStringLiteral("galleryDlPath"),
         QStringLiteral("gallery-dl"), QStringLiteral("gallery-dl"), {}},
        {QStringLiteral("gifski"), QStringLiteral("gifski"), QStringLiteral("gifskiPath"), QStringLiteral("Gifski"),
         QStringLiteral("gifski"), {}},
        {QStringLiteral("7z"), QStringLiteral("7zz"), QStringLiteral("sevenZipPath"), QStringLiteral("7-Zip"),
         QStringLiteral("sevenzip"), {QStringLiteral("7z")}},
    };
    return tools;
}

const CliTool *find(const QString &id)
{
    for (const CliTool &tool : all()) {
        // Ignores case, so "FFmpeg" finds ffmpeg; the first match wins.
        if (tool.id.compare(id, Qt::CaseInsensitive) == 0)
            return &tool;
    }
    return nullptr;
}

const QList<const CliTool *> &detectionOrder()
{
    // Built with find() on first use, so each id must be in all() or the list holds a nullptr;
    // ffprobe is not detected on its own.
    static const QList<const CliTool *> order{
        find(QStringLiteral("ffmpeg")),      find(QStringLiteral("gallery-dl")), find(QStringLiteral("gifski")),
        find(QStringLiteral("yt-dlp")),      find(QStringLiteral("imagemagick")), find(QStringLiteral("7z")),
    };
    return order;
}

} // namespace toolCatalogue
