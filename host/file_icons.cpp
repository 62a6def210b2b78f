#include "host/file_icons.h"

#include <QApplication>
#include <QBuffer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

FileIconCache::FileIconCache(Lookup lookup) : _lookup(std::move(lookup)), _icons(2000) {}

QIcon FileIconCache::icon(const QString &path)
{
    if (const QIcon *cached = _icons.object(path))
        return *cached;
    const QIcon fetched = _lookup(path);
    _icons.insert(path, new QIcon(fetched));
    return fetched;
}

QByteArray FileIconCache::png(const QString &path, int maxSize)
{
    const QPixmap pixmap = icon(path).pixmap(QSize(maxSize, maxSize));
    if (pixmap.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QPixmap FileIconCache::picture(const QString &path, int size)
{
    if (_pictures) {
        QPixmap picture;
        if (picture.loadFromData(_pictures(path), "PNG"))
            return picture.width() > size || picture.height() > size
                       ? picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : picture;
    }
    return icon(path).pixmap(QSize(size, size));
}

QIcon FileIconCache::themeIconForFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir()) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
        QIcon icon = QIcon::fromTheme(mime.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(mime.genericIconName());
        if (!icon.isNull())
            return icon;
    }
    // Folders, and types the theme has no icon for: the desktop's own choice, else the style's generic file icon
    // (the provider has none for a path that does not exist).
    const QIcon provided = QFileIconProvider().icon(info);
    if (!provided.isNull())
        return provided;
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}
