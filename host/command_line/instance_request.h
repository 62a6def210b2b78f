#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What a later start asks of the running program: one line on the single-instance socket. The plain line "show"
// of earlier versions still means show; everything else is a JSON object with a version, a command and, to pin,
// the items.
struct InstanceRequest {
    enum class Command { show, hide, quit, pin };
    static constexpr int version = 1;

    Command command = Command::show;
    QStringList items; // pin: absolute paths and http(s) addresses

    QByteArray encode() const;
    // The request in `line` (its newline may still be on it), or nothing with the reason in `error`.
    static std::optional<InstanceRequest> decode(const QByteArray &line, QString *error);

    // An item a running program accepts from another process: an absolute path or a web address.
    static bool isAcceptableItem(const QString &item);
};
