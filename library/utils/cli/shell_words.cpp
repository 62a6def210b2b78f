#include "library/utils/cli/shell_words.h"

#include <algorithm>

namespace shellWords {

QString quote(const QString &argument)
{
    QString quoted = argument;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString mask(QString text, const QStringList &secrets)
{
    // Longest first, so a secret that contains another is masked whole.
    QStringList ordered = secrets;
    std::sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : std::as_const(ordered)) {
        if (!secret.isEmpty())
            text.replace(secret, QLatin1String(secretMask));
    }
    return text;
}

QString loggable(const QStringList &arguments, const QStringList &secrets)
{
    // Masked before quoting: a secret holding a quote would otherwise appear in its escaped form.
    QStringList words;
    words.reserve(arguments.size());
    for (const QString &argument : arguments)
        words << quote(mask(argument, secrets));
    return words.join(QLatin1Char(' '));
}

} // namespace shellWords
