/*
 * Runs a private D-Bus session bus and the AT-SPI accessibility bus for the program under test. It
 * answers questions about that program's accessibility objects by starting a Python probe script
 * for each question and parsing the JSON the script prints. AccessibilityBus::startFor must run
 * before the program starts, because it only adds environment variables for the program to
 * inherit. The polling methods of ScreenReader repeat a query until a condition holds or time runs
 * out, reading the program's output between tries.
 */
#include "tests/support/screen_reader.h"

#include "tests/support/app_under_test.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace {

constexpr int notOnTheBus = 2;

QString probeScript()
{
    // The script lives in the folder named at build time by DROPNEST_TEST_SUPPORT_DIR.
    return QDir(QStringLiteral(DROPNEST_TEST_SUPPORT_DIR)).filePath(QStringLiteral("atspi_probe.py"));
}

AccessibleNode nodeFrom(const QJsonObject &object)
{
    AccessibleNode node;
    node.role = object.value(QStringLiteral("role")).toString();
    node.name = object.value(QStringLiteral("name")).toString();
    node.description = object.value(QStringLiteral("description")).toString();
    for (const QJsonValue &state : object.value(QStringLiteral("states")).toArray())
        node.states << state.toString();
    const QJsonArray rect = object.value(QStringLiteral("rect")).toArray();
    // rect arrives as [x, y, width, height]; a missing element reads as 0.
    node.rect = QRect(rect.at(0).toInt(), rect.at(1).toInt(), rect.at(2).toInt(), rect.at(3).toInt());
    for (const QJsonValue &action : object.value(QStringLiteral("actions")).toArray())
        node.actions << action.toString();
    return node;
}

QList<AccessibleNode> nodesFrom(const QByteArray &json)
{
    QList<AccessibleNode> nodes;
    // Output that is not a JSON array gives an empty list, so a failed probe looks the same as no
    // match.
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
        nodes << nodeFrom(value.toObject());
    return nodes;
}

bool waitForBusName(const QProcessEnvironment &environment, const QString &name)
{
    // Asks the bus daemon every 50 ms, for up to 10 s, whether `name` has an owner; dbus-send
    // prints "boolean true" when it has. Each single query may itself wait up to 5 s.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QProcess query;
        query.setProcessEnvironment(environment);
        query.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                  QStringLiteral("--dest=org.freedesktop.DBus"),
                                                  QStringLiteral("/org/freedesktop/DBus"),
                                                  QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                                  QStringLiteral("string:") + name});
        query.waitForFinished(5000);
        if (query.readAllStandardOutput().contains("boolean true"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills only if the process has not ended within 3 s.
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

AccessibilityBus::~AccessibilityBus()
{
    stop();
}

bool AccessibilityBus::startFor(AppUnderTest &app)
{
    QProcessEnvironment environment = app.environment();
    // The buses need no X server; their sockets live in the test's own home.
    environment.remove(QStringLiteral("DISPLAY"));
    _sessionBus.setProcessEnvironment(environment);
    _sessionBus.setStandardErrorFile(QProcess::nullDevice());
    // --print-address=1 writes the bus address and a newline to standard output, which the loop
    // below reads.
    _sessionBus.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QDeadlineTimer deadline(10000);
    QByteArray out;
    // Reads until a full line arrives, 10 s pass, or the daemon exits. An empty trimmed result
    // then counts as failure.
    while (!out.contains('\n') && !deadline.hasExpired() && _sessionBus.state() != QProcess::NotRunning) {
        _sessionBus.waitForReadyRead(100);
        out += _sessionBus.readAllStandardOutput();
    }
    _address = QString::fromUtf8(out.trimmed());
    if (_address.isEmpty()) {
        _error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    // From here on the launcher and the bus-name check use the new session bus instead of the
    // test's own.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _address);

    // The launcher starts the accessibility bus and its registry and tells programs where to find it.
    _launcher.setProcessEnvironment(environment);
    _launcher.setStandardOutputFile(QProcess::nullDevice());
    _launcher.setStandardErrorFile(QProcess::nullDevice());
    _launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
    // A started process is not enough: org.a11y.Bus must be owned on the new session bus.
    if (!_launcher.waitForStarted(5000) || !waitForBusName(environment, QStringLiteral("org.a11y.Bus"))) {
        _error = QStringLiteral("at-spi-bus-launcher did not start");
        return false;
    }
    // The program only gets the session address and the switch that turns accessibility on; it
    // reaches the accessibility bus through that session bus.
    app.addEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _address);
    app.addEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return true;
}

void AccessibilityBus::stop()
{
    // The launcher takes the accessibility bus with it, and the registry leaves with its bus.
    stopProcess(_launcher);
    stopProcess(_sessionBus);
}

QDebug operator<<(QDebug debug, const AccessibleNode &node)
{
    QDebugStateSaver saver(debug);
    // Prints, for example, push button "Pin" () showing,focused followed by the rectangle; actions
    // are not printed.
    debug.nospace() << node.role << " \"" << node.name << "\" (" << node.description << ") "
                    << node.states.join(u',') << ' ' << node.rect;
    return debug;
}

bool operator==(const AccessibleNode &a, const AccessibleNode &b)
{
    // Every field must match, including actions, even though the debug output leaves actions out.
    return a.role == b.role && a.name == b.name && a.description == b.description && a.states == b.states &&
           a.rect == b.rect && a.actions == b.actions;
}

ScreenReader::ScreenReader(AppUnderTest &app) : _app(app) {}

QByteArray ScreenReader::probe(const QStringList &arguments, int *exitCode)
{
    QProcess process;
    // With the program's environment, the probe talks to the same session bus as the program. It
    // gets the program's pid first, then the subcommand and its options.
    process.setProcessEnvironment(_app.environment());
    // Debian's python has the bindings; a python of another installation ahead on PATH would not.
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{probeScript(), QString::number(_app.pid())} + arguments);
    // A probe that runs past 60 s or crashes gives exit code -1. On any non-zero code, stdout and
    // stderr are kept together in _lastError.
    const bool finished = process.waitForFinished(60000);
    const QByteArray out = process.readAllStandardOutput();
    *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (*exitCode != 0)
        _lastError = QString::fromUtf8(out + process.readAllStandardError());
    return out;
}

QList<AccessibleNode> ScreenReader::find(const QString &role, const QString &name)
{
    QStringList arguments{QStringLiteral("find")};
    // An empty role or name leaves that filter out, so the probe matches any.
    if (!role.isEmpty())
        arguments << QStringLiteral("--role") << role;
    if (!name.isEmpty())
        arguments << QStringLiteral("--name") << name;
    int exitCode = 0;
    // A failed probe gives an empty list here; its output is available from lastError().
    return nodesFrom(probe(arguments, &exitCode));
}

std::optional<AccessibleNode> ScreenReader::waitFor(const QString &role, const QString &name, int timeoutMs)
{
    // A hidden object that already exists keeps the poll going until it gains the "showing" state.
    return waitUntil(role, name, [](const AccessibleNode &node) { return node.has(QStringLiteral("showing")); },
                     timeoutMs);
}

std::optional<AccessibleNode> ScreenReader::waitUntil(const QString &role, const QString &name,
                                                      const std::function<bool(const AccessibleNode &)> &predicate,
                                                      int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    std::optional<AccessibleNode> last;
    while (true) {
        // last keeps the latest match, so a poll that finds nothing does not erase an earlier
        // sighting. On timeout the result may therefore be an older one.
        const QList<AccessibleNode> found = find(role, name);
        if (!found.isEmpty())
            last = found.first();
        if (last && predicate(*last))
            return last;
        // The deadline is checked after the query, so even a zero timeout makes one attempt.
        if (deadline.hasExpired())
            return last;
        QThread::msleep(100);
        _app.lines(); // keeps the program's output pipe from filling up
    }
}

bool ScreenReader::press(const QString &role, const QString &name, const QString &action)
{
    int exitCode = 0;
    probe({QStringLiteral("press"), QStringLiteral("--role"), role, QStringLiteral("--name"), name,
           QStringLiteral("--action"), action},
          &exitCode);
    // Success rests only on the probe's exit code.
    return exitCode == 0;
}

QList<AccessibleNode> ScreenReader::namelessControls()
{
    int exitCode = 0;
    const QByteArray out = probe({QStringLiteral("nameless")}, &exitCode);
    // A failed probe comes back as a single node with role "probe failed" and the probe's output
    // as its name. A comparison with an empty list then fails and shows the error.
    if (exitCode != 0)
        return {AccessibleNode{QStringLiteral("probe failed"), _lastError, {}, {}, {}, {}}};
    return nodesFrom(out);
}

std::optional<AccessibleNode> ScreenReader::focused()
{
    int exitCode = 0;
    const QJsonDocument document = QJsonDocument::fromJson(probe({QStringLiteral("focused")}, &exitCode));
    // Empty or non-object output, or a failed probe, all give nullopt.
    if (exitCode != 0 || !document.isObject())
        return std::nullopt;
    return nodeFrom(document.object());
}

std::optional<AccessibleNode> ScreenReader::waitForFocus(const QString &name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    std::optional<AccessibleNode> last;
    while (true) {
        last = focused();
        // Unlike waitUntil, last is replaced on every poll, so it can be nullopt when time runs
        // out.
        if ((last && last->name == name) || deadline.hasExpired())
            return last;
        QThread::msleep(50);
        _app.lines();
    }
}
