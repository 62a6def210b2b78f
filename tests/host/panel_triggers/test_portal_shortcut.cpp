// The global shortcut where the desktop offers a shortcut service: a private message bus of the test's own, with a
// fake of the desktop's portal on it (no desktop runs here), stands in for the session bus. The shortcut is bound
// there with the chosen keys as the preferred trigger, fires when the desktop says so, and falls back to a key
// grab on the X server when the desktop refuses it.
#include "host/panel_triggers/global_shortcut.h"
#include "host/panel_triggers/portal_shortcut.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fake is registered for this path with SubPath, so calls on the request and session handles
// beneath it reach the same handleMessage.
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

using Shortcut = PortalShortcutEntry;

// The desktop's portal as far as global shortcuts go: sessions, binding (or refusing to bind) and activation.
class FakeDesktopPortal : public QDBusVirtualObject
{
public:
    // It keeps its own connection so that activate can emit signals outside any incoming call.
    explicit FakeDesktopPortal(QDBusConnection bus) : _bus(std::move(bus)) {}

    // When true, BindShortcuts answers with response code 2 and leaves "shortcuts" out of the
    // results.
    bool refuseBinding = false;
    // Holds every preferred_trigger received in BindShortcuts, in arrival order, so a test can
    // check what the shortcut asked for.
    QStringList preferredTriggers;
    // Holds the session handles made by CreateSession that no Close call on that path has yet
    // removed.
    QStringList openSessions;

    // Emits Activated with the session handle, the shortcut id "toggle-panel", timestamp 1 and no
    // options. A shortcut must react only when the handle is its own session.
    void activate(const QString &session)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QStringLiteral("toggle-panel") << qulonglong(1)
               << QVariantMap();
        _bus.send(signal);
    }

    // Introspection is left empty, because messages are sorted by member name alone.
    QString introspect(const QString &) const override { return {}; }

    // Unknown members return false, so the bus library handles them instead. Both CreateSession
    // and BindShortcuts follow the request pattern: an immediate reply carries the request path,
    // and a Response signal on that path carries the code and the results.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        if (member == u"Get" && message.arguments().value(0).toString() == shortcutsInterface) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        if (member == u"Close") {
            openSessions.removeAll(message.path());
            connection.send(message.createReply());
            return true;
        }
        // The request path is built from the caller's unique name, dropping the leading ':' and
        // turning dots into underscores, then adding its handle_token. For example, ":1.42" with
        // token "t" gives ".../request/1_42/t".
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        // Both handled methods take their options map as the last argument.
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().constLast());
        const QString request = portalPath + QStringLiteral("/request/") + sender + u'/' +
                                options.value(QStringLiteral("handle_token")).toString();
        QVariantMap results;
        uint response = 0;
        if (member == u"CreateSession") {
            const QString session = portalPath + QStringLiteral("/session/") + sender + u'/' +
                                    options.value(QStringLiteral("session_handle_token")).toString();
            openSessions << session;
            results.insert(QStringLiteral("session_handle"), session);
        } else if (member == u"BindShortcuts") {
            QList<Shortcut> shortcuts;
            // Argument 1 is the shortcut list, after the session handle; decoding it needs the
            // metatypes registered in initTestCase.
            message.arguments().at(1).value<QDBusArgument>() >> shortcuts;
            for (Shortcut &shortcut : shortcuts) {
                const QString trigger = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                preferredTriggers << trigger;
                // The properties sent back carry only trigger_description, set to the requested
                // trigger. That text later appears as state().desktopTrigger.
                shortcut.properties = {{QStringLiteral("trigger_description"), trigger}};
            }
            response = refuseBinding ? 2 : 0;
            if (!refuseBinding)
                results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
        } else {
            return false;
        }
        // The method reply goes out before the Response signal, matching the order a portal client
        // waits for.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage answer = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        answer << response << results;
        connection.send(answer);
        return true;
    }

private:
    QDBusConnection _bus;
};

} // namespace

class TestPortalShortcut : public QObject
{
    Q_OBJECT

private:
    // Under /tmp itself: the test's own temporary folder is too deep for a socket's name.
    QTemporaryDir _busDir{QStringLiteral("/tmp/dropnest-bus-XXXXXX")};
    QProcess _busDaemon;
    std::unique_ptr<FakeDesktopPortal> _portal;

private Q_SLOTS:
    // Registers the shortcut metatypes before any marshalling, starts a private bus daemon, and
    // points this process's session bus at it. It then puts the fake portal on that bus under the
    // portal's service name.
    void initTestCase()
    {
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<QList<Shortcut>>();
        // A bus with no services to start: nothing but the fake answers for the portal.
        const QString config = _busDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                  "</policy></busconfig>")
                       .arg(_busDir.path())
                       .toUtf8());
        file.close();
        // --nofork keeps the daemon as this child process so terminate stops it, and
        // --print-address=1 writes its address to stdout.
        _busDaemon.start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // Waits up to 10 s for the address line; on failure, the daemon's stderr becomes the
        // message.
        QVERIFY2(_busDaemon.waitForReadyRead(10000), _busDaemon.readAllStandardError().constData());
        const QByteArray address = _busDaemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Must be set before the shortcut under test opens the session bus, so it connects to this
        // daemon.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        // A separately named connection gives the fake its own unique name, so the shortcut's
        // calls really cross the bus to it.
        QDBusConnection portalBus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fake portal"));
        QVERIFY(portalBus.isConnected());
        _portal = std::make_unique<FakeDesktopPortal>(portalBus);
        QVERIFY(portalBus.registerVirtualObject(portalPath, _portal.get(), QDBusConnection::SubPath));
        QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void cleanupTestCase()
    {
        // The fake's connection is closed before the daemon stops, so it is not left pointing at a
        // dead bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake portal"));
        _busDaemon.terminate();
        _busDaemon.waitForFinished(5000);
    }

    void desktopBindsTheShortcutAndFiresIt()
    {
        // The shared fake keeps state between tests, so each test resets the fields it relies on.
        _portal->refuseBinding = false;
        _portal->preferredTriggers.clear();
        GlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &GlobalShortcut::activated);
        shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
        // Binding is asynchronous (session, then bind, then Response), so the test polls until the
        // desktop way is chosen.
        QTRY_COMPARE(shortcut.state().way, GlobalShortcut::Way::desktop);
        // Ctrl+Alt+P is expected to reach the portal as "CTRL+ALT+p": modifiers upper case, key
        // lower case.
        QCOMPARE(_portal->preferredTriggers, QStringList{QStringLiteral("CTRL+ALT+p")});
        QCOMPARE(shortcut.state().desktopTrigger, QStringLiteral("CTRL+ALT+p"));
        QVERIFY(shortcut.state().problem.isEmpty());
        QCOMPARE(_portal->openSessions.size(), 1);

        _portal->activate(_portal->openSessions.first());
        QTRY_COMPARE(activated.size(), 1);
        // Another session's activation is not ours.
        _portal->activate(portalPath + QStringLiteral("/session/other/x"));
        // Gives a wrongly accepted activation 200 ms to arrive before checking that the count is
        // still 1.
        QTest::qWait(200);
        QCOMPARE(activated.size(), 1);

        // New keys: a new session asks for them, and the old one is closed.
        const QString first = _portal->openSessions.first();
        shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F5")));
        // The second preferred trigger shows a fresh BindShortcuts for the new keys.
        QTRY_COMPARE(_portal->preferredTriggers.size(), 2);
        QCOMPARE(_portal->preferredTriggers.last(), QStringLiteral("CTRL+SHIFT+F5"));
        QTRY_VERIFY(!_portal->openSessions.contains(first));
        QTRY_COMPARE(shortcut.state().shortcut, QKeySequence(QStringLiteral("Ctrl+Shift+F5")));

        // Turned off, nothing stays bound.
        shortcut.setShortcut({});
        // An empty sequence must close every session the shortcut opened.
        QTRY_VERIFY(_portal->openSessions.isEmpty());
        QCOMPARE(shortcut.state().way, GlobalShortcut::Way::none);
    }

    void refusedByTheDesktopTheKeysAreGrabbedOnTheServer()
    {
        // With binding refused, the shortcut is expected to fall back to grabbing the keys on the
        // X server and report no problem.
        _portal->refuseBinding = true;
        GlobalShortcut shortcut;
        shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
        QTRY_COMPARE(shortcut.state().way, GlobalShortcut::Way::keyGrab);
        QVERIFY(shortcut.state().problem.isEmpty());
    }
};

QTEST_MAIN(TestPortalShortcut)
#include "test_portal_shortcut.moc"
