#include "library/utils/native_alert.h"

#include "library/utils/cli_tool_helper.h"
#include "library/utils/drop_channel.h"

#include <QDebug>
#include <QRegularExpression>

#include <exception>

namespace {

struct KnownMessage {
    const char *pattern;
    const char *readable;
};

// Tried in this order, case-sensitive, anywhere in the error.
constexpr KnownMessage knownMessages[] = {
    {"No such file or directory", "File not found or has been moved"},
    {"Permission denied", "Permission denied - unable to access the file"},
    {"Invalid argument", "Invalid file format or corrupted file"},
    {"File exists", "A file with this name already exists"},
    {"Directory not empty", "Folder is not empty"},
    {"Operation not permitted", "Operation not allowed by system"},
    {"Network is unreachable", "Network connection issue"},
    {"Connection refused", "Unable to connect to service"},
    {"Timeout", "Operation timed out - please try again"},
    {"Out of memory", "Not enough memory available"},
    {"Disk full", "Not enough disk space available"},
};

// What a shell, the runner or a panel says when a program is missing ("sh: 1: gifski: not found", exit code 127
// from sh, "FFmpeg is not installed or not found in PATH").
const QRegularExpression &missingSign()
{
    static const QRegularExpression sign(QStringLiteral("not found|not installed|exit code: 127\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return sign;
}

std::optional<QString> fileNameIn(const QString &error)
{
    static const QRegularExpression name(QStringLiteral("([^/\\\\]+\\.[a-zA-Z0-9]+)"));
    const QRegularExpressionMatch match = name.match(error);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QString cleanedUp(QString text, const std::optional<QString> &file)
{
    static const QRegularExpression failedPrefix(QStringLiteral("^Failed to minify [^:]+: "));
    static const QRegularExpression threeSegments(QStringLiteral("/[^/\\s]+/[^/\\s]+/[^/\\s]+"));
    static const QRegularExpression exceptionPrefix(QStringLiteral("^Exception: "));
    const QString quote = QStringLiteral("\"");

    text.remove(failedPrefix);
    if (file) {
        const QRegularExpression pathToFile(QStringLiteral("/[^/\\s]*") + QRegularExpression::escape(*file));
        text.replace(pathToFile, quote + *file + quote);
        text.remove(threeSegments);
    }
    text.remove(exceptionPrefix);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    if (file && !text.contains(*file) && !text.contains(quote))
        text = QStringLiteral("Error processing \"") + *file + QStringLiteral("\": ") + text;
    return text.isEmpty() ? QStringLiteral("An unexpected error occurred") : text;
}

} // namespace

QCoro::Task<std::optional<QString>> NativeAlert::showAlert(QString title, QString message, QStringList buttons)
{
    try {
        engine::ValueList titles;
        for (const QString &button : std::as_const(buttons))
            titles.append(button);
        const engine::ValueMap arguments{{QStringLiteral("title"), title},
                                         {QStringLiteral("message"), message},
                                         {QStringLiteral("style"), QStringLiteral("critical")},
                                         {QStringLiteral("buttons"), titles}};
        const engine::Value reply = co_await dropChannel().invoke(QStringLiteral("showNativeAlert"), arguments);
        if (!engine::isString(reply))
            co_return std::nullopt;
        co_return reply.toString();
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Native alert failed: ") + QString::fromUtf8(error.what());
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Native alert failed: unknown error");
    }
    qWarning().noquote() << QStringLiteral("Alert - ") + title + QStringLiteral(": ") + message;
    co_return std::nullopt;
}

std::optional<NativeAlert::Content> NativeAlert::contentFor(const QStringList &errors)
{
    if (errors.isEmpty())
        return std::nullopt;
    Content content;
    if (errors.size() == 1) {
        content.title = QStringLiteral("Something went wrong");
        content.message = formatErrorMessage(errors.first());
    } else {
        content.title = QStringLiteral("Multiple issues occurred");
        QStringList lines;
        for (const QString &error : errors.first(qMin<qsizetype>(3, errors.size())))
            lines.append(QStringLiteral("• ") + formatErrorMessage(error));
        content.message = lines.join(QLatin1Char('\n'));
        if (errors.size() > 3)
            content.message += QStringLiteral("\n• ... and %1 more issues").arg(errors.size() - 3);
    }
    content.buttons = {QStringLiteral("Retry All"), QStringLiteral("Cancel")};
    if (const std::optional<QString> tool = missingToolIn(errors))
        content.buttons.prepend(CliToolHelper::getInstallButtonText(*tool));
    return content;
}

QCoro::Task<std::optional<QString>> NativeAlert::showErrors(QStringList errors)
{
    const std::optional<Content> content = contentFor(errors);
    if (!content)
        co_return std::nullopt;
    co_return co_await showAlert(content->title, content->message, content->buttons);
}

QString NativeAlert::formatErrorMessage(const QString &error)
{
    const std::optional<QString> file = fileNameIn(error);

    if (const std::optional<QString> tool = missingTool(error)) {
        const QString name = CliToolHelper::getDisplayName(*tool);
        return name + QStringLiteral(" is required but not installed. Please install ") + name +
               QStringLiteral(" to continue.");
    }
    if (error.contains(QStringLiteral("Error getting video duration"))) {
        return file ? QStringLiteral("Unable to read video file \"") + *file +
                          QStringLiteral("\". The file may be corrupted or in an unsupported format.")
                    : QStringLiteral("Unable to read video file. The file may be corrupted or in an unsupported format.");
    }
    if (error.contains(QStringLiteral("Minification failed, no output path returned"))) {
        return file ? QStringLiteral("Failed to process \"") + *file +
                          QStringLiteral("\". Please try again or check if the file is valid.")
                    : QStringLiteral("Processing failed. Please try again or check if the file is valid.");
    }
    for (const KnownMessage &known : knownMessages) {
        if (!error.contains(QString::fromLatin1(known.pattern)))
            continue;
        const QString readable = QString::fromLatin1(known.readable);
        return file ? QStringLiteral("Error with \"") + *file + QStringLiteral("\": ") + readable : readable;
    }
    return cleanedUp(error, file);
}

std::optional<QString> NativeAlert::missingTool(const QString &error)
{
    if (!error.contains(missingSign()))
        return std::nullopt;
    return CliToolHelper::detectMissingTool(error);
}

std::optional<QString> NativeAlert::missingToolIn(const QStringList &errors)
{
    for (const QString &error : errors) {
        if (std::optional<QString> tool = missingTool(error))
            return tool;
    }
    return std::nullopt;
}
