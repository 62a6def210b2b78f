#pragma once

#include "library/utils/cli.h"

// Turns one video into an animated GIF. The gifski build on the path reads no video, so ffmpeg first writes the
// frames, at the chosen rate and size, as PNG files into a private temporary folder, and gifski makes the GIF
// from them; the folder goes whatever happens. Extracting the frames is the first half of the progress, gifski's
// "Frame N / M" the second.
class Cli::ConvertToGif
{
public:
    // Names the frame folders; leftovers of a crash go with the temporary files at the next start.
    static constexpr auto framesFolderPrefix = "temp_file_gif_frames_";

    static QCoro::Task<QString> convertToGif(Cli &cli, QString inputPath, int downscalePercent, int frameRate,
                                             int quality, ProgressListener onProgress);
};
