#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails), which file managers and image viewers read and
// write too. A thumbnail is named by the MD5 of its file's URI and holds that URI and the file's modification time
// in its PNG text; it stands for the file only while both still match. Every function here may run on any thread.
namespace thumbnails {

// The sizes of the cache's folders: the longest edge of a thumbnail in pixels.
enum class Size { normal = 128, large = 256 };

// What a thumbnail must match to stand for its file.
struct FileStamp {
    QString uri;
    qint64 modified = 0; // seconds since the epoch
    qint64 size = 0;
};

// The stamp of a regular file now; none for a missing file or a folder.
std::optional<FileStamp> stampOf(const QString &path);

QString cacheRoot();
// The file's absolute file:// URI, with every byte but letters, digits and -._~!$&'()*+,/:=@ percent-encoded.
QString fileUri(const QString &path);
// MD5 of the URI in lower-case hex, then ".png".
QString fileNameFor(const QString &uri);
QString thumbnailPath(Size size, const QString &uri);
// Where this program notes that a file could not be previewed, so that it is not tried again until it changes.
QString failurePath(const QString &uri);

// The PNG bytes of a valid thumbnail of the file (normal size first, then large), or empty when there is none.
QByteArray findValid(const FileStamp &stamp);
bool hasValidFailure(const FileStamp &stamp);
// Whether `png` is a thumbnail of the file as it is now.
bool isValidFor(const QByteArray &png, const FileStamp &stamp);

// `image` as a thumbnail PNG carrying the file's URI, modification time, size and MIME type, plus `extra` keys.
QByteArray encode(QImage image, const FileStamp &stamp, const QString &mime,
                  const QList<std::pair<QString, QString>> &extra = {});
// Writes `png` to `target` atomically (a temporary file in the same folder, then a rename), readable by the owner
// only, creating the cache's folders owner-only as needed. On failure returns false and says why in `error`.
bool writeAtomically(const QString &target, const QByteArray &png, QString *error);
bool recordFailure(const FileStamp &stamp, const QString &mime, QString *error);

} // namespace thumbnails
