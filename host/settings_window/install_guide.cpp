/*
 * Maps a tool name to the identifier the settings channel expects, and sends the "openInstall"
 * request for it through the main panel window's settings requests.
 */
#include "host/settings_window/install_guide.h"

#include "host/host_log.h"
#include "host/main_panel_window.h"
#include "host/settings_bridge.h"

#include <QStringList>

QString normalizedToolIdentifier(const QString &name)
{
    const QString lower = name.toLower();
    const auto among = [&lower](std::initializer_list<const char *> names) {
        for (const char *candidate : names) {
            if (lower == QLatin1String(candidate))
                return true;
        }
        return false;
    };
    // Compared on the lower-cased name, so "Magick.EXE" also gives "imagemagick".
    if (among({"imagemagick", "magick", "convert", "magick.exe"}))
        return QStringLiteral("imagemagick");
    if (among({"7z", "7zz"}))
        return QStringLiteral("7z");
    if (among({"gallery-dl", "gallery_dl"}))
        return QStringLiteral("gallery-dl");
    if (among({"yt-dlp", "ytdlp", "yt_dlp"}))
        return QStringLiteral("yt-dlp");
    // Any other name: "Some_Tool" becomes "some-tool".
    QString identifier = lower;
    identifier.replace(QLatin1Char('_'), QLatin1Char('-'));
    return identifier;
}

void openInstallationGuide(const QString &tool)
{
    qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] openInstallationGuide called - tool: %1").arg(tool);
    const QString identifier = normalizedToolIdentifier(tool);
    MainPanelWindow *window = findMainPanelWindow();
    // With no main panel window the request is logged and dropped; nothing else happens.
    if (!window) {
        qCInfo(lcHost).noquote() << "[SETTINGS] Could not find MainPanelWindow for openInstallationGuide";
        return;
    }
    window->settingsRequests()->sendEvent(QStringLiteral("openInstall"), identifier);
    qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] openInstall sent for tool: %1").arg(identifier);
}
