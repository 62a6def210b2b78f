#pragma once

#include <QList>
#include <QString>

#include <optional>

// The minify panel's choices. They live as long as the panel; nothing is stored.

enum class VideoQuality {
    lowestQuality,
    lowQuality,
    mediumQuality,
    goodQuality,
    highQuality,
    veryHighQuality,
    highestQuality,
    lossless
};
enum class VideoFormat { webm, mp4, gif, sameAsInput };
enum class Downscale { sameAsInput, seventyFive, fifty, twentyFive };
enum class ImageQuality { lowest, low, normal, high, highest, lossless };
enum class ImageFormat { sameAsInput, png, jpg, webp, tiff };
enum class GifQuality { low, medium, high, highest };

// One choice as a dropdown shows it.
template<typename Enum>
struct OptionChoice {
    Enum value;
    QString label;
};

// The choices of each option in the order the dropdowns list them.
const QList<OptionChoice<VideoQuality>> &videoQualityChoices();
const QList<OptionChoice<VideoFormat>> &videoFormatChoices();
const QList<OptionChoice<Downscale>> &videoDownscaleChoices(); // "Same as Input", "75%", "50%", "25%"
const QList<OptionChoice<Downscale>> &imageDownscaleChoices();
const QList<OptionChoice<ImageQuality>> &imageQualityChoices();
const QList<OptionChoice<ImageFormat>> &imageFormatChoices();
const QList<OptionChoice<GifQuality>> &gifQualityChoices();

template<typename Enum>
QString labelOf(const QList<OptionChoice<Enum>> &choices, Enum value)
{
    for (const OptionChoice<Enum> &choice : choices) {
        if (choice.value == value)
            return choice.label;
    }
    return QString();
}

int downscalePercent(Downscale downscale);
// The number ImageMagick's "-quality" receives; 100 for lossless.
int imageQualityNumber(ImageQuality quality);
// The format the image operation receives: the label, none for "Same as input".
std::optional<QString> imageFormatName(ImageFormat format);
// The format the video operation receives: "WebM" or "MP4", none for "Same as input" (GIF goes elsewhere).
std::optional<QString> videoFormatName(VideoFormat format);
// The encoder's quality key of a level.
QString videoQualityKey(VideoQuality quality);
// gifski's quality number of a level.
int gifQualityNumber(GifQuality quality);

struct MinifyOptions {
    VideoQuality videoQuality = VideoQuality::goodQuality;
    VideoFormat videoFormat = VideoFormat::sameAsInput;
    Downscale videoDownscale = Downscale::sameAsInput;
    ImageQuality imageQuality = ImageQuality::normal;
    ImageFormat imageFormat = ImageFormat::sameAsInput;
    Downscale imageDownscale = Downscale::sameAsInput;
    GifQuality gifQuality = GifQuality::high;
    int gifFrameRate = 24;

    static constexpr int minFrameRate = 1;
    static constexpr int maxFrameRate = 60;
};
