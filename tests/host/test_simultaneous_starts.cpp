// Starts of the real program at the same moment, as an impatient double or triple click on its launcher gives:
// exactly one program runs, every other start hands over to it or says why it could not, and nothing the programs
// started is left running once the one program ends.
#include "host_test_support.h"

#include "host/single_instance.h"
#include "tests/support/process_resources.h"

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

class TestSimultaneousStarts : public QObject
{
    Q_OBJECT

    // Every process the programs start inherits this, so that any left behind can be found.
    QByteArray _mark;

    void start(QProcess &program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DROPNEST_TEST_MARK"), QString::fromLatin1(_mark.mid(_mark.indexOf('=') + 1)));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(programPath(), {});
    }

private Q_SLOTS:
    void init() { _mark = "DROPNEST_TEST_MARK=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces); }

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
            // Handed over (0), or said that the running one did not answer (1).
            if (program->exitCode() != 0) {
                QCOMPARE(program->exitCode(), 1);
                QVERIFY2(output.contains(QLatin1String(notAnswering)), qPrintable(output));
            }
        }
        if (oneRunsAlready)
            QCOMPARE(running, programs.front().get());
        QVERIFY(running);
        QVERIFY(running->state() == QProcess::Running);

        ::kill(pid_t(running->processId()), SIGTERM);
        QVERIFY(running->waitForFinished(30000));
        QCOMPARE(running->exitStatus(), QProcess::NormalExit);
        QCOMPARE(running->exitCode(), 0);
        // Nothing any of them started is still there, whoever its parent is now.
        QTRY_VERIFY2(testSupport::processesWithEnvironment(_mark).isEmpty(),
                     qPrintable(QString::number(testSupport::processesWithEnvironment(_mark).size())));
        QVERIFY(!QFile::exists(SingleInstance().socketPath()));
    }
};

QTEST_MAIN(TestSimultaneousStarts)
#include "test_simultaneous_starts.moc"
