#pragma once

#include "engine/messenger.h"
#include "engine/method_call.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace testSupport {

// Stands in for the host program on the far side of a real messenger: records every request the app library
// sends on its channels, exactly as it crossed the transport, and answers each with what the test chose (null
// unless told otherwise). It also sends the host's events and waits for the app library's replies.
class TestHost
{
public:
    static constexpr auto dropChannel = "local.dropnest.macos/drop";

    struct Request {
        QString channel;
        QString method;
        engine::Value arguments;
        QByteArray bytes;
    };
    using Reply = std::function<void(const engine::MethodResult &result)>;
    // Answers one request, now or later (by keeping `reply`).
    using Responder = std::function<void(const engine::Value &arguments, Reply reply)>;

    explicit TestHost(const QStringList &channels = {QString::fromLatin1(dropChannel)});
    TestHost(const TestHost &) = delete;
    TestHost &operator=(const TestHost &) = delete;

    engine::Messenger &messenger() { return _messenger; }
    engine::MessengerEndpoint *appEndpoint() { return _messenger.appEndpoint(); }

    // How requests named `method` are answered from now on.
    void answer(const QString &method, const engine::MethodResult &result);
    void answer(const QString &method, Responder responder);
    // Requests named `method` wait unanswered until the test calls `replyPending`.
    void holdReplies(const QString &method);
    qsizetype pendingCount(const QString &method) const;
    // The replies of the held requests named `method`, oldest first; the test answers them in any order.
    QList<Reply> takePending(const QString &method);
    void resetAnswers();

    // Records only requests with these names (all when empty); the others are still answered. For tests about
    // one kind of request while other parts of the app library talk to the host too.
    void recordOnly(const QStringList &methods) { _recordOnly = methods; }

    const QList<Request> &requests() const { return _requests; }
    QList<Request> requestsFor(const QString &method) const;
    QStringList methods() const;
    void clearRequests() { _requests.clear(); }
    // Waits until `count` requests named `method` have arrived since the last clear.
    bool waitForRequests(const QString &method, qsizetype count = 1, int timeoutMs = 5000);

    // Sends an event as the host does and returns the app library's reply. Fails the wait (returns an error with
    // code "TIMEOUT") when no reply comes.
    engine::MethodResult sendEvent(const QString &method, const engine::Value &arguments = {},
        const QString &channel = QString::fromLatin1(dropChannel), int timeoutMs = 5000);
    // Sends raw bytes as a message and returns the raw reply: empty for not-implemented, null when none came.
    QByteArray sendRaw(const QString &channel, const QByteArray &bytes, int timeoutMs = 5000);

private:
    void onMessage(const QString &channel, const QByteArray &bytes, const engine::MessengerEndpoint::Reply &reply);

    engine::Messenger _messenger;
    QList<Request> _requests;
    QStringList _recordOnly;
    QHash<QString, Responder> _responders;
    QHash<QString, QList<Reply>> _pending;
};

} // namespace testSupport
