#include "library/utils/cli/archive.h"

#include "library/platform/file_revealer.h"
#include "library/utils/cli/unique_file_path.h"
#include "library/utils/drop_channel.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString line(const QString &secret)
{
    return secret + QLatin1Char('\n');
}

RunOptions withSecret(const std::optional<EncryptionOptions> &encryption)
{
    RunOptions options;
    if (encryption) {
        options.secrets = {encryption->password};
        options.standardInput = line(encryption->password);
    }
    return options;
}

void removeStaging(const QString &staging)
{
    if (!QDir(staging).removeRecursively())
        logger().log(QStringLiteral("Error deleting temporary directory: cannot remove ") + staging, LogLevel::error);
}

void removeFile(const QString &path)
{
    if (QFileInfo(path).isFile())
        QFile::remove(path);
}

} // namespace

QString Cli::Archive::_getUniqueArchiveName(const QString &firstItem, const QString &destination, ArchiveFormat format)
{
    const QString extension = archiveFormatInfo(format).extension;
    const QString base = QFileInfo(QDir::cleanPath(firstItem)).completeBaseName();
    return Cli::_getUniqueFilePath(QDir(destination).filePath(base + extension), extension.mid(1));
}

QCoro::Task<std::optional<QString>> Cli::Archive::archiveFiles(QStringList paths, QString destination, int level,
                                                               ArchiveFormat format, ProgressListener onProgress,
                                                               std::optional<EncryptionOptions> encryption)
{
    if (paths.isEmpty())
        throw std::invalid_argument("There is nothing to archive");
    // The tools read the password as one line.
    if (encryption && (encryption->password.contains(QLatin1Char('\n')) || encryption->password.contains(QLatin1Char('\r'))))
        throw std::invalid_argument("The password cannot contain a line break");
    const auto report = [&onProgress](double value) {
        if (onProgress)
            onProgress(value);
    };

    if (co_await dropChannel().isProcessRunning()) {
        logger().log(QStringLiteral("A process is already running. Please cancel it first."), LogLevel::warning);
        co_return std::nullopt;
    }

    const QString archivePath = _getUniqueArchiveName(paths.first(), destination, format);
    QTemporaryDir stagingDir(QDir(destination).filePath(QStringLiteral("archivedXXXXXX")));
    stagingDir.setAutoRemove(false);
    if (!stagingDir.isValid())
        throw std::runtime_error(
            QStringLiteral("Cannot create a folder in %1: %2").arg(destination, stagingDir.errorString()).toStdString());
    const QString staging = stagingDir.path();
    const int validLevel = validateCompressionLevel(format, level);

    try {
        co_await copyIntoStaging(paths, staging, onProgress);
        co_await makeArchive(staging, archivePath, validLevel, format, encryption);
        report(100.0);
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("Error during compression: ") + errorText(error), LogLevel::error);
        removeStaging(staging);
        // What a failed tool wrote is no archive; the path was free when the run began, so it is the run's own.
        removeFile(archivePath);
        throw;
    }

    // The archive is made: not finding a file manager to show it in is no failure of the archiving.
    try {
        co_await fileRevealer().reveal(archivePath);
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("Cannot show the archive in the file manager: ") + errorText(error),
                     LogLevel::warning);
    }
    removeStaging(staging);
    co_return archivePath;
}

QCoro::Task<> Cli::Archive::copyIntoStaging(QStringList paths, QString staging, ProgressListener onProgress)
{
    const QString cp = QStringLiteral("cp");
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString source = QDir::cleanPath(paths[i]);
        // Two items of the same name from different folders both go in; the second gets a number.
        const QString sameName = QDir(staging).filePath(QFileInfo(source).fileName());
        const QString target = QFileInfo::exists(sameName) ? cliPaths::uniqueFilePath(sameName) : staging + QLatin1Char('/');
        // Folders are copied with their contents; a pinned link is archived as what it points to.
        const QStringList arguments{QStringLiteral("-R"), QStringLiteral("-H"), source, target};
        co_await _cli.run(cp, arguments);
        if (onProgress)
            onProgress(double(i + 1) / double(paths.size()) * 80.0);
    }
}

QCoro::Task<> Cli::Archive::makeArchive(QString staging, QString archivePath, int level, ArchiveFormat format,
                                        std::optional<EncryptionOptions> encryption)
{
    switch (format) {
    case ArchiveFormat::tar:
        co_await makeTar(staging, archivePath, level, encryption);
        co_return;
    case ArchiveFormat::sevenZip: {
        const QString sevenZip = co_await _cli.toolCommand(QStringLiteral("7z"));
        QStringList arguments{QStringLiteral("a")};
        if (archiveFormatInfo(format).takesLevel())
            arguments << QStringLiteral("-mx=%1").arg(level);
        // "-p" without a value: 7-Zip reads the password from its standard input.
        if (encryption)
            arguments << QStringLiteral("-p");
        arguments << archivePath << staging;
        co_await _cli.run(sevenZip, arguments, withSecret(encryption));
        co_return;
    }
    case ArchiveFormat::zip:
        if (encryption) {
            co_await makeProtectedZip(staging, archivePath, level, *encryption);
            co_return;
        }
        // The archive holds what the staging folder holds, not the folder itself.
        const QString sh = QStringLiteral("sh");
        const QStringList arguments{QStringLiteral("-c"),
                                    QStringLiteral("cd \"$1\" && exec zip -r -q -y -\"$2\" \"$3\" ."),
                                    QStringLiteral("sh"), staging, QString::number(level), archivePath};
        co_await _cli.run(sh, arguments);
        co_return;
    }
}

QCoro::Task<> Cli::Archive::makeTar(QString staging, QString archivePath, int level,
                                    std::optional<EncryptionOptions> encryption)
{
    const QFileInfo stagingInfo(staging);
    const QString tar = QStringLiteral("tar");
    const QString tarPath = encryption ? archivePath + QStringLiteral(".temp") : archivePath;
    // GNU tar takes the gzip level through the compressor it runs.
    const QStringList tarArguments{QStringLiteral("-c"), QStringLiteral("-f"), tarPath,
                                   QStringLiteral("-I"), QStringLiteral("gzip -%1").arg(gzipLevel(level)),
                                   QStringLiteral("-C"), stagingInfo.absolutePath(), stagingInfo.fileName()};
    if (!encryption) {
        co_await _cli.run(tar, tarArguments);
        co_return;
    }
    try {
        co_await _cli.run(tar, tarArguments);
        const QString openssl = QStringLiteral("openssl");
        const QStringList arguments{QStringLiteral("enc"),  QStringLiteral("-aes-256-cbc"), QStringLiteral("-salt"),
                                    QStringLiteral("-pbkdf2"), QStringLiteral("-in"),     tarPath,
                                    QStringLiteral("-out"), archivePath,                  QStringLiteral("-pass"),
                                    QStringLiteral("stdin")};
        co_await _cli.run(openssl, arguments, withSecret(encryption));
    } catch (...) {
        removeFile(tarPath);
        throw;
    }
    removeFile(tarPath);
}

QCoro::Task<> Cli::Archive::makeProtectedZip(QString staging, QString archivePath, int level,
                                             EncryptionOptions encryption)
{
    const RunOptions options = withSecret(encryption);
    try {
        const QString sevenZip = co_await _cli.toolCommand(QStringLiteral("7z"));
        const QStringList arguments{QStringLiteral("a"),
                                    QStringLiteral("-tzip"),
                                    QStringLiteral("-mx=%1").arg(sevenZipZipLevel(level)),
                                    QStringLiteral("-mem=AES256"),
                                    QStringLiteral("-p"),
                                    archivePath,
                                    staging};
        co_await _cli.run(sevenZip, arguments, options);
        co_return;
    } catch (const RunError &error) {
        if (error.cancelled)
            throw;
    } catch (const std::exception &) {
        // Any other failure of the first try falls back the same way.
    }
    logger().log(QStringLiteral("7zz not available, using native zip with PKZip encryption"), LogLevel::warning);
    removeFile(archivePath);
    // Info-ZIP's zip takes a password only on its command line (or from a terminal); the shell reads it from its
    // standard input, so it is on zip's command line alone, and only for the time zip runs.
    const QFileInfo stagingInfo(staging);
    const QString sh = QStringLiteral("sh");
    const QStringList arguments{
        QStringLiteral("-c"),
        QStringLiteral("cd \"$1\" && IFS= read -r p && exec zip -r -q -y -P \"$p\" -\"$2\" \"$3\" \"$4\""),
        QStringLiteral("sh"),
        stagingInfo.absolutePath(),
        QString::number(level),
        QFileInfo(archivePath).fileName(),
        stagingInfo.fileName()};
    co_await _cli.run(sh, arguments, options);
}
