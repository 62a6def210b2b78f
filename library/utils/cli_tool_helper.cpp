#include "library/utils/cli_tool_helper.h"

#include "library/utils/cli/tool_catalogue.h"
#include "library/utils/install_guides.h"

#include <QDesktopServices>

#include <utility>

namespace {

// The addresses are build settings (library/CMakeLists.txt).
const QList<std::pair<QString, QString>> &installationGuides()
{
    static const QList<std::pair<QString, QString>> guides{
        {QStringLiteral("ffmpeg"), QString::fromUtf8(installGuides::ffmpeg)},
        {QStringLiteral("gallery-dl"), QString::fromUtf8(installGuides::galleryDl)},
        {QStringLiteral("gifski"), QString::fromUtf8(installGuides::gifski)},
        {QStringLiteral("yt-dlp"), QString::fromUtf8(installGuides::ytDlp)},
        {QStringLiteral("7z"), QString::fromUtf8(installGuides::sevenZip)},
        {QStringLiteral("imagemagick"), QString::fromUtf8(installGuides::imageMagick)},
    };
    return guides;
}

struct MissingToolSign {
    QString tool;
    QStringList substrings;
};

// Tried in this order; the first match wins.
const QList<MissingToolSign> &missingToolSigns()
{
    static const QList<MissingToolSign> signs{
        {QStringLiteral("ffmpeg"), {QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"), QStringLiteral("not found in PATH")}},
        {QStringLiteral("imagemagick"), {QStringLiteral("magick"), QStringLiteral("convert")}},
        {QStringLiteral("yt-dlp"), {QStringLiteral("yt-dlp"), QStringLiteral("yt_dlp"), QStringLiteral("youtube-dl")}},
        {QStringLiteral("gallery-dl"), {QStringLiteral("gallery-dl"), QStringLiteral("gallery_dl")}},
        {QStringLiteral("gifski"), {QStringLiteral("gifski")}},
        {QStringLiteral("7z"), {QStringLiteral("7z"), QStringLiteral("sevenzip")}},
    };
    return signs;
}

} // namespace

QString CliToolHelper::getDisplayName(const QString &tool)
{
    // Only the installable tools have display names; ffprobe comes with FFmpeg.
    const CliTool *entry = toolCatalogue::find(tool);
    return entry && !entry->formula.isEmpty() ? entry->displayName : tool;
}

QString CliToolHelper::getInstallButtonText(const QString &tool)
{
    return QStringLiteral("Install ") + getDisplayName(tool);
}

std::optional<QUrl> CliToolHelper::getInstallationUrl(const QString &tool)
{
    const QString key = tool.toLower();
    for (const auto &[name, address] : installationGuides()) {
        if (name == key)
            return QUrl(address);
    }
    return std::nullopt;
}

QCoro::Task<> CliToolHelper::openInstallationGuide(QString tool)
{
    const std::optional<QUrl> url = getInstallationUrl(tool);
    if (!url)
        co_return;
    // The desktop can open only well-formed web addresses; anything else is left alone.
    const bool openable = url->isValid() && (url->scheme() == u"https" || url->scheme() == u"http");
    if (openable)
        QDesktopServices::openUrl(*url);
}

std::optional<QString> CliToolHelper::detectMissingTool(const QString &text)
{
    for (const MissingToolSign &sign : missingToolSigns()) {
        for (const QString &substring : sign.substrings) {
            if (text.contains(substring, Qt::CaseInsensitive))
                return sign.tool;
        }
    }
    return std::nullopt;
}

std::optional<QString> CliToolHelper::detectMissingToolFromErrors(const QStringList &texts)
{
    for (const QString &text : texts) {
        if (std::optional<QString> tool = detectMissingTool(text))
            return tool;
    }
    return std::nullopt;
}
