#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The tools' names as the user sees them, their installation guides, and the recognition of a missing tool in an
// error text.
class CliToolHelper
{
public:
    CliToolHelper() = delete;

    // "FFmpeg" for "ffmpeg" (any case); an identifier without a display name comes back unchanged.
    static QString getDisplayName(const QString &tool);
    static QString getInstallButtonText(const QString &tool);
    static std::optional<QUrl> getInstallationUrl(const QString &tool);
    // Opens the tool's guide in the default browser; without a guide, or with one the system cannot open,
    // nothing happens.
    static QCoro::Task<> openInstallationGuide(QString tool);

    // The tool an error text says is missing, or none.
    static std::optional<QString> detectMissingTool(const QString &text);
    // The first tool any of the texts says is missing, in list order.
    static std::optional<QString> detectMissingToolFromErrors(const QStringList &texts);
};
