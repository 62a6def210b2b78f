#include "host/settings_window/tool_rows.h"

#include "host/settings_table.h"
#include "host/settings_window/symbol_icon.h"

const QList<ToolGroupSpec> &toolGroups()
{
    using settingsPalette::Tint;
    const auto key = [](const char *name) { return QString::fromLatin1(name); };
    static const QList<ToolGroupSpec> groups{
        {QStringLiteral("Media Processing"), symbols::mediaTools, Tint::red,
         {
             {QStringLiteral("FFmpeg"), QStringLiteral("Video and audio processing"), symbols::ffmpeg, Tint::red,
              key(settingsKeys::ffmpegPath), QStringLiteral("ffmpeg"), {QStringLiteral("ffmpeg")}},
             {QStringLiteral("Gifski"), QStringLiteral("High-quality GIF encoder"), symbols::gifski, Tint::orange,
              key(settingsKeys::gifskiPath), QStringLiteral("gifski"), {QStringLiteral("gifski")}},
             // ImageMagick 6 has no "magick"; its "convert" serves.
             {QStringLiteral("ImageMagick"), QStringLiteral("Image processing (magick)"), symbols::imagemagick,
              Tint::pink, key(settingsKeys::imagemagickPath), QStringLiteral("magick"),
              {QStringLiteral("magick"), QStringLiteral("convert")}},
         }},
        {QStringLiteral("Download Tools"), symbols::downloadTools, Tint::blue,
         {
             {QStringLiteral("gallery-dl"), QStringLiteral("Download images and videos from galleries"),
              symbols::galleryDl, Tint::green, key(settingsKeys::galleryDlPath), QStringLiteral("gallery-dl"),
              {QStringLiteral("gallery-dl")}},
             {QStringLiteral("yt-dlp"), QStringLiteral("Download videos from YouTube and other sites"), symbols::ytDlp,
              Tint::red, key(settingsKeys::ytDlpPath), QStringLiteral("yt-dlp"), {QStringLiteral("yt-dlp")}},
         }},
        {QStringLiteral("Other Tools"), symbols::otherTools, Tint::grey,
         {
             // p7zip's "7z" serves where 7-Zip's own "7zz" is missing.
             {QStringLiteral("7z"), QStringLiteral("Archive utility (7-Zip)"), symbols::sevenZip, Tint::brown,
              key(settingsKeys::sevenZipPath), QStringLiteral("7z"), {QStringLiteral("7zz"), QStringLiteral("7z")}},
         }},
    };
    return groups;
}
