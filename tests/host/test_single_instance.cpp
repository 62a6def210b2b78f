// Starting the real program while one runs: the later start asks the running one to show its panel and exits.
#include "host_test_support.h"

#include "host/single_instance.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <csignal>

namespace {

// The path of the built program in the test binary folder, the same one each test starts.
QString programPath()
{
    return QDir(hostTest::binDir()).filePath(QStringLiteral("dropnest"));
}

// Runs the real program to its end while this process's event loop keeps serving.
int runProgramToEnd(QProcess &process)
{
    // The spy is created before the start so that a quick finish is not missed. wait() spins this
    // process's event loop, which lets a SingleInstance claimed in this process answer the started
    // program.
    QSignalSpy finished(&process, &QProcess::finished);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(programPath(), {});
    // After 30 s the program is killed and -1 is returned, which matches neither 0 nor 1, the exit
    // codes the tests compare against.
    if (!finished.wait(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // A program ended by a signal gives -1 instead of its exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The tests expect the program's lock file at runtime location plus defaultName() plus ".lock".
// The crash test checks that it exists at exactly this path.
QString lockPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(SingleInstance::defaultName() + QStringLiteral(".lock"));
}

} // namespace

// QtTest runs these slots in declaration order, and they depend on it: aCrashedProgramIsTakenOver
// creates _instance, aLaterStartShowsThePanelAndExits uses it, and
// aRunningProgramThatDoesNotAnswerIsReported destroys it.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row sends one signal to a running program and expects the same result: a normal exit
    // with code 0, with neither the socket nor the lock file left.
    void terminationLeavesNothingBehind_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationLeavesNothingBehind()
    {
        QFETCH(int, signal);
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(programPath(), {});
        QVERIFY(program.waitForStarted());
        const QString socket = SingleInstance().socketPath();
        // The socket file appearing is taken as the sign that the program has finished claiming,
        // so the signal does not arrive during startup.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(20000));
        // QProcess reports CrashExit for a process that a signal ended. NormalExit with code 0
        // therefore means the program handled the signal and shut down by itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFile::exists(socket));
        QVERIFY(!QFile::exists(lockPath()));
    }

    // SIGKILL cannot be handled, so the program's files stay behind. A new claim in this process
    // must still come out first despite the existing lock file.
    void aCrashedProgramIsTakenOver()
    {
        // A program killed outright leaves its lock and socket files behind.
        QProcess crashed;
        crashed.setProcessChannelMode(QProcess::ForwardedChannels);
        crashed.start(programPath(), {});
        QVERIFY(crashed.waitForStarted());
        const QString socket = SingleInstance().socketPath();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);
        ::kill(pid_t(crashed.processId()), SIGKILL);
        QVERIFY(crashed.waitForFinished());
        QVERIFY(QFile::exists(lockPath()));

        // Kept in a member so that this test process acts as the running program in the next test.
        _instance = std::make_unique<SingleInstance>();
        QCOMPARE(_instance->claim(), SingleInstance::Role::first);
    }

    void aLaterStartShowsThePanelAndExits()
    {
        QVERIFY(_instance);
        _program = hostTest::startProgram();
        // A later start's request reaches the panel of the program running in this process only
        // through this connection.
        connect(_instance.get(), &SingleInstance::showRequested, _program.get(), &AppDelegate::showPanel);
        QVERIFY(!_program->mainWindow()->isVisible());
        // The running program's temporary files are pinned items; a later start must leave them alone.
        const QString pinned = QDir(QDir::tempPath()).filePath(QStringLiteral("temp_file_PINNED.png"));
        QFile file(pinned);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QProcess later;
        // Exit code 0 means the later start handed over to this process. The panel then shows once
        // this process has received the request.
        QCOMPARE(runProgramToEnd(later), 0);
        QTRY_VERIFY_WITH_TIMEOUT(_program->mainWindow()->isVisible(), 10000);
        QVERIFY(QFile::exists(pinned));

        // Again while the panel shows: still one program, still shown.
        QProcess again;
        QCOMPARE(runProgramToEnd(again), 0);
        QVERIFY(_program->mainWindow()->isVisible());
    }

    void aRunningProgramThatDoesNotAnswerIsReported()
    {
        // _instance is destroyed first, so that tryLock(0) below, which fails at once rather than
        // wait, can take the lock. The later start then finds a held lock with no program
        // answering, and must exit with 1.
        _instance.reset();
        QLockFile held(lockPath());
        QVERIFY(held.tryLock(0));
        QProcess later;
        QCOMPARE(runProgramToEnd(later), 1);
        // The later start leaves a lock held by someone else in place. `held` unlocks it when it
        // goes out of scope.
        QVERIFY(QFile::exists(lockPath()));
    }

    void aDeepRuntimeFolderStillGetsASocket()
    {
        // Two 60-character folder names under the temp path give a runtime folder whose path alone
        // is longer than the 100 bytes the socket path must stay under.
        const QString deep = QDir(QDir::tempPath()).filePath(QString(60, u'r') + u'/' + QString(60, u'u'));
        QVERIFY(QDir().mkpath(deep));
        // Owner-only permissions, as a runtime folder has under the XDG base directory rules.
        QVERIFY(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", deep.toLocal8Bit());
        {
            SingleInstance instance(QStringLiteral("dropnest-deep-test"));
            QCOMPARE(instance.claim(), SingleInstance::Role::first);
            QVERIFY(instance.socketPath().toLocal8Bit().size() < 100);
            QLocalSocket client;
            // Connecting proves that the short socket path leads to the live server of this claim.
            client.connectToServer(instance.socketPath());
            QVERIFY(client.waitForConnected(5000));
            // Another deep runtime folder is another program's.
            const QString other = deep + QStringLiteral("/other");
            QVERIFY(QDir().mkpath(other));
            QVERIFY(QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            qputenv("XDG_RUNTIME_DIR", other.toLocal8Bit());
            // Two deep runtime folders must still map to different socket paths, so their programs
            // do not meet on one socket.
            QVERIFY(SingleInstance(QStringLiteral("dropnest-deep-test")).socketPath() != instance.socketPath());
        }
        // A null value means the variable was unset, not empty, so it is unset again instead of
        // being set to an empty string.
        if (runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
    }

    void otherDisplaysAreOtherPrograms()
    {
        const QByteArray display = qgetenv("DISPLAY");
        // Any other display value works here. DISPLAY is restored before the comparison, so the
        // second defaultName() sees the real display.
        qputenv("DISPLAY", ":4711");
        const QString other = SingleInstance::defaultName();
        qputenv("DISPLAY", display);
        QVERIFY(other != SingleInstance::defaultName());
        // The name becomes part of file paths, so it must not contain the display's ':' or a '/'.
        QVERIFY(!other.contains(u':') && !other.contains(u'/'));
    }

private:
    std::unique_ptr<SingleInstance> _instance;
    std::unique_ptr<AppDelegate> _program;
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
