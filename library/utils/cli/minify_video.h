#pragma once

#include "library/utils/cli.h"

// Re-encodes one video with ffmpeg, reporting the time ffmpeg has reached against the video's duration.
class Cli::MinifyVideo
{
public:
    static QCoro::Task<std::optional<QString>> minifyVideo(Cli &cli, QString inputPath, CropValues crop,
                                                           int downscalePercent, std::optional<QString> format,
                                                           QString qualityKey, ProgressListener onProgress);
};
