#pragma once

#include "library/app/sections/processing_state.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command lines of the minify and GIF operations and the reading of their progress, apart from running them.
namespace minifyArguments {

// ffmpeg's constant quality for a quality key; "30" for anything that is not one.
QString crfFor(const QString &qualityKey);

// A format name or extension as an output extension: lower case, without a leading ".".
QString extensionOf(const QString &format);

// ffmpeg's arguments after the executable. `frameSize` is the crop record's frame size, none without a record.
struct VideoPlan {
    QStringList arguments;
    std::optional<QString> cropFilter; // "W x H : X : Y" as logged, when a crop is applied
    bool scaled = false;
};
VideoPlan videoArguments(const QString &inputPath, const QString &outputPath, const CropValues &margins,
                         const std::optional<CropValues> &record, int downscalePercent, const QString &format,
                         const QString &qualityKey);

// The seconds of ffmpeg's first "time=" in a piece of its progress output; none without one.
std::optional<double> ffmpegTime(const QString &text);

// ImageMagick's arguments after the executable.
QStringList imageArguments(const QString &inputPath, const QString &outputPath, const CropValues &margins,
                           int downscalePercent, int quality);

struct MonitorStep {
    qint64 done = 0;
    qint64 total = 0;
    int percent = 0;
};
// The first "N of M, P% complete" of ImageMagick's "-monitor" output.
std::optional<MonitorStep> imageMagickProgress(const QString &text);

// A GIF's frame size: each side at the percent, rounded half away from zero.
int scaledSide(int side, int percent);
// The last "Frame N / M" of gifski's output.
struct FrameCount {
    qint64 frame = 0;
    qint64 total = 0;
};
std::optional<FrameCount> gifskiProgress(const QString &text);

} // namespace minifyArguments
