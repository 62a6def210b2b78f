/*
 * Speaks to the XDG desktop portal's GlobalShortcuts interface over D-Bus. checkOffered() reads
 * the interface's version property to learn whether it exists. bind() creates a session through
 * request(), whose Response callback stores the session handle and calls bindInSession(); that
 * binds the one shortcut and reports the desktop's trigger text through `bound`. Each portal call
 * goes through request(), which predicts the Request object path and listens on it before calling.
 * Activations arrive on the Activated signal, connected once in the constructor, and count only
 * for the current session and shortcut id.
 */
#include "host/panel_triggers/portal_shortcut.h"

#include "host/host_log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interfaceName = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

using ShortcutEntry = PortalShortcutEntry;
using ShortcutEntries = QList<PortalShortcutEntry>;

// Receives one request's "Response" signal; deletes itself after it.
class RequestWaiter : public QObject
{
    Q_OBJECT
public:
    RequestWaiter(std::function<void(uint, const QVariantMap &)> done, QObject *parent)
        : QObject(parent), _done(std::move(done))
    {
    }

public Q_SLOTS:
    // `_done` is swapped for null before it runs, so it runs at most once even when both the
    // call's error reply and the portal's Response reach this waiter.
    void onResponse(uint response, const QVariantMap &results)
    {
        if (_done)
            std::exchange(_done, nullptr)(response, results);
        deleteLater();
    }

private:
    std::function<void(uint, const QVariantMap &)> _done;
};

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry)
{
    argument.beginStructure();
    // Written as a structure of a string and a string-to-variant map, the element type of the
    // shortcut lists the service's calls carry.
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

PortalShortcut::PortalShortcut(QDBusConnection bus, QObject *parent) : QObject(parent), _bus(std::move(bus))
{
    // Both types must be registered before any list of entries is marshalled into or out of a
    // call.
    qDBusRegisterMetaType<ShortcutEntry>();
    qDBusRegisterMetaType<ShortcutEntries>();
    _bus.connect(service, path, interfaceName, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
}

PortalShortcut::~PortalShortcut()
{
    close();
}

void PortalShortcut::checkOffered(std::function<void(bool)> answer)
{
    if (!_bus.isConnected()) {
        // Queued, so `answer` runs after checkOffered() returns even when there is no bus to ask.
        QMetaObject::invokeMethod(this, [answer] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interfaceName << QStringLiteral("version");
    // Any error reply, including the 5-second timeout, counts as not offered.
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(get, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [answer](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        answer(!call->isError());
    });
}

void PortalShortcut::request(const QString &method, QList<QVariant> arguments,
                             std::function<void(uint, const QVariantMap &)> done)
{
    // The portal builds the Request path from the sender's unique name and this token: unique name
    // ":1.42" and token "dropnest3" give .../request/1_42/dropnest3.
    const QString token = QStringLiteral("dropnest%1").arg(++_tokens);
    QString sender = _bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString requestPath = path + QStringLiteral("/request/") + sender + u'/' + token;
    // Listening before the call: the response may come before the call's reply does.
    auto *waiter = new RequestWaiter(std::move(done), this);
    _bus.connect(service, requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                 waiter, SLOT(onResponse(uint, QVariantMap)));
    // Both callers pass the options map last; the token is added to it.
    QVariantMap options = arguments.last().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.last() = options;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interfaceName, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, 30000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [waiter, method](QDBusPendingCallWatcher *reply) {
        reply->deleteLater();
        // On a failed call the waiter is fed a non-zero code and the error text, so `done` takes
        // its failure branch.
        if (reply->isError())
            waiter->onResponse(2, QVariantMap{{QStringLiteral("error"), QString(method + QStringLiteral(": ") + reply->error().message())}});
    });
}

void PortalShortcut::bind(const QString &trigger)
{
    _trigger = trigger;
    // A session binds its shortcuts once; a new trigger needs a new session.
    close();
    // While CreateSession is pending, later binds only update `_trigger`; bindInSession() reads it
    // once the session exists, so the latest trigger is the one bound.
    if (_opening)
        return;
    _opening = true;
    const QVariantMap options{{QStringLiteral("session_handle_token"), QStringLiteral("dropnest%1").arg(++_tokens)}};
    request(QStringLiteral("CreateSession"), {options}, [this](uint response, const QVariantMap &results) {
        _opening = false;
        // Written as a string by some desktops and as an object path by others.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // Only a value that really holds a QDBusObjectPath is read as a path; anything else goes
        // through toString(), and a missing handle becomes empty and fails.
        _sessionHandle = handle.canConvert<QDBusObjectPath>() && handle.userType() == qMetaTypeId<QDBusObjectPath>()
                             ? handle.value<QDBusObjectPath>().path()
                             : handle.toString();
        if (response != 0 || _sessionHandle.isEmpty()) {
            Q_EMIT failed(results.value(QStringLiteral("error"), QStringLiteral("the desktop refused a session")).toString());
            return;
        }
        bindInSession();
    });
}

void PortalShortcut::bindInSession()
{
    const ShortcutEntries shortcuts{
        {QString::fromLatin1(shortcutId),
         {{QStringLiteral("description"), QStringLiteral("Show or hide the Dropnest panel")},
          {QStringLiteral("preferred_trigger"), _trigger}}}};
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(_sessionHandle)), QVariant::fromValue(shortcuts), QString(),
             QVariantMap()},
            [this](uint response, const QVariantMap &results) {
                if (response != 0) {
                    Q_EMIT failed(results.value(QStringLiteral("error"), QStringLiteral("the desktop did not bind it")).toString());
                    return;
                }
                QString description;
                ShortcutEntries bound;
                const QVariant listed = results.value(QStringLiteral("shortcuts"));
                // The shortcuts list arrives still marshalled as a QDBusArgument; in any other
                // form `bound` stays empty and so does the description.
                if (listed.userType() == qMetaTypeId<QDBusArgument>())
                    listed.value<QDBusArgument>() >> bound;
                for (const ShortcutEntry &entry : std::as_const(bound)) {
                    if (entry.id == QLatin1String(shortcutId))
                        description = entry.properties.value(QStringLiteral("trigger_description")).toString();
                }
                Q_EMIT this->bound(description);
            });
}

void PortalShortcut::close()
{
    if (_sessionHandle.isEmpty())
        return;
    // No reply is awaited, and clearing the handle at once makes onActivated ignore the old
    // session.
    _bus.asyncCall(QDBusMessage::createMethodCall(service, _sessionHandle, QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
    _sessionHandle.clear();
}

void PortalShortcut::onActivated(const QDBusMessage &message)
{
    // (session handle, shortcut id, timestamp, options)
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QString session = arguments[0].value<QDBusObjectPath>().path();
    // Activations for another session or another id are dropped, and nothing is emitted before a
    // session exists.
    if (!_sessionHandle.isEmpty() && session == _sessionHandle && arguments[1].toString() == QLatin1String(shortcutId))
        Q_EMIT activated();
}

#include "portal_shortcut.moc"
