#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The system's alert for failures the user must know about: raw error texts rewritten into short sentences, with
// the buttons to retry, to install a missing tool, or to dismiss.
class NativeAlert
{
public:
    NativeAlert() = delete;

    struct Content {
        QString title;
        QString message;
        QStringList buttons;
        bool operator==(const Content &other) const = default;
    };

    // Asks the host for a critical alert and waits for the user. The pressed button's title; none when the
    // alert could not be shown (never raises).
    static QCoro::Task<std::optional<QString>> showAlert(QString title, QString message, QStringList buttons);
    // Shows `errors` in one alert; none without showing anything when there are none.
    static QCoro::Task<std::optional<QString>> showErrors(QStringList errors);
    // What `showErrors` shows; none for an empty list.
    static std::optional<Content> contentFor(const QStringList &errors);

    // One error text as the user reads it. Never fails.
    static QString formatErrorMessage(const QString &error);

    // The tool an error says is missing: the tool named in it, but only when the text also says that something
    // was not found or is not installed. A run that merely names the tool it ran (a corrupt file ffmpeg could not
    // read) is not a missing tool.
    static std::optional<QString> missingTool(const QString &error);
    // The first missing tool over the list, in order.
    static std::optional<QString> missingToolIn(const QStringList &errors);
};
