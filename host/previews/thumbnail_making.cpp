#include "host/previews/thumbnail_making.h"

#include <QFileInfo>
#include <QImageReader>

namespace thumbnails {

namespace {
QSize fitted(const QSize &size)
{
    if (size.width() <= madeEdge && size.height() <= madeEdge)
        return size;
    return size.scaled(madeEdge, madeEdge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}
} // namespace

Made fromImageFile(const QString &path, const FileStamp &stamp, const QString &mime)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize original = reader.size();
    if (original.isValid()) {
        // The reader scales before turning, so a picture stored on its side is fitted as stored.
        reader.setScaledSize(fitted(original));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {{}, reader.errorString()};
    if (!original.isValid())
        original = image.size();
    if (image.width() > madeEdge || image.height() > madeEdge)
        image = image.scaled(madeEdge, madeEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        original.transpose();
    const QByteArray png = encode(image, stamp, mime,
                                  {{QStringLiteral("Thumb::Image::Width"), QString::number(original.width())},
                                   {QStringLiteral("Thumb::Image::Height"), QString::number(original.height())}});
    if (png.isEmpty())
        return {{}, QStringLiteral("the thumbnail could not be encoded")};
    return {png, {}};
}

Made fromVideoFrame(const QByteArray &frame, const FileStamp &stamp, const QString &mime)
{
    QImage image = QImage::fromData(frame, "PNG");
    if (image.isNull())
        return {{}, QStringLiteral("ffmpeg wrote no frame")};
    if (image.width() > madeEdge || image.height() > madeEdge)
        image = image.scaled(madeEdge, madeEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QByteArray png = encode(image, stamp, mime);
    if (png.isEmpty())
        return {{}, QStringLiteral("the thumbnail could not be encoded")};
    return {png, {}};
}

QStringList videoFrameArguments(const QString &path, int seekSeconds)
{
    const QString edge = QString::number(madeEdge);
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                          QStringLiteral("error")};
    if (seekSeconds > 0)
        arguments << QStringLiteral("-ss") << QString::number(seekSeconds);
    // "file:" keeps ffmpeg from reading any part of the name as a protocol or an option.
    arguments << QStringLiteral("-i") << QStringLiteral("file:") + QFileInfo(path).absoluteFilePath()
              << QStringLiteral("-an") << QStringLiteral("-sn") << QStringLiteral("-frames:v") << QStringLiteral("1")
              << QStringLiteral("-vf")
              << QStringLiteral("scale=w='min(%1,iw)':h='min(%1,ih)':force_original_aspect_ratio=decrease").arg(edge)
              << QStringLiteral("-f") << QStringLiteral("image2pipe") << QStringLiteral("-c:v") << QStringLiteral("png")
              << QStringLiteral("-");
    return arguments;
}

} // namespace thumbnails
