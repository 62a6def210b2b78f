/*
 * Acts as the app library's side of the "drop" method channel for host tests. The constructor
 * hooks a handler onto the messenger's app endpoint that records each host call as an Event and
 * answers it with success. send issues a request and returns a slot that the reply fills later,
 * and run wraps a "startProcess" request and spins the event loop until its reply or a timeout.
 * joined and pieces read the recorded events back by name.
 */
#pragma once

// The app library's end of the drop channel as a test sees it: requests with their replies, events as they come.

#include "engine/messenger.h"
#include "engine/method_channel.h"

#include <QList>
#include <QString>
#include <QTest>

#include <memory>
#include <optional>

class ProcessPeer
{
public:
    explicit ProcessPeer(engine::Messenger &messenger)
        : _channel(QStringLiteral("local.dropnest.macos/drop"), messenger.appEndpoint())
    {
        _channel.setMethodCallHandler([this](const engine::MethodCall &call, auto reply) {
            // The call's arguments are stored as text, so events carry their payload as a string.
            events.append({call.method, call.arguments.toString()});
            reply(engine::MethodResult::success());
        });
    }

    struct Event {
        QString name;
        QString text;
    };
    // Events are kept in arrival order; nothing clears them, so a test reads them cumulatively.
    QList<Event> events;

    // Sends a request; the returned slot is filled when its reply arrives.
    std::shared_ptr<std::optional<engine::MethodResult>> send(const QString &method, const engine::Value &args = {})
    {
        // A shared pointer lets the reply callback and the caller hold the same slot; it stays
        // empty until the reply arrives.
        auto slot = std::make_shared<std::optional<engine::MethodResult>>();
        _channel.invokeMethod(method, args, [slot](const engine::MethodResult &result) { *slot = result; });
        return slot;
    }

    static engine::ValueMap startArguments(const QString &command, const QStringList &arguments = {},
                                           const QString &kind = {})
    {
        // The argument list goes out as a variant list; "kind" is added only when non-empty.
        engine::ValueMap map{{QStringLiteral("command"), command},
                             {QStringLiteral("arguments"), QVariant(arguments).toList()}};
        if (!kind.isEmpty())
            map.insert(QStringLiteral("kind"), kind);
        return map;
    }

    // Sends one "startProcess" and waits for its reply map.
    engine::ValueMap run(const QString &command, const QStringList &arguments = {}, const QString &kind = {},
                         int timeoutMs = 20000)
    {
        auto reply = send(QStringLiteral("startProcess"), startArguments(command, arguments, kind));
        // qWaitFor processes events while polling, so replies can arrive. On timeout the result is
        // an empty map, which a test cannot tell apart from an empty reply.
        if (!QTest::qWaitFor([&] { return reply->has_value(); }, timeoutMs))
            return {};
        return (*reply)->value().toMap();
    }

    // Concatenates the texts of all events with this name, e.g. output chunks "ab" and "c" give
    // "abc". pieces keeps the chunks apart.
    QString joined(const QString &eventName) const
    {
        QString text;
        for (const Event &event : events) {
            if (event.name == eventName)
                text += event.text;
        }
        return text;
    }
    QStringList pieces(const QString &eventName) const
    {
        QStringList list;
        for (const Event &event : events) {
            if (event.name == eventName)
                list << event.text;
        }
        return list;
    }

private:
    engine::MethodChannel _channel;
};
