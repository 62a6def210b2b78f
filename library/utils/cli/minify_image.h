#pragma once

#include "library/utils/cli.h"

// Writes a smaller copy of one image with ImageMagick, reporting its "-monitor" progress.
class Cli::MinifyImage
{
public:
    static QCoro::Task<std::optional<QString>> minifyImage(Cli &cli, QString inputPath, CropValues crop,
                                                           int downscalePercent, std::optional<QString> format,
                                                           ProgressListener onProgress, int quality);
};
