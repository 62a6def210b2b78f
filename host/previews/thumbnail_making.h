#pragma once

#include "host/previews/thumbnail_store.h"

#include <QStringList>

// Making one thumbnail. The functions here decode and encode pictures and may run on the worker thread.
namespace thumbnails {

// The longest edge of the thumbnails this program makes (the cache's "normal" size).
inline constexpr int madeEdge = int(Size::normal);

struct Made {
    QByteArray png;  // the thumbnail, with its text keys; empty on failure
    QString error;   // why there is none
};

// Reads the picture scaled down as it is decoded (formats that can, such as JPEG, never decode the full size).
Made fromImageFile(const QString &path, const FileStamp &stamp, const QString &mime);
// One video frame as ffmpeg wrote it (PNG), turned into a thumbnail.
Made fromVideoFrame(const QByteArray &frame, const FileStamp &stamp, const QString &mime);

// ffmpeg's arguments for one frame of `path`, already scaled to the thumbnail size, written as PNG to standard
// output: `seekSeconds` in (the first frame when 0).
QStringList videoFrameArguments(const QString &path, int seekSeconds);

} // namespace thumbnails
