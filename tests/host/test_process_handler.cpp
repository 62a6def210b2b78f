// The host's process runner through the real drop channel: real login shells, real processes and process groups.

#include "host/process_handler.h"
#include "host/request_router.h"
#include "tests/host/process_peer.h"
#include "tests/host/host_test_files.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

using engine::MethodResult;
using engine::Value;
using engine::ValueMap;

namespace {

// Processes (not yet reaped ones included) whose process group is `group`.
QList<int> processGroupMembers(qint64 group)
{
    QList<int> members;
    // Only numeric names under /proc are process directories; other entries fail toInt and are
    // skipped.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process that exits between the listing and the open has no stat file to read and is
        // skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp ...; the command name may hold spaces, so read after its closing parenthesis.
        const QByteArray line = stat.readAll();
        // Skipping the last ')' and the space after it puts state, parent and group at fields 0, 1
        // and 2; for "42 (my cmd) S 1 42 ..." that gives S, 1 and 42, unaffected by the space
        // inside the name.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Entries whose state is Z are not counted, so a waiting test sees the group empty once
        // its processes have exited.
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group)
            members << pid;
    }
    return members;
}


} // namespace

// Tests ProcessHandler through a RequestRouter on the drop channel, with a ProcessPeer as the app
// side. init builds a fresh messenger, router, handler and peer for each test, so no run or event
// list carries between tests.
class TestProcessHandler : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<engine::Messenger> _messenger;
    std::unique_ptr<engine::MethodChannel> _hostChannel;
    std::unique_ptr<RequestRouter> _router;
    std::unique_ptr<ProcessHandler> _handler;
    std::unique_ptr<ProcessPeer> _peer;

private Q_SLOTS:
    void init()
    {
        _messenger = std::make_unique<engine::Messenger>();
        // The router serves this host-side channel; the handler registers its methods with the
        // router, and the peer calls them from the other endpoint of the same messenger.
        _hostChannel = std::make_unique<engine::MethodChannel>(QStringLiteral("local.dropnest.macos/drop"),
                                                               _messenger->hostEndpoint());
        _router = std::make_unique<RequestRouter>(_hostChannel.get());
        _handler = std::make_unique<ProcessHandler>(*_router);
        _peer = std::make_unique<ProcessPeer>(*_messenger);
    }
    void cleanup()
    {
        // Teardown runs in reverse order of creation: the peer and handler go before the router
        // they use, and the messenger goes last, after every channel on its endpoints.
        _peer.reset();
        _handler.reset();
        _router.reset();
        _hostChannel.reset();
        _messenger.reset();
    }

    void malformedStartIsRefused_data()
    {
        // Each row breaks one rule of startProcess arguments: a map holding a string command and a
        // list of string arguments.
        QTest::addColumn<Value>("arguments");
        QTest::newRow("not a map") << Value(QStringLiteral("echo hi"));
        QTest::newRow("null") << Value();
        QTest::newRow("no command") << Value(ValueMap{{QStringLiteral("arguments"), engine::ValueList{}}});
        QTest::newRow("no arguments") << Value(ValueMap{{QStringLiteral("command"), QStringLiteral("echo")}});
        QTest::newRow("command not a string")
            << Value(ValueMap{{QStringLiteral("command"), 3}, {QStringLiteral("arguments"), engine::ValueList{}}});
        QTest::newRow("arguments not a list") << Value(
            ValueMap{{QStringLiteral("command"), QStringLiteral("echo")}, {QStringLiteral("arguments"), QStringLiteral("x")}});
        QTest::newRow("argument not a string")
            << Value(ValueMap{{QStringLiteral("command"), QStringLiteral("echo")},
                              {QStringLiteral("arguments"), engine::ValueList{QStringLiteral("a"), 1}}});
    }
    void malformedStartIsRefused()
    {
        QFETCH(Value, arguments);
        auto reply = _peer->send(QStringLiteral("startProcess"), arguments);
        QTRY_VERIFY(reply->has_value());
        QVERIFY((*reply)->isError());
        QCOMPARE((*reply)->errorCode(), QStringLiteral("INVALID_ARGUMENT"));
        QCOMPARE((*reply)->errorMessage(), QStringLiteral("Invalid arguments for startProcess. Expected command and arguments"));
        // A count of zero shows that a refused start launched no processing run.
        QCOMPARE(_handler->processingRunCount(), 0);
    }

    void resultCarriesExitCodeAndBothStreams()
    {
        // The line writes to both streams and exits with a chosen code, so one run checks all
        // three result fields.
        const ValueMap result = _peer->run(QStringLiteral("echo out; echo err >&2; exit 3"));
        QCOMPARE(result.value(QStringLiteral("exitCode")).toInt(), 3);
        QCOMPARE(result.value(QStringLiteral("output")).toString(), QStringLiteral("out\n"));
        QCOMPARE(result.value(QStringLiteral("error")).toString(), QStringLiteral("err\n"));
        // The cancelled key only appears in results of cancelled runs.
        QVERIFY(!result.contains(QStringLiteral("cancelled")));
        // joined concatenates the streamed events of one kind; they must match the collected
        // result.
        QCOMPARE(_peer->joined(QStringLiteral("cliOutput")), QStringLiteral("out\n"));
        QCOMPARE(_peer->joined(QStringLiteral("cliError")), QStringLiteral("err\n"));
    }

    void argumentsAreJoinedWithSpacesAndNotQuoted()
    {
        // The client quotes; the handler only joins, so shell syntax in an argument stays shell syntax.
        const QStringList arguments{QStringLiteral("'a  b'"), QStringLiteral("$((1+2))")};
        // The joined line is printf '[%s]' 'a  b' $((1+2)); the shell strips the quotes and keeps
        // the double space, and it expands the arithmetic to 3.
        const ValueMap result = _peer->run(QStringLiteral("printf '[%s]'"), arguments);
        QCOMPARE(result.value(QStringLiteral("output")).toString(), QStringLiteral("[a  b][3]"));
    }

    void emptyArgumentListRunsTheCommandAlone()
    {
        const ValueMap result = _peer->run(QStringLiteral("echo"));
        QCOMPARE(result.value(QStringLiteral("exitCode")).toInt(), 0);
        // echo alone prints just a newline.
        QCOMPARE(result.value(QStringLiteral("output")).toString(), QStringLiteral("\n"));
    }

    void silentCommandSendsNoEvents()
    {
        const ValueMap result = _peer->run(QStringLiteral("true"));
        // A silent run still reports both streams as empty strings, and since nothing was read, no
        // cliOutput or cliError event went out.
        QCOMPARE(result.value(QStringLiteral("output")), Value(QString()));
        QCOMPARE(result.value(QStringLiteral("error")), Value(QString()));
        QVERIFY(_peer->events.isEmpty());
    }

    void missingToolIsAnOrdinaryResult()
    {
        const ValueMap result = _peer->run(QStringLiteral("no-such-tool-dropnest"), {QStringLiteral("x")});
        // 127 is the shell's code for a command not found; its error text names the command.
        QCOMPARE(result.value(QStringLiteral("exitCode")).toInt(), 127);
        QVERIFY(result.value(QStringLiteral("error")).toString().contains(QStringLiteral("no-such-tool-dropnest")));
    }

    void signalNumberIsTheExitCode()
    {
        const ValueMap result = _peer->run(QStringLiteral("kill -KILL $$"));
        // kill -KILL $$ kills the shell itself, and the result carries the signal number 9 rather
        // than 128 plus 9.
        QCOMPARE(result.value(QStringLiteral("exitCode")).toInt(), 9);
    }

    void toolKilledMidRunEndsItsRunAndLeavesNothing_data()
    {
        QTest::addColumn<QString>("victim");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        // The shell reports a tool that a signal ended as 128 plus the signal; a shell that a signal ended has the
        // signal as its exit code.
        QTest::newRow("the tool, by SIGKILL") << "sleep" << int(SIGKILL) << 128 + SIGKILL;
        QTest::newRow("the tool, by SIGSEGV") << "sleep" << int(SIGSEGV) << 128 + SIGSEGV;
        QTest::newRow("the shell, by SIGTERM") << "sh" << int(SIGTERM) << int(SIGTERM);
    }
    void toolKilledMidRunEndsItsRunAndLeavesNothing()
    {
        QFETCH(QString, victim);
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        // echo $$ prints the shell's pid, which is also the group id, since each run leads its own
        // group, as eachRunLeadsItsOwnProcessGroup checks.
        auto reply = _peer->send(QStringLiteral("startProcess"),
                                 ProcessPeer::startArguments(QStringLiteral("echo $$; sleep 300; exit $?"), {},
                                                             QStringLiteral("processing")));
        QTRY_VERIFY(!_peer->pieces(QStringLiteral("cliOutput")).isEmpty());
        const qint64 group = _peer->pieces(QStringLiteral("cliOutput")).first().trimmed().toLongLong();
        // Two members are expected: the shell and its sleep.
        QTRY_COMPARE(processGroupMembers(group).size(), 2);
        int target = int(group);
        // For a sleep victim the loop picks the pid whose comm is sleep; for sh the target stays
        // the group leader, the shell.
        for (int pid : processGroupMembers(group)) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            if (victim == u"sleep" && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep")
                target = pid;
        }
        // Makes sure a sleep row never signals the shell because the sleep was not found.
        QVERIFY(victim == u"sh" || target != int(group));
        QCOMPARE(::kill(target, signal), 0);

        QTRY_VERIFY_WITH_TIMEOUT(reply->has_value(), 20000);
        const ValueMap result = (*reply)->value().toMap();
        // For a killed sleep, exit $? passes on the shell's 128 plus signal, for example 128 + 9 =
        // 137 for SIGKILL; a killed shell gives the bare signal, 15 for SIGTERM.
        QCOMPARE(result.value(QStringLiteral("exitCode")).toInt(), exitCode);
        // A signal from outside ends the run but is not a cancel.
        QVERIFY(!result.contains(QStringLiteral("cancelled")));
        // Zero shows the finished run no longer counts as processing.
        QCOMPARE(_handler->processingRunCount(), 0);
        // The sleep a killed shell leaves is stopped with the group, not left to the init process.
        QTRY_VERIFY_WITH_TIMEOUT(processGroupMembers(group).isEmpty(), 10000);
    }

    void sevenRunsAtOnceEachGetTheirOwnResult()
    {
        QList<std::shared_ptr<std::optional<MethodResult>>> replies;
        // Later runs end first, so replies cross.
        for (int i = 1; i <= 7; ++i) {
            // Run i sleeps 0.(8 - i) seconds, so run 1 sleeps 0.7 and run 7 sleeps 0.1. Replies
            // arrive in reverse order, yet each must carry its own code and streams.
            const QString line = QStringLiteral("echo out%1; echo err%1 >&2; sleep 0.%2; exit %1").arg(i).arg(8 - i);
            replies << _peer->send(QStringLiteral("startProcess"), ProcessPeer::startArguments(line));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(replies.begin(), replies.end(), [](auto &r) { return r->has_value(); }),
                                 20000);
        for (int i = 1; i <= 7; ++i) {
            const ValueMap result = (*replies[i - 1])->value().toMap();
            QCOMPARE(result.value(QStringLiteral("exitCode")).toInt(), i);
            QCOMPARE(result.value(QStringLiteral("output")).toString(), QStringLiteral("out%1\n").arg(i));
            QCOMPARE(result.value(QStringLiteral("error")).toString(), QStringLiteral("err%1\n").arg(i));
        }
    }

    void megabyteWrittenQuicklyArrivesWhole()
    {
        const int size = 1024 * 1024;
        // Writes 1,048,576 'a' bytes and then END, so the output holds size + 3 characters and
        // ends in aEND; losing the final read would break either check.
        const ValueMap result =
            _peer->run(QStringLiteral("head -c %1 /dev/zero | tr '\\0' 'a'; printf END").arg(size));
        const QString output = result.value(QStringLiteral("output")).toString();
        QCOMPARE(output.size(), size + 3);
        QVERIFY(output.endsWith(QStringLiteral("aEND")));
        // Every byte also went out as events, in order, before the reply.
        QCOMPARE(_peer->joined(QStringLiteral("cliOutput")), output);
    }

    void lastOutputOfAFastToolIsKept_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("printf") << QStringLiteral("printf tail") << QStringLiteral("tail");
        QTest::newRow("after sleep") << QStringLiteral("sleep 0.1; printf late >&2") << QStringLiteral("late");
        // exec replaces the shell with printf, so the output comes from a process that exits at
        // once.
        QTest::newRow("exec'd tool") << QStringLiteral("exec printf quick") << QStringLiteral("quick");
    }
    void lastOutputOfAFastToolIsKept()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // Twenty rounds, because an ordering race between process exit and the last read would
        // only show now and then.
        for (int round = 0; round < 20; ++round) {
            // Cleared so joined covers only this round's events.
            _peer->events.clear();
            const ValueMap result = _peer->run(line);
            const QString collected =
                result.value(QStringLiteral("output")).toString() + result.value(QStringLiteral("error")).toString();
            QCOMPARE(collected, expected);
            QCOMPARE(_peer->joined(QStringLiteral("cliOutput")) + _peer->joined(QStringLiteral("cliError")), expected);
        }
    }

    void progressLineWithCarriageReturnIsDeliveredAsRead()
    {
        const ValueMap result =
            _peer->run(QStringLiteral("printf 'frame=  1 time=00:00:01.00\\r' >&2; sleep 0.3; printf 'frame=  2\\r' >&2"));
        QCOMPARE(_peer->pieces(QStringLiteral("cliError")),
                 QStringList({QStringLiteral("frame=  1 time=00:00:01.00\r"), QStringLiteral("frame=  2\r")}));
        QCOMPARE(result.value(QStringLiteral("error")).toString(),
                 QStringLiteral("frame=  1 time=00:00:01.00\rframe=  2\r"));
    }

    void characterSplitAcrossReadsIsSentWhole()
    {
        // "é" is C3 A9, "€" is E2 82 AC; each is split between two writes a moment apart.
        const ValueMap result = _peer->run(
            QStringLiteral("printf 'a\\303'; sleep 0.3; printf '\\251b\\342\\202'; sleep 0.3; printf '\\254'"));
        // Events hold whole characters only: the C3 held back after "a" joins A9 in the next read
        // to make é, and E2 82 waits for AC, giving the three pieces a, éb and €.
        QCOMPARE(_peer->pieces(QStringLiteral("cliOutput")),
                 QStringList({QStringLiteral("a"), QStringLiteral("éb"), QStringLiteral("€")}));
        QCOMPARE(result.value(QStringLiteral("output")).toString(), QStringLiteral("aéb€"));
    }

    void invalidUtf8SendsNoEventAndEmptiesTheResult()
    {
        const ValueMap result =
            _peer->run(QStringLiteral("printf 'ok\\n'; echo fine >&2; sleep 0.3; printf 'bad\\377\\n'"));
        QCOMPARE(_peer->pieces(QStringLiteral("cliOutput")), QStringList({QStringLiteral("ok\n")}));
        QCOMPARE(result.value(QStringLiteral("output")).toString(), QString());
        QCOMPARE(result.value(QStringLiteral("error")).toString(), QStringLiteral("fine\n"));
    }

    void eachRunLeadsItsOwnProcessGroup()
    {
        // ps prints the shell's process group; matching $$ means the shell leads its group, and
        // differing from the test's getpgrp means the group is not the test's own.
        const ValueMap result = _peer->run(QStringLiteral("echo $$; ps -o pgid= -p $$"));
        const QStringList lines = result.value(QStringLiteral("output")).toString().split(QLatin1Char('\n'));
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines[1].trimmed(), lines[0].trimmed());
        QVERIFY(lines[0].trimmed().toLongLong() != ::getpgrp());
    }

    void linesAreReadByShWithTheLoginShellsEnvironment_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("profile"); // relative to the home
        QTest::addColumn<QByteArray>("text");
        // The profile puts profile-bin first on PATH and exports a marker variable; the fish row
        // does the same in fish syntax.
        const QByteArray posix = "PATH=\"$HOME/profile-bin:$PATH\"\nexport PATH\nexport DROPNEST_PROFILE=read\n";
        QTest::newRow("bash") << "/bin/bash" << ".bash_profile" << posix;
        QTest::newRow("dash") << "/bin/dash" << ".profile" << posix;
        QTest::newRow("zsh") << "/usr/bin/zsh" << ".zprofile" << posix;
        QTest::newRow("fish") << "/usr/bin/fish" << ".config/fish/config.fish"
                              << QByteArray("set -gx PATH $HOME/profile-bin $PATH\nset -gx DROPNEST_PROFILE read\n");
    }
    void linesAreReadByShWithTheLoginShellsEnvironment()
    {
        QFETCH(QString, shell);
        QFETCH(QString, profile);
        QFETCH(QByteArray, text);
        // The test's own home: the shell's profile puts a folder on the search path, as a user's profile does.
        const QString bin = QDir::home().filePath(QStringLiteral("profile-bin"));
        QVERIFY(QDir().mkpath(bin));
        testFiles::writeScript(bin + QStringLiteral("/dropnest-profile-tool"), "#!/bin/sh\necho from-profile\n");
        const QString profilePath = QDir::home().filePath(profile);
        QVERIFY(QDir().mkpath(QFileInfo(profilePath).path()));
        testFiles::writeScript(profilePath, text);

        // Replaces the handler from init with one that takes its environment from the given login
        // shell.
        _handler = std::make_unique<ProcessHandler>(*_router, fixedLoginShell(shell));
        // $0 shows the line is run by /bin/sh whatever the login shell is, and 'it'\''s' is POSIX
        // quote syntax that sh must read as it's.
        const ValueMap result = _peer->run(QStringLiteral("dropnest-profile-tool; echo \"$0 $DROPNEST_PROFILE\"; "
                                                          "printf '%s\\n' 'it'\\''s'"));
        // The profile is removed straight after the run, so later tests read no leftover profile.
        QFile::remove(profilePath);
        QVERIFY(_handler->environment().isFromLoginShell());
        // The profile's search path and variable hold; /bin/sh reads the line, POSIX quoting included.
        QCOMPARE(result.value(QStringLiteral("output")).toString(),
                 QStringLiteral("from-profile\n/bin/sh read\nit's\n"));
    }

    void unreadableLoginShellLeavesTheProgramsOwnEnvironment_data()
    {
        QTest::addColumn<QByteArray>("script"); // what the login shell does; empty: there is none
        QTest::newRow("fails") << QByteArray("#!/bin/sh\necho broken >&2\nexit 1\n");
        QTest::newRow("hangs") << QByteArray("#!/bin/sh\nexec sleep 300\n");
        QTest::newRow("prints no environment") << QByteArray("#!/bin/sh\necho hello\n");
        QTest::newRow("does not exist") << QByteArray();
    }
    void unreadableLoginShellLeavesTheProgramsOwnEnvironment()
    {
        QFETCH(QByteArray, script);
        const QString shell = QDir::home().filePath(QStringLiteral("odd-shell"));
        // Removed first so the "does not exist" row finds no file left by earlier rows.
        QFile::remove(shell);
        if (!script.isEmpty())
            testFiles::writeScript(shell, script);
        // Set in the test's own environment; if the run prints it, the run used the program's
        // environment.
        qputenv("DROPNEST_OWN_VARIABLE", "own");
        _handler = std::make_unique<ProcessHandler>(*_router, fixedLoginShell(shell), 500);
        const ValueMap result = _peer->run(QStringLiteral("echo \"$DROPNEST_OWN_VARIABLE\""));
        QCOMPARE(result.value(QStringLiteral("output")).toString(), QStringLiteral("own\n"));
        QVERIFY(!_handler->environment().isFromLoginShell());
    }

    void environmentIsReadAgainWhenAToolIsMissing()
    {
        const QString profilePath = QDir::home().filePath(QStringLiteral(".profile"));
        // Starting with no .profile, so dash adds nothing to PATH and the first run cannot find
        // the tool.
        QFile::remove(profilePath);
        _handler = std::make_unique<ProcessHandler>(*_router, fixedLoginShell(QStringLiteral("/bin/dash")));
        QCOMPARE(_peer->run(QStringLiteral("dropnest-late-tool")).value(QStringLiteral("exitCode")).toInt(), 127);

        // The user installs the tool into a folder that the profile now adds to the path.
        const QString bin = QDir::home().filePath(QStringLiteral("late-bin"));
        QVERIFY(QDir().mkpath(bin));
        testFiles::writeScript(bin + QStringLiteral("/dropnest-late-tool"), "#!/bin/sh\necho late\n");
        testFiles::writeScript(profilePath, "PATH=\"$HOME/late-bin:$PATH\"\nexport PATH\n");
        // A command not found reads the environment again, so the next run finds the tool.
        QCOMPARE(_peer->run(QStringLiteral("dropnest-late-tool")).value(QStringLiteral("exitCode")).toInt(), 127);
        // The environment is read again in the background, so the test waits until PATH holds the
        // new folder.
        QTRY_VERIFY_WITH_TIMEOUT(_handler->environment().environment().value(QStringLiteral("PATH")).contains(bin),
                                 10000);
        QCOMPARE(_peer->run(QStringLiteral("dropnest-late-tool")).value(QStringLiteral("output")).toString(),
                 QStringLiteral("late\n"));

        // So does the app library's request, answered once the new environment is in place.
        testFiles::writeScript(profilePath, "export DROPNEST_SETTING=changed\n");
        // The reply comes only once the reload is done, and it carries a null value.
        auto reloaded = _peer->send(QStringLiteral("reloadLoginEnvironment"));
        QTRY_VERIFY_WITH_TIMEOUT(reloaded->has_value(), 10000);
        QCOMPARE((*reloaded)->value(), Value());
        QCOMPARE(_peer->run(QStringLiteral("echo $DROPNEST_SETTING")).value(QStringLiteral("output")).toString(),
                 QStringLiteral("changed\n"));
        QFile::remove(profilePath);
    }

    void loginShellComesFromThePasswordDatabase()
    {
        // Compares against the password entry for the test's own uid.
        const passwd *entry = ::getpwuid(::getuid());
        QVERIFY(entry);
        QCOMPARE(passwordDatabaseLoginShell()->path(), QString::fromLocal8Bit(entry->pw_shell));
    }

    void isProcessRunningCountsOnlyProcessingRuns()
    {
        auto probe = _peer->send(QStringLiteral("startProcess"), ProcessPeer::startArguments(QStringLiteral("sleep 1")));
        // The sleep 1 run has no processing kind, so it does not count and the answer is false.
        auto answer = _peer->send(QStringLiteral("isProcessRunning"));
        QTRY_VERIFY(answer->has_value());
        QCOMPARE((*answer)->value(), Value(false));

        auto work = _peer->send(QStringLiteral("startProcess"),
                                ProcessPeer::startArguments(QStringLiteral("sleep 0.5"), {}, QStringLiteral("processing")));
        answer = _peer->send(QStringLiteral("isProcessRunning"));
        QTRY_VERIFY(answer->has_value());
        // True while the processing sleep 0.5 run is alive.
        QCOMPARE((*answer)->value(), Value(true));

        QTRY_VERIFY_WITH_TIMEOUT(work->has_value(), 10000);
        answer = _peer->send(QStringLiteral("isProcessRunning"));
        QTRY_VERIFY(answer->has_value());
        QCOMPARE((*answer)->value(), Value(false));
        // The probe is awaited so its reply arrives before the test ends.
        QTRY_VERIFY_WITH_TIMEOUT(probe->has_value(), 10000);
    }

    void cancelEndsTheWholeGroupOfProcessingRunsOnly()
    {
        // The processing run starts children of its own, one of them in the background.
        auto work = _peer->send(QStringLiteral("startProcess"),
                                ProcessPeer::startArguments(QStringLiteral("echo $$; sleep 300 & sleep 300; wait"), {},
                                                            QStringLiteral("processing")));
        auto probe = _peer->send(QStringLiteral("startProcess"),
                                 ProcessPeer::startArguments(QStringLiteral("sleep 1; echo probe done")));
        QTRY_VERIFY(!_peer->pieces(QStringLiteral("cliOutput")).isEmpty());
        const qint64 group = _peer->pieces(QStringLiteral("cliOutput")).first().trimmed().toLongLong();
        // Three members: the shell, the background sleep and the foreground sleep.
        QTRY_COMPARE(processGroupMembers(group).size(), 3);

        auto cancelled = _peer->send(QStringLiteral("cancelProcess"));
        QTRY_VERIFY(cancelled->has_value());
        QCOMPARE((*cancelled)->value(), Value(true));

        QTRY_VERIFY_WITH_TIMEOUT(work->has_value(), 10000);
        const ValueMap result = (*work)->value().toMap();
        // 15 is SIGTERM's number, the signal the shell was ended by; the result is marked
        // cancelled.
        QCOMPARE(result.value(QStringLiteral("exitCode")).toInt(), 15);
        QCOMPARE(result.value(QStringLiteral("cancelled")), Value(true));
        // The whole group is gone, the background sleep included.
        QTRY_VERIFY_WITH_TIMEOUT(processGroupMembers(group).isEmpty(), 10000);

        // The probe was started without a processing kind, so the cancel leaves it to finish
        // normally.
        QTRY_VERIFY_WITH_TIMEOUT(probe->has_value(), 10000);
        const ValueMap probeResult = (*probe)->value().toMap();
        QCOMPARE(probeResult.value(QStringLiteral("exitCode")).toInt(), 0);
        QCOMPARE(probeResult.value(QStringLiteral("output")).toString(), QStringLiteral("probe done\n"));
        QVERIFY(!probeResult.contains(QStringLiteral("cancelled")));
    }

    void cancelKillsWhatIgnoresTheFirstSignal()
    {
        auto work = _peer->send(QStringLiteral("startProcess"),
                                ProcessPeer::startArguments(QStringLiteral("trap '' TERM; echo $$; sleep 300 & wait"), {},
                                                            QStringLiteral("processing")));
        QTRY_VERIFY(!_peer->pieces(QStringLiteral("cliOutput")).isEmpty());
        const qint64 group = _peer->pieces(QStringLiteral("cliOutput")).first().trimmed().toLongLong();
        QTRY_COMPARE(processGroupMembers(group).size(), 2);

        _peer->send(QStringLiteral("cancelProcess"));
        QTRY_VERIFY_WITH_TIMEOUT(work->has_value(), 10000);
        QCOMPARE((*work)->value().toMap().value(QStringLiteral("exitCode")).toInt(), 9);
        QTRY_VERIFY_WITH_TIMEOUT(processGroupMembers(group).isEmpty(), 10000);
    }

    void cancelWithNothingToStopAnswersTrue()
    {
        // Only a run without a processing kind is alive, so the cancel stops nothing, answers
        // true, and the probe still prints.
        auto probe = _peer->send(QStringLiteral("startProcess"),
                                 ProcessPeer::startArguments(QStringLiteral("sleep 0.3; echo still here")));
        auto cancelled = _peer->send(QStringLiteral("cancelProcess"));
        QTRY_VERIFY(cancelled->has_value());
        QCOMPARE((*cancelled)->value(), Value(true));
        QTRY_VERIFY_WITH_TIMEOUT(probe->has_value(), 10000);
        QCOMPARE((*probe)->value().toMap().value(QStringLiteral("output")).toString(), QStringLiteral("still here\n"));
    }

    void leavingTheProgramEndsItsRuns()
    {
        _peer->send(QStringLiteral("startProcess"), ProcessPeer::startArguments(QStringLiteral("echo $$; sleep 300")));
        QTRY_VERIFY(!_peer->pieces(QStringLiteral("cliOutput")).isEmpty());
        const qint64 group = _peer->pieces(QStringLiteral("cliOutput")).first().trimmed().toLongLong();
        // Destroying the handler alone ends the run's whole process group.
        _handler.reset();
        QTRY_VERIFY_WITH_TIMEOUT(processGroupMembers(group).isEmpty(), 10000);
    }
};

QTEST_MAIN(TestProcessHandler)
#include "test_process_handler.moc"
