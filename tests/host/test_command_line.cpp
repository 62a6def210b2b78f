// The command line and what a later start sends the running program: arguments to items, the one-line request
// on the single-instance socket, and a running program that meets lines it cannot take.
#include "host/command_line/command_line.h"
#include "host/command_line/instance_request.h"
#include "host/platform/display_session.h"
#include "host/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Action = CommandLine::Action;
using Command = InstanceRequest::Command;

// Registers the two enums so they can be stored in QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Command)

namespace {

// Runs a client's exchange with `server` on a socket while this event loop serves it; the answer line.
QByteArray exchange(QLocalSocket &socket, const QByteArray &bytes)
{
    // Writes, then waits up to 10 s for either a whole answer line or a dropped connection. An
    // empty result means no line came, which the callers' checks treat as failure.
    socket.write(bytes);
    QByteArray answer;
    // canReadLine is checked again after the wait to tell an answer apart from a disconnect or a
    // timeout.
    if (QTest::qWaitFor([&] { return socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState; }, 10000) &&
        socket.canReadLine())
        answer = socket.readLine();
    return answer;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir _root;
    QString _work; // the caller's working folder, inside the root

private Q_SLOTS:
    // Builds root/work/folder, root/work/a.txt, root/work/with space.txt and root/b.png. The
    // argument rows name files relative to work, while the expected items are relative to root.
    void initTestCase()
    {
        QVERIFY(_root.isValid());
        _work = _root.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(_work + QStringLiteral("/folder")));
        const QStringList files{_work + QStringLiteral("/a.txt"), _root.filePath(QStringLiteral("b.png")),
                                _work + QStringLiteral("/with space.txt")};
        for (const QString &file : files) {
            // Opening for writing creates an empty file; only the file's existence matters to the
            // parser.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("items"); // relative to the root, or addresses
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("error");
        const QStringList none;
        // With no arguments the action is start, with nothing to pin or report.
        QTest::newRow("nothing") << none << Action::start << none << none << QString();
        // Relative paths resolve against the working folder, so "../b.png" from work is
        // root/b.png; web addresses pass unchanged.
        QTest::newRow("paths and a link")
            << QStringList{"a.txt", "../b.png", "https://example.org/x"} << Action::pin
            << QStringList{"work/a.txt", "b.png", "https://example.org/x"} << none << QString();
        // Paths are normalised: the trailing slash and "folder/.." disappear.
        QTest::newRow("folder, dots and spaces") << QStringList{"./folder/", "folder/../with space.txt"}
                                                 << Action::pin << QStringList{"work/folder", "work/with space.txt"}
                                                 << none << QString();
        // Only the scheme is lowercased; the host, path and query keep their case.
        QTest::newRow("scheme in capitals") << QStringList{"HTTP://Example.org/A?b=1"} << Action::pin
                                            << QStringList{"http://Example.org/A?b=1"} << none << QString();
        // A file address becomes a plain path, with %20 decoded to a space.
        QTest::newRow("file address") << QStringList{"file://" + _work + "/with%20space.txt"} << Action::pin
                                      << QStringList{"work/with space.txt"} << none << QString();
        // Missing and empty arguments are reported as given, in their order, and are left out of
        // the items.
        QTest::newRow("missing among others") << QStringList{"gone.txt", "a.txt", ""} << Action::pin
                                              << QStringList{"work/a.txt"} << QStringList{"gone.txt", ""}
                                              << QString();
        QTest::newRow("only missing") << QStringList{"gone.txt"} << Action::pin << none << QStringList{"gone.txt"}
                                      << QString();
        // An address needs a host; "http:nothing" is taken as a relative path and, with no such
        // file, reported missing.
        QTest::newRow("address without host is a path") << QStringList{"http:nothing"} << Action::pin << none
                                                         << QStringList{"http:nothing"} << QString();
        QTest::newRow("show") << QStringList{"--show"} << Action::show << none << none << QString();
        // Files given with --show turn it into pin; when none of them exists, the next row shows
        // --show stays.
        QTest::newRow("show with files pins") << QStringList{"--show", "a.txt"} << Action::pin
                                              << QStringList{"work/a.txt"} << none << QString();
        QTest::newRow("show with only missing files shows") << QStringList{"--show", "gone.txt"} << Action::show
                                                            << none << QStringList{"gone.txt"} << QString();
        QTest::newRow("hide") << QStringList{"--hide"} << Action::hide << none << none << QString();
        QTest::newRow("quit") << QStringList{"--quit"} << Action::quit << none << none << QString();
        // Qt's own -platform and its value are skipped rather than taken as a file.
        QTest::newRow("Qt's own options") << QStringList{"-platform", "xcb", "a.txt"} << Action::pin
                                          << QStringList{"work/a.txt"} << none << QString();
        // Error rows expect the action start and no items alongside the message.
        QTest::newRow("two choices") << QStringList{"--hide", "--quit"} << Action::start << none << none
                                     << "Choose one of --show, --hide and --quit.";
        QTest::newRow("quit with files") << QStringList{"--quit", "a.txt"} << Action::start << none << none
                                         << "--hide and --quit take no files.";
        // The message names the option without its leading dashes.
        QTest::newRow("unknown option") << QStringList{"--shake"} << Action::start << none << none
                                        << "Unknown option 'shake'.";
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QStringList, items);
        QFETCH(QStringList, missing);
        QFETCH(QString, error);
        // The first list element is the program's own name, as in a process's argument list; the
        // rest are the arguments.
        const CommandLine command = CommandLine::parse(QStringList{"dropnest"} + arguments, _work);
        QCOMPARE(command.error, error);
        QCOMPARE(command.action, action);
        QStringList expected;
        for (const QString &item : items)
            expected << (item.startsWith(u"http") ? item : _root.filePath(item));
        QCOMPARE(command.items, expected);
        QCOMPARE(command.missing, missing);
        // hasWork is false only for pin with no items, e.g. the "only missing" row, where nothing
        // exists to pin.
        QCOMPARE(command.hasWork(), action != Action::pin || !items.isEmpty());
    }

    void requests_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QStringList>("items");
        // A bare "show" line without JSON is still accepted.
        QTest::newRow("earlier versions' show") << QByteArray("show\n") << true << Command::show << QStringList();
        QTest::newRow("hide") << QByteArray("{\"version\":1,\"command\":\"hide\"}") << true << Command::hide
                              << QStringList();
        // The trailing newline is optional; it is accepted with or without one.
        QTest::newRow("quit") << QByteArray("{\"version\":1,\"command\":\"quit\"}" "\n") << true << Command::quit
                              << QStringList();
        QTest::newRow("pin") << QByteArray("{\"version\":1,\"command\":\"pin\",\"items\":[\"/a b\",\"https://e.org/x\"]}")
                             << true << Command::pin << QStringList{"/a b", "https://e.org/x"};
        // Refused rows still fill the command column; the test returns before reading it.
        QTest::newRow("not JSON") << QByteArray("pin /etc/passwd\n") << false << Command::show << QStringList();
        QTest::newRow("a list") << QByteArray("[1,2]") << false << Command::show << QStringList();
        QTest::newRow("no version") << QByteArray("{\"command\":\"hide\"}") << false << Command::show << QStringList();
        QTest::newRow("a later version") << QByteArray("{\"version\":2,\"command\":\"hide\"}") << false << Command::show
                                         << QStringList();
        QTest::newRow("unknown command") << QByteArray("{\"version\":1,\"command\":\"rm\"}") << false << Command::show
                                         << QStringList();
        // Relative paths and ftp addresses are refused; the accepted items are absolute paths and
        // https addresses like those in the pin row.
        QTest::newRow("relative path") << QByteArray("{\"version\":1,\"command\":\"pin\",\"items\":[\"a.txt\"]}") << false
                                       << Command::show << QStringList();
        QTest::newRow("other scheme") << QByteArray("{\"version\":1,\"command\":\"pin\",\"items\":[\"ftp://e.org/x\"]}")
                                      << false << Command::show << QStringList();
        QTest::newRow("number item") << QByteArray("{\"version\":1,\"command\":\"pin\",\"items\":[\"/a\",3]}") << false
                                     << Command::show << QStringList();
        QTest::newRow("nothing to pin") << QByteArray("{\"version\":1,\"command\":\"pin\",\"items\":[]}") << false
                                        << Command::show << QStringList();
        // The JSON escape decodes to a NUL inside the path, which is refused.
        QTest::newRow("NUL in a path") << QByteArray("{\"version\":1,\"command\":\"pin\",\"items\":[\"/a\\u0000b\"]}")
                                       << false << Command::show << QStringList();
        QTest::newRow("empty") << QByteArray("\n") << false << Command::show << QStringList();
    }
    void requests()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, accepted);
        QFETCH(Command, command);
        QFETCH(QStringList, items);
        QString error;
        const auto request = InstanceRequest::decode(line, &error);
        // decode gives an empty result on refusal and then must explain why in error.
        QCOMPARE(bool(request), accepted);
        if (!accepted) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(request->command, command);
        QCOMPARE(request->items, items);
    }

    void requestsRoundTripAsOneLine()
    {
        InstanceRequest request;
        request.command = Command::pin;
        // The items hold newlines and quotes, so encode must escape them to keep the request on
        // one line.
        request.items = {QStringLiteral("/tmp/line\nbreak \"quoted\" ü.txt"), QStringLiteral("https://e.org/?q=\n")};
        const QByteArray line = request.encode();
        // Exactly one newline, the terminator, so the receiver reads the request with a single
        // readLine.
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(line.endsWith('\n'));
        QString error;
        const auto decoded = InstanceRequest::decode(line, &error);
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(decoded->items, request.items);
    }

    void sessions_data()
    {
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("asksXcb");
        QTest::addColumn<QString>("runningOn");
        QTest::addColumn<QString>("line");
        QTest::newRow("X11") << QByteArray() << QByteArray(":0") << QByteArray() << false << "xcb"
                             << "Session: X11, running on xcb; nothing is limited";
        QTest::newRow("Wayland with XWayland")
            << QByteArray("wayland-0") << QByteArray(":0") << QByteArray() << true << "xcb"
            << "Session: Wayland with XWayland, running on xcb; shakes are seen only for drags that X11 programs start";
        QTest::newRow("Wayland without XWayland")
            << QByteArray("wayland-0") << QByteArray() << QByteArray() << false << "wayland"
            << "Session: Wayland without XWayland, running on wayland; shakes are not seen and the panel opens "
               "centred, not at the pointer (the tray and the command line work)";
        QTest::newRow("the user's choice stands")
            << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland") << false << "wayland"
            << "Session: Wayland with XWayland, running on wayland (chosen by QT_QPA_PLATFORM); shakes are not seen "
               "and the panel opens centred, not at the pointer (the tray and the command line work)";
    }
    void sessions()
    {
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, platform);
        QFETCH(bool, asksXcb);
        QFETCH(QString, runningOn);
        QFETCH(QString, line);
        // The four variables are saved and restored at the end, so rows and later tests do not
        // inherit each other's environment.
        const QByteArray saved[] = {qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM"),
                                    qgetenv("XDG_SESSION_TYPE")};
        auto set = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("WAYLAND_DISPLAY", waylandDisplay);
        set("DISPLAY", display);
        set("QT_QPA_PLATFORM", platform);
        // XDG_SESSION_TYPE is unset so that only the three variables a row sets decide the
        // session.
        qunsetenv("XDG_SESSION_TYPE");

        // When Wayland runs with XWayland and the user set no platform, chooseQtPlatform asks for
        // xcb through QT_QPA_PLATFORM.
        const DisplaySession session = chooseQtPlatform();
        QCOMPARE(session.xcbAsked, asksXcb);
        // Unless xcb was asked for, the user's own value, or its absence, must be left as it was.
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), asksXcb ? QByteArray("xcb") : platform);
        QCOMPARE(describeSession(session, runningOn), line);
        // Undoes only the choice chooseQtPlatform made, restoring the row's original
        // QT_QPA_PLATFORM.
        forgetQtPlatformChoice(session);
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform);

        set("WAYLAND_DISPLAY", saved[0]);
        set("DISPLAY", saved[1]);
        set("QT_QPA_PLATFORM", saved[2]);
        set("XDG_SESSION_TYPE", saved[3]);
    }

    void aRunningProgramRefusesWhatItCannotTake()
    {
        // A test-only name keeps this instance from meeting a running copy of the program.
        SingleInstance instance(QStringLiteral("dropnest-command-line-test"));
        // The first claim makes this object the server that later starts talk to.
        QCOMPARE(instance.claim(), SingleInstance::Role::first);
        QSignalSpy pinned(&instance, &SingleInstance::pinRequested);
        QSignalSpy hidden(&instance, &SingleInstance::hideRequested);
        QSignalSpy shown(&instance, &SingleInstance::showRequested);

        QLocalSocket peer;
        peer.connectToServer(instance.socketPath());
        QVERIFY(peer.waitForConnected(5000));
        // "../etc" is a relative path, so the server answers with a line starting "error ".
        QVERIFY(exchange(peer, "{\"version\":1,\"command\":\"pin\",\"items\":[\"../etc\"]}\n").startsWith("error "));
        // Five raw bytes, including a NUL and 0xff, that form neither JSON nor a known command.
        QVERIFY(exchange(peer, QByteArray("\x00\xff{{\n", 5)).startsWith("error "));
        // The same connection still serves a good request after the bad ones.
        QCOMPARE(exchange(peer, "{\"version\":1,\"command\":\"hide\"}\n"), QByteArray("ok\n"));
        // Only the good request raised a signal; the refused pin raised none.
        QCOMPARE(hidden.size(), 1);
        QCOMPARE(pinned.size(), 0);
        // What earlier versions send.
        QCOMPARE(exchange(peer, "show\n"), QByteArray("ok\n"));
        QCOMPARE(shown.size(), 1);

        // A stream that never ends a line is cut off rather than held.
        QLocalSocket flood;
        flood.connectToServer(instance.socketPath());
        QVERIFY(flood.waitForConnected(5000));
        // 1 MiB blocks with no newline, up to 20 MiB in all, until the server drops the
        // connection.
        const QByteArray block(1024 * 1024, 'x');
        for (int i = 0; i < 20 && flood.state() == QLocalSocket::ConnectedState; ++i) {
            flood.write(block);
            // Waits for each block to drain or for the connection to close, and stops writing once
            // it is closed.
            if (!QTest::qWaitFor(
                    [&] { return flood.bytesToWrite() == 0 || flood.state() != QLocalSocket::ConnectedState; }, 10000))
                break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QLocalSocket::UnconnectedState, 10000);

        // And a later start is still served.
        InstanceRequest request;
        request.command = Command::pin;
        request.items = {QStringLiteral("/tmp/a.txt")};
        QLocalSocket later;
        later.connectToServer(instance.socketPath());
        QVERIFY(later.waitForConnected(5000));
        // encode ends with the newline, so the server sees a complete request and answers at once.
        QCOMPARE(exchange(later, request.encode()), QByteArray("ok\n"));
        QCOMPARE(pinned.size(), 1);
        // The signal's first argument carries the item list exactly as encoded.
        QCOMPARE(pinned.first().first().toStringList(), request.items);
    }
};

// QTEST_MAIN creates the application object whose event loop serves the local sockets in the tests
// above.
QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
