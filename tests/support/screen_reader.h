#pragma once

// End-to-end tests find and press controls by role and name, as a screen reader does, instead of by position.
//
//   AppUnderTest app;
//   AccessibilityBus bus;
//   QVERIFY2(bus.startFor(app), qPrintable(bus.error()));   // before app.start()
//   QVERIFY(app.start());
//   ScreenReader reader(app);
//   auto pin = reader.waitFor(QStringLiteral("push button"), QStringLiteral("Pin"));
//   QVERIFY(pin && pin->has(QStringLiteral("showing")));
//   QVERIFY(reader.press(QStringLiteral("push button"), QStringLiteral("Pin")));
//   QCOMPARE(reader.namelessControls(), {});
//
// Roles and states are the bus's own names ("push button", "check box", "list item"; "showing", "checked",
// "selected", "focused"). The questions go through tests/support/atspi_probe.py (Debian's python3 with pyatspi).

#include <QDebug>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <optional>

class AppUnderTest;

// A session bus and an accessibility bus of the test's own (dbus-daemon and at-spi-bus-launcher), stopped when
// the object goes.
class AccessibilityBus
{
public:
    AccessibilityBus() = default;
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // Starts both buses for `app` and makes the program it starts later join them with accessibility on.
    bool startFor(AppUnderTest &app);
    void stop();
    QString error() const { return _error; }
    QString sessionBusAddress() const { return _address; }

private:
    QProcess _sessionBus;
    QProcess _launcher;
    QString _address;
    QString _error;
};

// One object on the bus as the probe reports it.
struct AccessibleNode {
    QString role;
    QString name;
    QString description;
    QStringList states;
    QRect rect; // on the screen
    QStringList actions;

    bool has(const QString &state) const { return states.contains(state); }
};
QDebug operator<<(QDebug debug, const AccessibleNode &node);
bool operator==(const AccessibleNode &a, const AccessibleNode &b);

// Questions about the program of `app` on its accessibility bus.
class ScreenReader
{
public:
    explicit ScreenReader(AppUnderTest &app);

    // Every object with this role and name (either may be empty for any), showing or not.
    QList<AccessibleNode> find(const QString &role, const QString &name = {});
    // Polls until a showing object with this role and name is there (the program registers a moment after it
    // starts); the first one.
    std::optional<AccessibleNode> waitFor(const QString &role, const QString &name, int timeoutMs = 20000);
    // Polls until `predicate` holds for the first object with this role and name; the last one seen.
    std::optional<AccessibleNode> waitUntil(const QString &role, const QString &name,
                                            const std::function<bool(const AccessibleNode &)> &predicate,
                                            int timeoutMs = 10000);
    // Runs the action ("Press", "Toggle", …) of the first showing object with this role and name.
    bool press(const QString &role, const QString &name, const QString &action = QStringLiteral("Press"));
    // Showing controls a user can operate (by role, or focusable) that have no name: should be none.
    QList<AccessibleNode> namelessControls();
    // The object with the keyboard focus.
    std::optional<AccessibleNode> focused();
    // Polls until the focused object has this name; the last one seen.
    std::optional<AccessibleNode> waitForFocus(const QString &name, int timeoutMs = 10000);

    // Output of the last probe that failed, for messages.
    QString lastError() const { return _lastError; }

private:
    QByteArray probe(const QStringList &arguments, int *exitCode);

    AppUnderTest &_app;
    QString _lastError;
};
