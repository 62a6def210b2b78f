#pragma once

#include "library/utils/cli.h"
#include "library/utils/cli/archive_format.h"

// Packs items into one archive through a private staging folder beside it, so the sources are never touched.
// A password reaches 7-Zip and openssl on their standard input, never on a command line.
class Cli::Archive
{
public:
    explicit Archive(Cli &cli) : _cli(cli) {}

    // The archive's path, or none when another tool was running. `onProgress` receives 0.0 to 100.0.
    QCoro::Task<std::optional<QString>> archiveFiles(QStringList paths, QString destination, int level,
                                                     ArchiveFormat format, ProgressListener onProgress,
                                                     std::optional<EncryptionOptions> encryption);

    // In `destination`: the first item's name without its extension, then the format's, made unique.
    static QString _getUniqueArchiveName(const QString &firstItem, const QString &destination, ArchiveFormat format);

private:
    QCoro::Task<> copyIntoStaging(QStringList paths, QString staging, ProgressListener onProgress);
    QCoro::Task<> makeArchive(QString staging, QString archivePath, int level, ArchiveFormat format,
                              std::optional<EncryptionOptions> encryption);
    QCoro::Task<> makeTar(QString staging, QString archivePath, int level, std::optional<EncryptionOptions> encryption);
    QCoro::Task<> makeProtectedZip(QString staging, QString archivePath, int level, EncryptionOptions encryption);

    Cli &_cli;
};
