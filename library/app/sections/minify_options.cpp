/*
 * Holds the fixed choice lists the minify panel's dropdowns show and maps each choice onto the
 * number, key or name the tools receive. Each list is a function-local static built on its first
 * call and returned by reference, so every caller shares one instance. Each mapping switch leaves
 * its top choice to fall through to the value after the switch, so that choice and any unlisted
 * value give the same result.
 */
#include "library/app/sections/minify_options.h"

// The eight levels are listed from lowest to lossless. videoQualityKey folds them onto five keys,
// so several entries reach the encoder identically.
const QList<OptionChoice<VideoQuality>> &videoQualityChoices()
{
    static const QList<OptionChoice<VideoQuality>> choices{
        {VideoQuality::lowestQuality, QStringLiteral("Lowest quality")},
        {VideoQuality::lowQuality, QStringLiteral("Low quality")},
        {VideoQuality::mediumQuality, QStringLiteral("Medium quality")},
        {VideoQuality::goodQuality, QStringLiteral("Good quality")},
        {VideoQuality::highQuality, QStringLiteral("High quality")},
        {VideoQuality::veryHighQuality, QStringLiteral("Very high quality")},
        {VideoQuality::highestQuality, QStringLiteral("Highest quality")},
        {VideoQuality::lossless, QStringLiteral("Lossless")},
    };
    return choices;
}

const QList<OptionChoice<VideoFormat>> &videoFormatChoices()
{
    // GIF is a format choice here, but videoFormatName gives it no name: the run sends GIF to a
    // separate conversion.
    static const QList<OptionChoice<VideoFormat>> choices{
        {VideoFormat::webm, QStringLiteral("WebM")},
        {VideoFormat::mp4, QStringLiteral("MP4")},
        {VideoFormat::gif, QStringLiteral("GIF")},
        {VideoFormat::sameAsInput, QStringLiteral("Same as input")},
    };
    return choices;
}

const QList<OptionChoice<Downscale>> &videoDownscaleChoices()
{
    static const QList<OptionChoice<Downscale>> choices{
        {Downscale::sameAsInput, QStringLiteral("Same as Input")},
        {Downscale::seventyFive, QStringLiteral("75%")},
        {Downscale::fifty, QStringLiteral("50%")},
        {Downscale::twentyFive, QStringLiteral("25%")},
    };
    return choices;
}

// Images use the same downscale list object as videos, so both dropdowns always offer identical
// steps.
const QList<OptionChoice<Downscale>> &imageDownscaleChoices()
{
    return videoDownscaleChoices();
}

const QList<OptionChoice<ImageQuality>> &imageQualityChoices()
{
    // The labels here are also what the image quality log line shows via imageQualityNumber's
    // input.
    static const QList<OptionChoice<ImageQuality>> choices{
        {ImageQuality::lowest, QStringLiteral("Lowest")}, {ImageQuality::low, QStringLiteral("Low")},
        {ImageQuality::normal, QStringLiteral("Normal")}, {ImageQuality::high, QStringLiteral("High")},
        {ImageQuality::highest, QStringLiteral("Highest")}, {ImageQuality::lossless, QStringLiteral("Lossless")},
    };
    return choices;
}

const QList<OptionChoice<ImageFormat>> &imageFormatChoices()
{
    // These labels double as the format names handed to the image operation, through
    // imageFormatName.
    static const QList<OptionChoice<ImageFormat>> choices{
        {ImageFormat::sameAsInput, QStringLiteral("Same as input")},
        {ImageFormat::png, QStringLiteral("PNG")},
        {ImageFormat::jpg, QStringLiteral("JPG")},
        {ImageFormat::webp, QStringLiteral("WEBP")},
        {ImageFormat::tiff, QStringLiteral("TIFF")},
    };
    return choices;
}

const QList<OptionChoice<GifQuality>> &gifQualityChoices()
{
    // The labels are lowercase, unlike the other lists.
    static const QList<OptionChoice<GifQuality>> choices{
        {GifQuality::low, QStringLiteral("low")},
        {GifQuality::medium, QStringLiteral("medium")},
        {GifQuality::high, QStringLiteral("high")},
        {GifQuality::highest, QStringLiteral("highest")},
    };
    return choices;
}

// Same as input maps to 100, meaning the tool receives full size rather than no value.
int downscalePercent(Downscale downscale)
{
    switch (downscale) {
    case Downscale::seventyFive:
        return 75;
    case Downscale::fifty:
        return 50;
    case Downscale::twentyFive:
        return 25;
    case Downscale::sameAsInput:
        break;
    }
    return 100;
}

// Each step is a fixed quality number: the default normal gives 80, and lossless falls through to
// 100.
int imageQualityNumber(ImageQuality quality)
{
    switch (quality) {
    case ImageQuality::lowest:
        return 30;
    case ImageQuality::low:
        return 50;
    case ImageQuality::normal:
        return 80;
    case ImageQuality::high:
        return 90;
    case ImageQuality::highest:
        return 95;
    case ImageQuality::lossless:
        break;
    }
    return 100;
}

// The dropdown label is the name, so jpg gives "JPG". Same as input gives no value. An unlisted
// value would give an empty string rather than no value.
std::optional<QString> imageFormatName(ImageFormat format)
{
    if (format == ImageFormat::sameAsInput)
        return std::nullopt;
    return labelOf(imageFormatChoices(), format);
}

// Only WebM and MP4 get a name. GIF and Same as input both give none, so the caller cannot tell
// them apart from this result alone.
std::optional<QString> videoFormatName(VideoFormat format)
{
    if (format == VideoFormat::webm || format == VideoFormat::mp4)
        return labelOf(videoFormatChoices(), format);
    return std::nullopt;
}

QString videoQualityKey(VideoQuality quality)
{
    // Eight levels onto the encoder's five constant-quality steps (CRF in brackets, lower is better):
    //   lowestQuality → "lowest" (51)      lowQuality → "low" (40)          mediumQuality → "medium" (30)
    //   goodQuality, highQuality → "high" (23, the encoders' usual default, so the default level looks good)
    //   veryHighQuality, highestQuality, lossless → "highest" (12; no key is mathematically lossless)
    switch (quality) {
    case VideoQuality::lowestQuality:
        return QStringLiteral("lowest");
    case VideoQuality::lowQuality:
        return QStringLiteral("low");
    case VideoQuality::mediumQuality:
        return QStringLiteral("medium");
    case VideoQuality::goodQuality:
    case VideoQuality::highQuality:
        return QStringLiteral("high");
    case VideoQuality::veryHighQuality:
    case VideoQuality::highestQuality:
    case VideoQuality::lossless:
        break;
    }
    return QStringLiteral("highest");
}

// The default GIF quality, high, gives 90.
int gifQualityNumber(GifQuality quality)
{
    // gifski's scale is 1 to 100 with 90 its own default:
    //   low → 50, medium → 70, high → 90, highest → 100.
    switch (quality) {
    case GifQuality::low:
        return 50;
    case GifQuality::medium:
        return 70;
    case GifQuality::high:
        return 90;
    case GifQuality::highest:
        break;
    }
    return 100;
}
