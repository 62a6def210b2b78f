#include "library/utils/log_format.h"

#include <algorithm>
#include <cstdio>

namespace logformat {

namespace {

const QString rule = QString(43, QLatin1Char('='));

// Drops what the compiler adds after the parameters of a template's signature.
QString withoutTemplateArguments(QString signature)
{
    const qsizetype with = signature.indexOf(QLatin1String(" [with "));
    if (with >= 0)
        signature.truncate(with);
    return signature;
}

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

QString levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::info:
        return QStringLiteral("INFO   ");
    case LogLevel::warning:
        return QStringLiteral("WARNING");
    case LogLevel::error:
        return QStringLiteral("ERROR  ");
    }
    return QStringLiteral("INFO   ");
}

QString callerName(const char *functionSignature)
{
    if (!functionSignature)
        return QStringLiteral("unknown");
    QString signature = withoutTemplateArguments(QString::fromUtf8(functionSignature));
    signature.remove(QLatin1String("{anonymous}::"));
    signature.remove(QLatin1String("(anonymous namespace)::"));

    // The name runs from the last top-level space before the parameter list to that list's "(". Brackets of
    // template arguments and lambdas nest; an operator's own symbol ("operator<", "operator()") is skipped.
    const QStringView text(signature);
    qsizetype nameStart = 0;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (text.mid(i, 8) == u"operator" && (i == 0 || !isIdentifierChar(text.at(i - 1)))
            && (i + 8 == text.size() || !isIdentifierChar(text.at(i + 8)))) {
            i += 8;
            if (text.mid(i, 2) == u"()")
                i += 2;
            while (i < text.size() && text.at(i) != QLatin1Char('('))
                ++i;
            --i;
            continue;
        }
        if (c == QLatin1Char('<') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char('>') || c == QLatin1Char(']')) {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && c == QLatin1Char(' ')) {
            nameStart = i + 1;
        } else if (depth == 0 && c == QLatin1Char('(')) {
            return i > nameStart ? signature.mid(nameStart, i - nameStart) : QStringLiteral("unknown");
        }
    }
    return QStringLiteral("unknown");
}

QString dateTime(const QDateTime &time)
{
    // Formatted by hand: this runs for every line, and QString::arg costs several times more.
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
                                     date.day(), clock.hour(), clock.minute(), clock.second());
    return QString::fromLatin1(text, std::clamp(length, 0, int(sizeof text) - 1));
}

QString line(const QDateTime &time, LogLevel level, const QString &caller, const QString &message)
{
    return dateTime(time) + QLatin1String(" | ") + levelName(level) + QLatin1String(" | ") + caller
           + QLatin1String(" | ") + message + QLatin1Char('\n');
}

QString header(const QString &appName, const QString &appVersion, const QString &device, const QDateTime &started)
{
    return rule + QLatin1String("\nApplication Log: ") + appName + QLatin1String("\nVersion: ") + appVersion
           + QLatin1String("\nDevice: ") + device + QLatin1String("\nStarted: ") + dateTime(started)
           + QLatin1Char('\n') + rule + QLatin1String("\n\n");
}

QString failureLine(const QDateTime &time, const QString &what, const QString &error)
{
    const QString stamp = time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    return stamp + QLatin1String(" | ERROR   | Logger | ") + what + QLatin1String(": ") + error + QLatin1Char('\n');
}

} // namespace logformat
