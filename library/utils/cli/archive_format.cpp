/*
 * Maps each archive format to its extension, label and level range, and turns a chosen level into
 * one the tool accepts. The records are function-local statics, so the references handed out stay
 * valid for the program's life.
 */
#include "library/utils/cli/archive_format.h"

#include <QtGlobal>

const ArchiveFormatInfo &archiveFormatInfo(ArchiveFormat format)
{
    static const ArchiveFormatInfo zip{QStringLiteral(".zip"), QStringLiteral("ZIP"), 0, 9};
    static const ArchiveFormatInfo sevenZip{QStringLiteral(".7z"), QStringLiteral("7-Zip"), 0, 9};
    static const ArchiveFormatInfo tar{QStringLiteral(".tar.gz"), QStringLiteral("TAR.GZ"), 0, 9};
    switch (format) {
    case ArchiveFormat::zip:
        return zip;
    case ArchiveFormat::sevenZip:
        return sevenZip;
    case ArchiveFormat::tar:
        return tar;
    }
    // Reached only for a value outside the enum's three names, which falls back to the ZIP record.
    return zip;
}

const QList<ArchiveFormat> &allArchiveFormats()
{
    static const QList<ArchiveFormat> formats{ArchiveFormat::zip, ArchiveFormat::sevenZip, ArchiveFormat::tar};
    return formats;
}

int validateCompressionLevel(ArchiveFormat format, int level)
{
    const ArchiveFormatInfo &info = archiveFormatInfo(format);
    if (!info.takesLevel())
        return 0;
    // For example, level 12 for tar becomes 9, and -3 becomes 0.
    return qBound(info.lowestLevel, level, info.highestLevel);
}

int sevenZipZipLevel(int level)
{
    switch (level) {
    case 0:
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
        return level;
    default:
        // For example, 4 becomes 5 while 3 passes through unchanged.
        return 5;
    }
}

int gzipLevel(int level)
{
    // For example, 0 becomes 1 and 12 becomes 9.
    return qBound(1, level, 9);
}
