#include "library/utils/utils.h"

namespace {

bool endsWithAny(const QString &path, const QStringList &extensions)
{
    const QString lower = path.toLower();
    return std::any_of(extensions.cbegin(), extensions.cend(),
                       [&](const QString &extension) { return lower.endsWith(extension); });
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

const QStringList &imageExtensions()
{
    // ".pix" twice is harmless: the first match ends the test.
    static const QStringList extensions{
        ".jpg",  ".jpeg", ".png",   ".gif",  ".bmp", ".webp", ".heic", ".heif",  ".avif", ".tiff", ".tif",
        ".jxl",  ".ico",  ".cur",   ".xcf",  ".psd", ".ai",   ".eps",  ".pdf",   ".svg",  ".exr",  ".hdr",
        ".pbm",  ".pgm",  ".ppm",   ".pnm",  ".dds", ".tga",  ".miff", ".mng",   ".pcx",  ".xpm",  ".xbm",
        ".xwd",  ".cin",  ".dpx",   ".fits", ".fts", ".fit",  ".mtv",  ".palm",  ".pam",  ".pcd",  ".pcl",
        ".pcls", ".pct",  ".pict",  ".pic",  ".pix", ".ras",  ".sgi",  ".sun",   ".vicar", ".viff", ".wbmp",
        ".xc",   ".mat",  ".mpc",   ".otb",  ".pdb", ".pfm",  ".picon", ".pix",  ".rgb",  ".rgba", ".sct",
        ".sfw",  ".tim",  ".uil",   ".vda",  ".vst", ".wpg",  ".xv",
    };
    return extensions;
}

const QStringList &videoExtensions()
{
    static const QStringList extensions{
        ".3g2", ".3gp", ".asf", ".avi",  ".dv",  ".f4v", ".flv", ".gxf", ".m2ts", ".m4v", ".mkv", ".mov", ".mp4",
        ".mpd", ".mpeg", ".mpg", ".mts", ".mxf", ".ogg", ".ogv", ".ps",  ".ts",   ".vob", ".webm", ".wmv", ".wtv",
    };
    return extensions;
}

const QStringList &audioExtensions()
{
    static const QStringList extensions{".aac", ".ac3", ".eac3", ".m4a", ".mp3", ".wav"};
    return extensions;
}

bool isImageFile(const QString &path)
{
    return endsWithAny(path, imageExtensions());
}

bool isVideoFile(const QString &path)
{
    return endsWithAny(path, videoExtensions());
}

bool isAudioFile(const QString &path)
{
    return endsWithAny(path, audioExtensions());
}

bool isUrl(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

bool isFileCompatible(AppMode mode, const QString &item)
{
    switch (mode) {
    case AppMode::minify:
        return isImageFile(item) || isVideoFile(item);
    case AppMode::archive:
        return !isUrl(item);
    case AppMode::convertToIco:
        return isImageFile(item);
    case AppMode::extractAudio:
        return isVideoFile(item) || isAudioFile(item);
    case AppMode::downloadVideo:
    case AppMode::downloadMedia:
        return isUrl(item);
    case AppMode::pin:
    case AppMode::panel:
        return true;
    }
    return true;
}

QString formatFileSize(qint64 bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1000000)
        return twoDecimals(double(bytes) / 1e3) + QStringLiteral(" KB");
    if (bytes > 999999999)
        return twoDecimals(double(bytes) / 1e9) + QStringLiteral(" GB");
    return twoDecimals(double(bytes) / 1e6) + QStringLiteral(" MB");
}
