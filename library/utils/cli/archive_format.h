#pragma once

#include <QList>
#include <QString>

// The kinds of archive, in the order the archive panel lists them.
enum class ArchiveFormat { zip, sevenZip, tar };

struct ArchiveFormatInfo {
    QString extension; // with its leading "."
    QString label;     // what the panel shows
    // A lowest level below 0 means the format takes no level.
    int lowestLevel;
    int highestLevel;

    bool takesLevel() const { return lowestLevel >= 0; }
};

const ArchiveFormatInfo &archiveFormatInfo(ArchiveFormat format);
const QList<ArchiveFormat> &allArchiveFormats();

// A password for an archive (never empty).
struct EncryptionOptions {
    QString password;
};

// 0 for a format without levels; otherwise `level` kept within the format's range.
int validateCompressionLevel(ArchiveFormat format, int level);

// The 7-Zip level of a password-protected ZIP: 7-Zip knows 0, 1, 3, 5, 7 and 9 for ZIP; any other level is 5.
int sevenZipZipLevel(int level);

// The gzip level of a tar archive: gzip knows 1 to 9.
int gzipLevel(int level);
