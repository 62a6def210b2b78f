// The real program where things go wrong around it. Starts at the same moment, as an impatient double or triple
// click on its launcher gives: exactly one program runs and every other start hands over to it. Surroundings it
// cannot use (a temporary folder that is a file, a settings file that is not valid, a file-size limit that stops
// its log): it says so and keeps serving. Either way nothing it started is left running once the program ends.
#include "host_test_support.h"

#include "host/single_instance.h"
#include "tests/support/process_resources.h"

#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <memory>
#include <vector>

namespace {

QString programPath()
{
    return QDir(hostTest::binDir()).filePath(QStringLiteral("dropnest"));
}

constexpr auto notAnswering = "Dropnest is already running but does not answer.";

} // namespace

class TestProgramFaults : public QObject
{
    Q_OBJECT

    // Every process the programs start inherits this, so that any left behind can be found.
    QByteArray _mark;
    // The programs' current folder, where they must leave nothing (a lock or socket without a home of its own).
    std::unique_ptr<QTemporaryDir> _workingFolder;

    void start(QProcess &program, const QProcessEnvironment &extra = {}, const QString &shellPrefix = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DROPNEST_TEST_MARK"), QString::fromLatin1(_mark.mid(_mark.indexOf('=') + 1)));
        environment.insert(extra);
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(_workingFolder->path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        if (shellPrefix.isEmpty())
            program.start(programPath(), {});
        else
            program.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), shellPrefix + QStringLiteral(" exec \"$0\""), programPath()});
    }

    // Ends the program as the desktop does at log-out and checks that it leaves nothing behind.
    void stopAndCheckNothingIsLeft(QProcess &program)
    {
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Nothing any program started is still there, whoever its parent is now.
        QTRY_VERIFY2(testSupport::processesWithEnvironment(_mark).isEmpty(),
                     qPrintable(QString::number(testSupport::processesWithEnvironment(_mark).size())));
        QVERIFY(!QFile::exists(SingleInstance().socketPath()));
        QCOMPARE(testSupport::folderEntries(_workingFolder->path()), QStringList());
    }

private Q_SLOTS:
    void init()
    {
        _mark = "DROPNEST_TEST_MARK=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        _workingFolder = std::make_unique<QTemporaryDir>();
    }

    void startsAtOnceLeaveOneProgram_data()
    {
        QTest::addColumn<bool>("oneRunsAlready");
        QTest::newRow("three starts at once") << false;
        QTest::newRow("a second and a third start while one runs") << true;
    }
    void startsAtOnceLeaveOneProgram()
    {
        QFETCH(bool, oneRunsAlready);
        std::vector<std::unique_ptr<QProcess>> programs;
        if (oneRunsAlready) {
            programs.push_back(std::make_unique<QProcess>());
            start(*programs.back());
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(SingleInstance().socketPath()), 30000);
        }
        // The others, at the same moment.
        while (programs.size() < 3) {
            programs.push_back(std::make_unique<QProcess>());
            start(*programs.back());
        }

        // All but one end by themselves.
        auto ended = [&] {
            return int(std::count_if(programs.begin(), programs.end(),
                                     [](const auto &p) { return p->state() == QProcess::NotRunning; }));
        };
        QTRY_COMPARE_WITH_TIMEOUT(ended(), 2, 60000);
        QProcess *running = nullptr;
        for (const auto &program : programs) {
            if (program->state() != QProcess::NotRunning) {
                running = program.get();
                continue;
            }
            const QString output = QString::fromLocal8Bit(program->readAll());
            QCOMPARE(program->exitStatus(), QProcess::NormalExit);
            // Handed over, also to a program still building its window: never "does not answer".
            QVERIFY2(!output.contains(QLatin1String(notAnswering)), qPrintable(output));
            QCOMPARE(program->exitCode(), 0);
        }
        if (oneRunsAlready)
            QCOMPARE(running, programs.front().get());
        QVERIFY(running);
        QVERIFY(running->state() == QProcess::Running);
        stopAndCheckNothingIsLeft(*running);
    }

    void unusableSurroundingsAreSaidAndTheProgramServes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("temporary folder is a file") << "temp" << "Error removing temporary files: ";
        QTest::newRow("settings file not valid") << "settings" << "is not valid; the settings that can be read are used";
        QTest::newRow("file-size limit") << "limit" << "Logger error: ";
    }
    void unusableSurroundingsAreSaidAndTheProgramServes()
    {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        const QString settingsFile = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Dropnest/Dropnest.conf"));
        QProcessEnvironment extra;
        QString prefix;
        if (fault == u"temp") {
            const QString notAFolder = QDir::home().filePath(QStringLiteral("not-a-folder"));
            QFile file(notAFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            extra.insert(QStringLiteral("TMPDIR"), notAFolder);
        } else if (fault == u"settings") {
            QVERIFY(QDir().mkpath(QFileInfo(settingsFile).absolutePath()));
            QFile file(settingsFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("showMenuBarIcon=true\n[Gen");
        } else {
            // No file may grow past 4 KiB; a write past it fails instead of ending the program.
            prefix = QStringLiteral("trap '' XFSZ; ulimit -f 4;");
        }
        QProcess program;
        start(program, extra, prefix);
        QString output;
        QTRY_VERIFY2_WITH_TIMEOUT((output += QString::fromLocal8Bit(program.readAll())).contains(line), qPrintable(output),
                                  30000);
        // Still serving: a later start in the same surroundings hands over to it.
        QProcess later;
        start(later, extra, prefix);
        QVERIFY(later.waitForFinished(30000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(program.state(), QProcess::Running);
        stopAndCheckNothingIsLeft(program);
        QFile::remove(settingsFile);
        QFile::remove(settingsFile + QStringLiteral(".invalid"));
    }
};

QTEST_MAIN(TestProgramFaults)
#include "test_program_faults.moc"
