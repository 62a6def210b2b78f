#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <functional>

class QDBusArgument;

// One shortcut as the service's calls carry it (a(sa{sv}) on the bus): its id and its properties.
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry);
Q_DECLARE_METATYPE(PortalShortcutEntry)

// The desktop's global-shortcuts service (the XDG desktop portal's GlobalShortcuts interface): one session with one
// shortcut, bound with the combination the user chose as its preferred trigger. The desktop has the last word on
// the trigger and may ask the user to confirm it.
class PortalShortcut : public QObject
{
    Q_OBJECT
public:
    static constexpr auto shortcutId = "toggle-panel";

    explicit PortalShortcut(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalShortcut() override;

    // Asks whether the desktop offers the service; `answer` runs later with the answer.
    void checkOffered(std::function<void(bool)> answer);
    // Opens a session (once) and binds the shortcut with `trigger` ("CTRL+ALT+p") as the preferred one.
    void bind(const QString &trigger);
    // Closes the session: the shortcut stops working until the next bind.
    void close();

Q_SIGNALS:
    // The desktop took the shortcut; `description` is the trigger as it shows it to the user (may be empty).
    void bound(const QString &description);
    void failed(const QString &why);
    void activated();

private Q_SLOTS:
    void onActivated(const QDBusMessage &message);

private:
    // Calls `method` of the service with a fresh request token added to the last (options) argument, and runs
    // `done` with the request's response code and results.
    void request(const QString &method, QList<QVariant> arguments,
                 std::function<void(uint, const QVariantMap &)> done);
    void bindInSession();

    QDBusConnection _bus;
    QString _sessionHandle;
    QString _trigger;
    bool _opening = false;
    int _tokens = 0;
};
