#include "host/icon_theme.h"

#include <QFileInfo>
#include <QIcon>

namespace {
bool isInstalled(const QString &theme)
{
    for (const QString &folder : QIcon::themeSearchPaths()) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + theme + QStringLiteral("/index.theme")))
            return true;
    }
    return false;
}
} // namespace

void useInstalledIconThemeIfNoneIsSet()
{
    const QString named = QIcon::themeName();
    if (!named.isEmpty() && named != u"hicolor" && isInstalled(named))
        return;
    for (const QString &theme : {QStringLiteral("Adwaita"), QStringLiteral("hicolor")}) {
        if (isInstalled(theme)) {
            QIcon::setThemeName(theme);
            break;
        }
    }
    // Icons a theme lacks are looked up there last.
    if (QIcon::fallbackThemeName().isEmpty() && isInstalled(QStringLiteral("hicolor")))
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}
