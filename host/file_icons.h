#pragma once

#include <QCache>
#include <QIcon>
#include <QString>

#include <functional>

// File icons from the desktop's icon theme, fetched once per path and kept for the run. The cache may drop
// entries when it grows large; a dropped icon is fetched again on its next use.
class FileIconCache
{
public:
    using Lookup = std::function<QIcon(const QString &path)>;

    explicit FileIconCache(Lookup lookup = themeIconForFile);

    QIcon icon(const QString &path);
    // The icon as PNG at its own size (at most `maxSize` pixels square); empty when it cannot be drawn.
    QByteArray png(const QString &path, int maxSize = 128);

    // What stands for a file in place of its type icon when there is one (a preview), as PNG; empty for none.
    using PictureSource = std::function<QByteArray(const QString &path)>;
    void setPictureSource(PictureSource source) { _pictures = std::move(source); }
    // The file's picture when there is one, else its icon, at most `size` pixels square (drag images use it).
    QPixmap picture(const QString &path, int size);

    // The icon theme's icon for the file's MIME type (by content where the file exists, else by name).
    static QIcon themeIconForFile(const QString &path);

private:
    Lookup _lookup;
    PictureSource _pictures;
    QCache<QString, QIcon> _icons;
};
