/*
 * Reads and writes the desktop's shared thumbnail cache. A file's cleaned absolute path becomes a
 * percent-encoded file URI, and the MD5 of that URI names its PNG in a size folder or in this
 * program's failure folder. Lookups load those PNGs, and isValidFor accepts one only while its
 * embedded URI and modification time match a fresh stamp. encode writes the stamp into the PNG's
 * text, and writeAtomically puts the bytes in place through a temporary file and a rename.
 * recordFailure combines these two with a blank image. Nothing is cached between calls: every path
 * is built again from cacheRoot.
 */
#include "host/previews/thumbnail_store.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

namespace thumbnails {

namespace {

// The folder needs execute permission as well as read and write so that its owner can open files
// inside it.
constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The characters a file URI's path keeps as they are; every other byte is written as %XX. The same set as the
// desktop's common libraries use, so that thumbnails made by other programs are found under the same name.
bool keptInUri(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("-._~!$&'()*+,/:=@").contains(c);
}

QString folderName(Size size)
{
    // Any size other than large maps to the normal folder.
    return size == Size::large ? QStringLiteral("large") : QStringLiteral("normal");
}

// Creates `path` and any missing parents, each readable by the owner only.
bool ensureFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // A file that is not a folder blocks the path, and it is not replaced.
    if (info.exists())
        return false;
    const QString parent = info.dir().absolutePath();
    // The parent of the root is the root itself, so this comparison ends the recursion there.
    if (parent != path && !ensureFolder(parent))
        return false;
    // mkdir can fail because another thread or process created the folder in between, so an
    // existing folder still counts as success.
    return QDir().mkdir(path, ownerOnlyFolder) || QFileInfo(path).isDir();
}

QByteArray readPng(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, which isValidFor rejects.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

std::optional<FileStamp> stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return FileStamp{fileUri(path), info.lastModified().toSecsSinceEpoch(), info.size()};
}

QString cacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails");
}

QString fileUri(const QString &path)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QByteArray uri("file://");
    for (const char c : bytes) {
        if (keptInUri(c)) {
            uri.append(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            uri.append('%').append(hex[byte >> 4]).append(hex[byte & 0xF]);
        }
    }
    // Every byte appended is ASCII, so Latin-1 converts it without loss.
    return QString::fromLatin1(uri);
}

QString fileNameFor(const QString &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QString thumbnailPath(Size size, const QString &uri)
{
    return cacheRoot() + QLatin1Char('/') + folderName(size) + QLatin1Char('/') + fileNameFor(uri);
}

QString failurePath(const QString &uri)
{
    // Failure marks sit in a folder named with this program's version, so a new version tries
    // every file again.
    return cacheRoot() + QStringLiteral("/fail/dropnest-") + QStringLiteral(DROPNEST_VERSION) + QLatin1Char('/') +
           fileNameFor(uri);
}

bool isValidFor(const QByteArray &png, const FileStamp &stamp)
{
    if (png.isEmpty())
        return false;
    // Decoded whole: the text may follow the pixels in the file, and a thumbnail that does not decode is no use.
    const QImage image = QImage::fromData(png, "PNG");
    if (image.isNull())
        return false;
    bool numeric = false;
    const qint64 modified = image.text(QStringLiteral("Thumb::MTime")).trimmed().toLongLong(&numeric);
    // The stored size is written but not compared here; only the modification time and the URI
    // decide.
    return numeric && modified == stamp.modified && image.text(QStringLiteral("Thumb::URI")) == stamp.uri;
}

QByteArray findValid(const FileStamp &stamp)
{
    // The normal size is tried first, and the first PNG that validates is returned.
    for (const Size size : {Size::normal, Size::large}) {
        const QByteArray png = readPng(thumbnailPath(size, stamp.uri));
        if (isValidFor(png, stamp))
            return png;
    }
    return {};
}

bool hasValidFailure(const FileStamp &stamp)
{
    // With no mark on disk the bytes are empty, so the answer is false.
    return isValidFor(readPng(failurePath(stamp.uri)), stamp);
}

QByteArray encode(QImage image, const FileStamp &stamp, const QString &mime,
                  const QList<std::pair<QString, QString>> &extra)
{
    image.setText(QStringLiteral("Thumb::URI"), stamp.uri);
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(stamp.modified));
    image.setText(QStringLiteral("Thumb::Size"), QString::number(stamp.size));
    if (!mime.isEmpty())
        image.setText(QStringLiteral("Thumb::Mime"), mime);
    image.setText(QStringLiteral("Software"), QStringLiteral("Dropnest ") + QStringLiteral(DROPNEST_VERSION));
    // The extra keys are set last, so one of them can replace any of the standard keys above.
    for (const auto &[key, value] : extra)
        image.setText(key, value);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // An empty result means failure; recordFailure reports it as an error.
    if (!writer.write(image))
        return {};
    return png;
}

bool writeAtomically(const QString &target, const QByteArray &png, QString *error)
{
    const QString folder = QFileInfo(target).absolutePath();
    // Every failure branch writes to `error`, so callers must pass a valid pointer.
    if (!ensureFolder(folder)) {
        *error = QStringLiteral("cannot create the folder ") + folder;
        return false;
    }
    // Created readable by the owner only, beside its final name so that the rename cannot cross file systems.
    QTemporaryFile temporary(folder + QStringLiteral("/.dropnest-XXXXXX.png"));
    if (!temporary.open()) {
        *error = temporary.errorString();
        return false;
    }
    // A short write or a failed flush returns early; the temporary file is still set to remove
    // itself when destroyed.
    if (temporary.write(png) != png.size() || !temporary.flush()) {
        *error = temporary.errorString();
        return false;
    }
    temporary.close();
    // On POSIX a rename replaces an existing target in one step, so readers see either the old
    // thumbnail or the new one, never a partial file.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("cannot rename the new thumbnail into place");
        return false;
    }
    // Once renamed, the temporary name no longer exists, so its destructor must not try to remove
    // it.
    temporary.setAutoRemove(false);
    return true;
}

bool recordFailure(const FileStamp &stamp, const QString &mime, QString *error)
{
    // The 1×1 transparent image exists only to carry the stamp's text chunks.
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    const QByteArray png = encode(mark, stamp, mime);
    if (png.isEmpty()) {
        *error = QStringLiteral("the failure mark could not be encoded");
        return false;
    }
    return writeAtomically(failurePath(stamp.uri), png, error);
}

} // namespace thumbnails
