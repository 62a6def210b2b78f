/*
 * Builds the text of a failed run once, in the constructor, so what() already carries the masked
 * command while the fields keep the raw executable and arguments.
 */
#include "library/utils/cli/run_result.h"

#include "library/utils/cli/shell_words.h"

RunError::RunError(QString executable, QStringList arguments, QString message, const QStringList &secrets,
                   bool cancelled)
    : std::runtime_error(textOf(executable, arguments, message, secrets).toStdString()),
      executable(std::move(executable)), arguments(std::move(arguments)), message(std::move(message)),
      cancelled(cancelled)
{
}

QString RunError::textOf(const QString &executable, const QStringList &arguments, const QString &message,
                         const QStringList &secrets)
{
    // Masking runs over the whole joined text, so a secret is hidden in the message as well as in
    // any argument; the arguments are joined with plain spaces, unquoted.
    return shellWords::mask(QStringLiteral("ProcessException: ") + message + QStringLiteral("\n  Command: ") +
                                executable + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')),
                            secrets);
}
