/*
 * Writes and reads the one-line request a later start sends to a running instance: a compact JSON
 * object with version, command and, for pin, items. Command names are looked up by position in
 * commandNames both ways, so decode(encode()) gives back the same command.
 */
#include "host/command_line/instance_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Listed in the order of InstanceRequest::Command: the index is cast to the enum and back, so
// reordering either one breaks the mapping.
const char *const commandNames[] = {"show", "hide", "quit", "pin"};

std::optional<InstanceRequest::Command> commandNamed(const QString &name)
{
    for (int i = 0; i < int(std::size(commandNames)); ++i) {
        if (name == QLatin1String(commandNames[i]))
            return InstanceRequest::Command(i);
    }
    return std::nullopt;
}

} // namespace

QByteArray InstanceRequest::encode() const
{
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("command"), QLatin1String(commandNames[int(command)])}};
    if (command == Command::pin)
        object.insert(QStringLiteral("items"), QJsonArray::fromStringList(items));
    // Compact JSON escapes every newline inside strings, so the request stays one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool InstanceRequest::isAcceptableItem(const QString &item)
{
    // An embedded NUL is refused; the prefixes are matched case-sensitively, which the lower-case
    // scheme from CommandLine::itemFor satisfies.
    if (item.contains(QChar(0)))
        return false;
    return item.startsWith(u'/') || item.startsWith(QLatin1String("http://")) ||
           item.startsWith(QLatin1String("https://"));
}

std::optional<InstanceRequest> InstanceRequest::decode(const QByteArray &line, QString *error)
{
    const QByteArray text = line.endsWith('\n') ? line.chopped(1) : line;
    // The bare word show, with no JSON around it, is accepted as a show request.
    if (text == "show")
        return InstanceRequest{};
    auto fail = [error](const QString &reason) {
        *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (!document.isObject())
        return fail(QStringLiteral("not a request"));
    const QJsonObject object = document.object();
    // A missing or non-numeric version reads as -1 and is refused, like any version but the
    // current one.
    if (object.value(QStringLiteral("version")).toInt(-1) != version)
        return fail(QStringLiteral("unknown version"));
    const auto command = commandNamed(object.value(QStringLiteral("command")).toString());
    if (!command)
        return fail(QStringLiteral("unknown command"));
    InstanceRequest request;
    request.command = *command;
    // Only pin reads further; items sent with other commands are ignored.
    if (request.command != Command::pin)
        return request;
    const QJsonValue items = object.value(QStringLiteral("items"));
    if (!items.isArray() || items.toArray().isEmpty())
        return fail(QStringLiteral("nothing to pin"));
    // One bad item refuses the whole request rather than pinning the rest.
    for (const QJsonValue &item : items.toArray()) {
        if (!item.isString() || !isAcceptableItem(item.toString()))
            return fail(QStringLiteral("an item is neither an absolute path nor a web address"));
        request.items.append(item.toString());
    }
    return request;
}
