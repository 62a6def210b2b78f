// Long use of the running program: a thousand tool runs through the real process runner and a thousand pin and
// unpin cycles on the shelf must leave no descriptor, child process, temporary file or growing memory behind.
// Each is measured after a warm-up, so that caches and lazily opened files are already there; memory gets a
// generous bound, as the allocator keeps freed pages for reuse.
#include "host/app_delegate.h"
#include "host/main_panel_window.h"
#include "library/app/main_drop/shelf_items.h"
#include "library/state.h"
#include "library/utils/drop_channel.h"
#include "tests/host/host_test_support.h"
#include "tests/support/process_resources.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

using testSupport::ProcessResources;

namespace {

constexpr int cycles = 1000;
constexpr int warmUp = 100;
constexpr qint64 memoryGrowthBoundKiB = 24 * 1024;

QString describe(const QList<testSupport::ProcessEntry> &processes)
{
    QStringList lines;
    for (const testSupport::ProcessEntry &p : processes)
        lines.append(QStringLiteral("%1 %2 (%3)").arg(p.pid).arg(p.name).arg(QLatin1Char(p.state)));
    return lines.join(QStringLiteral(", "));
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QTest::qWait(1);
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> _program;

    // Runs `step` `cycles` times and compares what the process holds after the warm-up with what it holds at the end.
    void leavesNothingBehind(const std::function<void(int)> &step)
    {
        for (int i = 0; i < warmUp; ++i)
            step(i);
        settle();
        const ProcessResources before = ProcessResources::ofThisProcess();
        const QStringList tempBefore = testSupport::folderEntries(QDir::tempPath());
        for (int i = warmUp; i < cycles; ++i)
            step(i);
        QTRY_VERIFY2(ProcessResources::ofThisProcess().children.isEmpty(),
                     qPrintable(describe(ProcessResources::ofThisProcess().children)));
        settle();
        const ProcessResources after = ProcessResources::ofThisProcess();

        const QStringList opened = ProcessResources::newDescriptors(before, after);
        QVERIFY2(opened.isEmpty(), qPrintable(QStringLiteral("still open: ") + opened.join(QStringLiteral(", "))));
        QVERIFY2(after.zombies().isEmpty(), qPrintable(describe(after.zombies())));
        QCOMPARE(testSupport::folderEntries(QDir::tempPath()), tempBefore);
        const qint64 growth = after.residentKiB - before.residentKiB;
        qInfo("resident memory %lld KiB after the warm-up, %lld KiB at the end", before.residentKiB, after.residentKiB);
        QVERIFY2(growth < memoryGrowthBoundKiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        _program = hostTest::startProgram();
        QVERIFY(_program->mainWindow());
    }

    void cleanupTestCase() { _program.reset(); }

    void thousandToolRuns()
    {
        // Probes and processing runs both, one of every few ended by a signal.
        leavesNothingBehind([](int i) {
            const bool killed = i % 7 == 0;
            const engine::ValueMap result = testAwait::await(dropChannel().startProcess(
                killed ? QStringLiteral("kill -TERM $$;") : QStringLiteral("printf"), {QString::number(i)},
                i % 2 ? ProcessKind::processing : ProcessKind::probe));
            QCOMPARE(result.value(QStringLiteral("exitCode")).toLongLong(), killed ? qint64(SIGTERM) : 0);
            if (!killed)
                QCOMPARE(result.value(QStringLiteral("output")).toString(), QString::number(i));
        });
    }

    void thousandPinCycles()
    {
        QTemporaryDir folder(QDir(QDir::homePath()).filePath(QStringLiteral("soak-XXXXXX")));
        QVERIFY(folder.isValid());
        const QStringList suffixes{QStringLiteral("png"), QStringLiteral("txt"), QStringLiteral("mp4"),
                                   QStringLiteral("zip"), QStringLiteral("pdf")};
        QStringList files;
        for (int i = 0; i < 20; ++i) {
            files.append(folder.filePath(QStringLiteral("item %1.%2").arg(i).arg(suffixes[i % suffixes.size()])));
            QFile file(files.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("soak");
        }
        testSupport::finish(handleModeChanged(AppMode::pin, true));
        const QStringList pinnedBefore = items().value().toList();

        leavesNothingBehind([&](int i) {
            const QStringList batch{files[i % files.size()], files[(i + 7) % files.size()]};
            pinItems(batch);
            settle();
            for (const QString &file : batch) {
                items().remove(file);
                selectedItems().remove(file);
            }
            settle();
        });
        QCOMPARE(items().value().toList(), pinnedBefore);
    }
};

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
