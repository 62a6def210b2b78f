/*
 * Tests the Logger, the logformat helpers and the storage budget from the outside, using Qt Test.
 * Each test gets a new temporary home folder in init and a logs folder inside it that does not
 * exist yet. Each logger takes its time from the member _now, so tests can move the clock forward
 * to trigger rescans. Writes are batched, so tests log, wait with QTRY on writeCount, then compare
 * the run file with header() plus the formatted lines. ConsoleCapture records what reaches Qt's
 * message handler, and PATH is saved in initTestCase and restored in cleanup because some tests
 * replace it.
 */
#include "library/utils/log_format.h"
#include "library/utils/log_storage.h"
#include "library/utils/logger.h"
#include "tests/support/file_access.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Collects what reaches the console while it lives.
class ConsoleCapture
{
public:
    // Installs handle as Qt's message handler and keeps the one it replaced. Because _current is a
    // single static, handle appends to the most recently built capture, and each test builds at
    // most one.
    ConsoleCapture() : _previous(qInstallMessageHandler(&ConsoleCapture::handle)) { _current = this; }
    ~ConsoleCapture()
    {
        // Puts the earlier handler back, so output after the test goes where it went before.
        qInstallMessageHandler(_previous);
        _current = nullptr;
    }
    QStringList messages;
    // Counts exact matches only, which lets tests count repeated lines such as "Storage space
    // exceeded limits".
    qsizetype count(const QString &message) const { return messages.count(message); }
    bool containsPrefix(const QString &prefix) const
    {
        // Used for error lines that end in operating-system text, which varies, so only the fixed
        // start is compared.
        return std::any_of(messages.cbegin(), messages.cend(), [&](const QString &m) { return m.startsWith(prefix); });
    }

private:
    // Message type and context are ignored, so every level is collected the same way.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        _current->messages.append(message);
    }
    static inline ConsoleCapture *_current = nullptr;
    QtMessageHandler _previous;
};

// A missing or unreadable file reads as empty, with no error raised.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Creates any missing parent folders first. resize extends the file without writing data, so sizes
// such as 150 MiB stay cheap where the filesystem supports sparse files. A failed QVERIFY here
// returns from this helper only; the failure is recorded and the caller goes on.
void makeSparseFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// The fixed start of every run. Its 123 ms appear only in failureLine's format, because ordinary
// lines and the header print whole seconds.
const QDateTime startTime(QDate(2024, 3, 5), QTime(9, 7, 2, 123));
constexpr qint64 mib = 1024 * 1024;

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _home;
    // Recomputed in init; opensLogsFolderWithoutShell replaces it before starting a logger.
    QString _logsDir;
    // The clock every logger from startLogger reads. Tests advance it to pass
    // LogStorageBudget::rescanIntervalMs.
    QDateTime _now;
    // PATH as it was at start, restored after each test.
    QByteArray _path;

    std::unique_ptr<Logger> startLogger()
    {
        // The lambda reads _now on every call, so moving _now after construction changes the time
        // the logger sees.
        return std::make_unique<Logger>(_logsDir, [this] { return _now.toMSecsSinceEpoch(); });
    }
    QString runFile() const
    {
        // The run file is Dropnest_<start in ms since epoch>.log. Two loggers started while _now
        // equals startTime therefore get the same name.
        return _logsDir + QStringLiteral("/Dropnest_") + QString::number(startTime.toMSecsSinceEpoch())
               + QStringLiteral(".log");
    }
    // Puts a recording stand-in for the desktop's xdg-open first on PATH; returns the file it records into.
    QString installFakeFileManager()
    {
        const QString fakeDir = _home->path() + QStringLiteral("/fake-file-manager-for-tests");
        const QString record = _home->path() + QStringLiteral("/opened.txt");
        QDir().mkpath(fakeDir);
        QFile script(fakeDir + QStringLiteral("/xdg-open"));
        if (script.open(QIODevice::WriteOnly)) {
            // The script writes the argument count, a '|', then the first argument into the
            // record, replacing any earlier content. "1|<path>" therefore means exactly one
            // argument was passed.
            script.write("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" + record.toUtf8() + "'\n");
            script.close();
            // Without the owner execute bit, a PATH lookup would skip the script.
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        // Placed first so it is found before any system xdg-open. cleanup restores the saved PATH.
        qputenv("PATH", fakeDir.toUtf8() + ':' + _path);
        return record;
    }
    QByteArray header() const
    {
        // The expected header for every run file. writesHeaderThenFormattedLines spells out the
        // same bytes literally, and other tests compare against this.
        return logformat::header(QStringLiteral("Dropnest"), QStringLiteral("1.2.3"),
                                 QSysInfo::kernelType() + ' ' + QSysInfo::prettyProductName(), startTime)
            .toUtf8();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The expected headers name Dropnest 1.2.3, and these are set here before any logger
        // starts.
        QCoreApplication::setApplicationName(QStringLiteral("Dropnest"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        _path = qgetenv("PATH");
    }

    // Runs after every test function, including one that failed partway through.
    void cleanup() { qputenv("PATH", _path); }

    void init()
    {
        // A new folder for each test. The previous one is removed when this pointer is replaced.
        _home = std::make_unique<QTemporaryDir>();
        QVERIFY(_home->isValid());
        // The folder and its parent do not exist yet: start-up creates both.
        _logsDir = _home->path() + QStringLiteral("/Documents/logs");
        // Every test starts at startTime, so runFile() names the file the logger opens.
        _now = startTime;
    }

    void writesHeaderThenFormattedLines()
    {
        ConsoleCapture console;
        auto logger = startLogger();
        // Start-up must create both missing folders and the run file.
        QVERIFY(logger->isReady());
        QCOMPARE(logger->logFile(), runFile());
        QVERIFY(console.messages.contains(QStringLiteral("Logs directory: ") + _logsDir));

        // The embedded newline is kept as is, in the file and on the console.
        logger->log(QStringLiteral("first\nsecond"), LogLevel::warning);
        // writeCount counts completed writes to the file. QTRY polls while the event loop runs the
        // delayed write.
        QTRY_COMPARE(logger->writeCount(), 1);

        const QByteArray expectedHeader = "===========================================\n"
                                          "Application Log: Dropnest\n"
                                          "Version: 1.2.3\n"
                                          "Device: "
                                          + (QSysInfo::kernelType() + ' ' + QSysInfo::prettyProductName()).toUtf8()
                                          + "\n"
                                            "Started: 2024-03-05 09:07:02\n"
                                            "===========================================\n"
                                            "\n";
        // Each line is "date time | level | caller | message". The caller is the calling function
        // reduced to Class::method.
        QCOMPARE(readFile(runFile()),
                 expectedHeader
                     + "2024-03-05 09:07:02 | WARNING | TestLogger::writesHeaderThenFormattedLines | first\nsecond\n");
        QVERIFY(console.messages.contains(QStringLiteral("first\nsecond")));
    }

    void padsLevelNames_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        // Level names are padded to seven characters, the width of "WARNING", so the columns line
        // up.
        QTest::newRow("info") << int(LogLevel::info) << "INFO   ";
        QTest::newRow("warning") << int(LogLevel::warning) << "WARNING";
        QTest::newRow("error") << int(LogLevel::error) << "ERROR  ";
    }
    void padsLevelNames()
    {
        QFETCH(int, level);
        QFETCH(QString, text);
        auto logger = startLogger();
        // A default source_location carries no function name, which yields "unknown".
        logger->log(QStringLiteral("m"), LogLevel(level), std::source_location());
        logger->log(QStringLiteral("default level"), LogLevel::info, std::source_location());
        // Both lines arrive in a single write.
        QTRY_COMPARE(logger->writeCount(), 1);
        QCOMPARE(readFile(runFile()), header() + "2024-03-05 09:07:02 | " + text.toUtf8() + " | unknown | m\n"
                                          + "2024-03-05 09:07:02 | INFO    | unknown | default level\n");
    }

    void namesTheCaller_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QString>("caller");
        // Example: "void MainDropApp::onItemsChanged()" loses the return type "void " and the "()"
        // list, giving "MainDropApp::onItemsChanged". The rows below add qualifiers, templates,
        // "{anonymous}::", lambda suffixes and operators.
        QTest::newRow("member") << QByteArray("void MainDropApp::onItemsChanged()") << "MainDropApp::onItemsChanged";
        QTest::newRow("const member") << QByteArray("bool Foo::isOpen() const") << "Foo::isOpen";
        QTest::newRow("template return type")
            << QByteArray("QCoro::Task<> handleModeChanged(AppMode, bool)") << "handleModeChanged";
        QTest::newRow("return type with spaces")
            << QByteArray("std::map<int, int> Foo::table(std::function<void(int)>)") << "Foo::table";
        QTest::newRow("anonymous namespace")
            << QByteArray("QCoro::Task<> {anonymous}::placeSidebar()") << "placeSidebar";
        QTest::newRow("lambda names its function")
            << QByteArray("MainDropApp::MainDropApp(QWidget*)::<lambda()>") << "MainDropApp::MainDropApp";
        QTest::newRow("template") << QByteArray("T pick(T) [with T = int]") << "pick";
        // The "<" and "()" of operator names stay part of the name and are not mistaken for
        // template or parameter brackets.
        QTest::newRow("operator<") << QByteArray("bool Item::operator<(const Item&) const") << "Item::operator<";
        QTest::newRow("call operator") << QByteArray("void Step::operator()() const") << "Step::operator()";
        QTest::newRow("constructor") << QByteArray("Logger::Logger(QString)") << "Logger::Logger";
        // Empty input, text with no parameter list, and a function-pointer return all give
        // "unknown".
        QTest::newRow("empty") << QByteArray("") << "unknown";
        QTest::newRow("no parameter list") << QByteArray("top level") << "unknown";
        QTest::newRow("function pointer return") << QByteArray("void (* table(int))(int)") << "unknown";
    }
    void namesTheCaller()
    {
        QFETCH(QByteArray, signature);
        QFETCH(QString, caller);
        // constData of an empty QByteArray is "", not null. The null case is covered in
        // unknownCallerWithoutCallSite.
        QCOMPARE(logformat::callerName(signature.constData()), caller);
    }

    void unknownCallerWithoutCallSite()
    {
        QCOMPARE(logformat::callerName(nullptr), QStringLiteral("unknown"));
        auto logger = startLogger();
        logger->log(QStringLiteral("from nowhere"), LogLevel::error, std::source_location());
        QTRY_COMPARE(logger->writeCount(), 1);
        QVERIFY(readFile(runFile()).endsWith("| ERROR   | unknown | from nowhere\n"));
    }

    void sameMillisecondAppendsWithoutSecondHeader()
    {
        {
            // The inner scope destroys the first logger before the second starts. Its pending line
            // is written on destruction, as pendingLinesWrittenWhenDestroyed shows.
            auto first = startLogger();
            first->log(QStringLiteral("run one"));
        }
        auto second = startLogger();
        // The clock has not moved, so the second run opens the same file and appends to it.
        QCOMPARE(second->logFile(), runFile());
        second->log(QStringLiteral("run two"));
        QTRY_COMPARE(second->writeCount(), 1);
        const QByteArray content = readFile(runFile());
        // The header is not written again when the file already exists.
        QCOMPARE(content.count("Application Log: Dropnest"), 1);
        QVERIFY(content.startsWith(header()));
        QVERIFY(content.indexOf("| run one\n") < content.indexOf("| run two\n"));
    }

    void failedStartUpLeavesConsoleOnly_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("logs folder is a file") << "file";
        QTest::newRow("run's file name is a folder") << "folder";
        QTest::newRow("logs folder is read-only") << "read-only";
    }
    void failedStartUpLeavesConsoleOnly()
    {
        QFETCH(QString, obstacle);
        std::optional<testSupport::ObeyFilePermissions> permissions;
        if (obstacle == u"file") {
            // A file sits where the logs folder should go, so the folder cannot be created.
            makeSparseFile(_logsDir, 10);
        } else if (obstacle == u"folder") {
            // A folder carries the run file's name, so the file cannot be opened for writing.
            QVERIFY(QDir().mkpath(runFile()));
        } else {
            QVERIFY(QDir().mkpath(_logsDir));
            // Owner may read and enter the folder but not create files in it. The test requires
            // the permissions object to report active.
            QVERIFY(QFile::setPermissions(_logsDir, QFile::ReadOwner | QFile::ExeOwner));
            permissions.emplace();
            QVERIFY(permissions->active());
        }
        ConsoleCapture console;
        auto logger = startLogger();
        QVERIFY(!logger->isReady());
        QVERIFY(console.containsPrefix(QStringLiteral("Logger error: Failed to initialize logger: ")));

        // When start-up fails, lines still reach the console.
        logger->log(QStringLiteral("still heard"));
        QVERIFY(console.messages.contains(QStringLiteral("still heard")));
        const QString opened = installFakeFileManager();
        // Opening the folder does nothing when the logger is not ready. The record file must not
        // appear, even after three flush delays.
        QCoro::waitFor(logger->openLogsFolder());
        QTest::qWait(3 * Logger::flushDelayMs);
        QCOMPARE(logger->writeCount(), 0);
        QVERIFY(!QFile::exists(opened));
    }

    void threeQuickCallsMakeOneWrite()
    {
        auto logger = startLogger();
        logger->log(QStringLiteral("one"));
        logger->log(QStringLiteral("two"));
        logger->log(QStringLiteral("three"));
        // log() writes nothing at once. Right after start-up the file holds only the header.
        QCOMPARE(logger->writeCount(), 0);
        QCOMPARE(readFile(runFile()), header());

        QTRY_COMPARE(logger->writeCount(), 1);
        // All three lines land in that one write.
        QCOMPARE(readFile(runFile()).count('\n') - header().count('\n'), 3);
        // No further write happens without new lines.
        QTest::qWait(3 * Logger::flushDelayMs);
        QCOMPARE(logger->writeCount(), 1);

        logger->log(QStringLiteral("four"));
        // A later line starts a new delay and a second write.
        QTRY_COMPARE(logger->writeCount(), 2);
        QVERIFY(readFile(runFile()).endsWith("| four\n"));
    }

    void pendingLinesWrittenWhenDestroyed()
    {
        auto logger = startLogger();
        logger->log(QStringLiteral("last words"));
        // Destruction writes pending lines at once. The file is read with no wait.
        logger.reset();
        QVERIFY(readFile(runFile()).endsWith("| last words\n"));
    }

    void rotatesPastFiveMebibytes()
    {
        // An older rotation copy of 123 bytes, which rotation must replace.
        makeSparseFile(runFile() + QStringLiteral(".bak"), 123);
        auto logger = startLogger();
        logger->log(QStringLiteral("x"));
        QTRY_COMPARE(logger->writeCount(), 1);
        // The byte length of one "x" line, prefix included.
        const qint64 lineLength = QFileInfo(runFile()).size() - header().size();

        // Exactly at the limit the file stays.
        QFile file(runFile());
        // Shrinks the file so that one more "x" line brings it to exactly rotationSize. That is
        // not past the limit, so no rotation happens.
        QVERIFY(file.resize(Logger::rotationSize - lineLength));
        logger->log(QStringLiteral("x"));
        QTRY_COMPARE(logger->writeCount(), 2);
        QCOMPARE(QFileInfo(runFile()).size(), Logger::rotationSize);
        QCOMPARE(QFileInfo(runFile() + QStringLiteral(".bak")).size(), 123);

        // One byte more and it moves to ".bak", replacing the older copy.
        logger->log(QStringLiteral("xy"));
        QTRY_COMPARE(logger->writeCount(), 3);
        // The "xy" line is one byte longer than lineLength. It is appended first, giving
        // rotationSize + lineLength + 1 bytes, and then the whole file moves to .bak, leaving an
        // empty run file.
        QCOMPARE(QFileInfo(runFile() + QStringLiteral(".bak")).size(), Logger::rotationSize + lineLength + 1);
        QVERIFY(readFile(runFile() + QStringLiteral(".bak")).endsWith("| xy\n"));
        QCOMPARE(QFileInfo(runFile()).size(), 0);

        logger->log(QStringLiteral("after rotation"));
        QTRY_COMPARE(logger->writeCount(), 4);
        // The fresh file after rotation gets no header.
        QCOMPARE(readFile(runFile()),
                 QByteArray("2024-03-05 09:07:02 | INFO    | TestLogger::rotatesPastFiveMebibytes | after rotation\n"));
    }

    void removesLogsOlderThanSixWholeDays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("kept");
        constexpr qint64 hour = 3600;
        constexpr qint64 day = 24 * hour;
        // File ages are set relative to startTime, the logger's clock. 6 days 23 hours survives
        // and 7 days is removed.
        QTest::newRow("6 days 23 hours") << "Dropnest_1.log" << 6 * day + 23 * hour << true;
        QTest::newRow("7 days") << "Dropnest_2.log" << 7 * day << false;
        QTest::newRow("rotation copy, 8 days") << "Dropnest_3.log.bak" << 8 * day << false;
        // Any top-level name old enough is removed, while the subfolder row shows nested files are
        // left alone. A future time counts as not old.
        QTest::newRow("any name, 30 days") << "notes.txt" << 30 * day << false;
        QTest::newRow("in a subfolder, 30 days") << "old/Dropnest_4.log" << 30 * day << true;
        QTest::newRow("modified in the future") << "Dropnest_5.log" << -3 * day << true;
    }
    void removesLogsOlderThanSixWholeDays()
    {
        QFETCH(QString, name);
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, kept);
        const QString path = _logsDir + '/' + name;
        makeSparseFile(path, 10);
        QFile file(path);
        // The file must be open for setFileTime to work.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(startTime.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        file.close();

        auto logger = startLogger();
        QVERIFY(logger->isReady());
        QCOMPARE(QFile::exists(path), kept);
    }

    void fullFolderDropsLines_data()
    {
        QTest::addColumn<qint64>("topLevel");
        QTest::addColumn<qint64>("inSubfolder");
        QTest::addColumn<bool>("written");
        // The limit counts files in subfolders at any depth, and exactly 100 MiB already counts as
        // full.
        QTest::newRow("100 MiB counting a subfolder") << 60 * mib << 40 * mib << false;
        QTest::newRow("over 100 MiB") << 150 * mib << 0LL << false;
        QTest::newRow("99 MiB") << 60 * mib << 39 * mib << true;
    }
    void fullFolderDropsLines()
    {
        QFETCH(qint64, topLevel);
        QFETCH(qint64, inSubfolder);
        QFETCH(bool, written);
        makeSparseFile(_logsDir + QStringLiteral("/big.bin"), topLevel);
        if (inSubfolder > 0)
            makeSparseFile(_logsDir + QStringLiteral("/nested/deeper/big.bin"), inSubfolder);

        ConsoleCapture console;
        auto logger = startLogger();
        QVERIFY(logger->isReady());
        logger->log(QStringLiteral("a"));
        logger->log(QStringLiteral("b"));
        QTest::qWait(3 * Logger::flushDelayMs);

        // Each dropped line prints the message once, so two lines give two messages, yet the line
        // itself is still echoed.
        QCOMPARE(console.count(QStringLiteral("Storage space exceeded limits")), written ? 0 : 2);
        QVERIFY(console.messages.contains(QStringLiteral("a")));
        QCOMPARE(readFile(runFile()).size() > header().size(), written);
    }

    void ownLinesStopAtTheLimit()
    {
        // Only 3000 bytes are left under the budget before the logger adds its header and lines.
        makeSparseFile(_logsDir + QStringLiteral("/big.bin"), LogStorageBudget::limit - 3000);
        ConsoleCapture console;
        auto logger = startLogger();
        const QString message(1000, 'm');
        for (int i = 0; i < 6; ++i)
            logger->log(message);
        QTRY_COMPARE(logger->writeCount(), 1);

        const qint64 lines = readFile(runFile()).count('\n') - header().count('\n');
        // Each line is over 1000 bytes with its prefix, so between two and five of the six fit.
        // The logger counts its own pending lines without walking the folder again.
        QVERIFY2(lines >= 2 && lines < 6, qPrintable(QString::number(lines)));
        QCOMPARE(console.count(QStringLiteral("Storage space exceeded limits")), 6 - lines);
        // The folder may pass the limit by at most about one line.
        QVERIFY(directorySize(_logsDir, nullptr) < LogStorageBudget::limit + 1100);
    }

    void noFolderWalkPerLine()
    {
        ConsoleCapture console;
        auto logger = startLogger();
        // Logging 200 lines at a fixed clock must not walk the folder again. Walks happen only
        // after the clock passes the rescan interval.
        const int scansAtStart = logger->storageScanCount();
        for (int i = 0; i < 200; ++i)
            logger->log(QStringLiteral("line %1").arg(i));
        QTRY_COMPARE(logger->writeCount(), 1);
        QCOMPARE(logger->storageScanCount(), scansAtStart);
    }

    void folderChangesNoticedByLaterWalks()
    {
        auto logger = startLogger();
        const QString big = _logsDir + QStringLiteral("/other/big.bin");
        // Added after start-up, so this file is unseen until the next walk.
        makeSparseFile(big, LogStorageBudget::limit);

        ConsoleCapture console;
        _now = _now.addMSecs(LogStorageBudget::rescanIntervalMs);
        logger->log(QStringLiteral("dropped"));
        // Checked right away, with no wait: the budget check runs inside log().
        QCOMPARE(console.count(QStringLiteral("Storage space exceeded limits")), 1);

        // Freed space counts from the next walk on.
        QVERIFY(QFile::remove(big));
        _now = _now.addMSecs(LogStorageBudget::rescanIntervalMs);
        logger->log(QStringLiteral("kept"));
        QCOMPARE(console.count(QStringLiteral("Storage space exceeded limits")), 1);
        QTRY_COMPARE(logger->writeCount(), 1);
        const QByteArray content = readFile(runFile());
        QVERIFY(content.endsWith("| kept\n"));
        QVERIFY(!content.contains("dropped"));
    }

    void flushFailureIsReportedAndKeepsLines()
    {
        QVERIFY(QDir().mkpath(_logsDir));
        // Linux's /dev/full accepts opening but fails every write with "No space left on device".
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), runFile()));
        ConsoleCapture console;
        auto logger = startLogger();
        QVERIFY(logger->isReady());
        logger->log(QStringLiteral("nowhere to go"));
        QTRY_VERIFY(console.containsPrefix(QStringLiteral("Logger error: Failed to flush log buffer: ")));
        // A failed write is not counted, and its lines stay pending.
        QCOMPARE(logger->writeCount(), 0);
    }

    void fullDiskDropsLinesPastTheLimitAndKeepsRunning()
    {
        QVERIFY(QDir().mkpath(_logsDir));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), runFile()));
        ConsoleCapture console;
        auto logger = startLogger();
        logger->log(QStringLiteral("first"));
        QTRY_VERIFY(console.containsPrefix(QStringLiteral("Logger error: Failed to flush log buffer: ")));
        // Lines wait for the disk up to the limit; past it each call says so, on the console only.
        const QString line(1000, QLatin1Char('x'));
        // Logs about four lines beyond pendingLimit while every write keeps failing.
        for (qint64 written = 0; written < Logger::pendingLimit + 4000; written += line.size())
            logger->log(line);
        QVERIFY(console.containsPrefix(QStringLiteral("Logger error: Failed to write log: ")));
        logger->log(QStringLiteral("still echoed"));
        // Past the limit, the error follows each call's console echo, so it is the last message.
        QCOMPARE(console.messages.last(), QStringLiteral("Logger error: Failed to write log: No space left on device"));
        QVERIFY(console.messages.contains(QStringLiteral("still echoed")));
    }

    void fileSizeLimitKeepsLinesUntilThereIsRoom()
    {
        auto logger = startLogger();
        QVERIFY(logger->isReady());
        logger->log(QStringLiteral("before the limit"));
        QTRY_COMPARE(logger->writeCount(), 1);
        const qint64 size = QFileInfo(runFile()).size();
        ConsoleCapture console;
        {
            // A cap 100 bytes past the current size, so the 300-character line cannot fit.
            testSupport::FileSizeLimit limit(rlim_t(size + 100));
            QVERIFY(limit.active());
            const QString line(300, QLatin1Char('y'));
            logger->log(line);
            QTRY_VERIFY(console.containsPrefix(QStringLiteral("Logger error: Failed to flush log buffer: ")));
            logger->log(QStringLiteral("still echoed"));
            QVERIFY(console.messages.contains(QStringLiteral("still echoed")));
            // The failed write leaves no partial line beyond the cap.
            QVERIFY(QFileInfo(runFile()).size() <= size + 100);
        }
        // With room again, the lines that waited are written whole and in order.
        logger->log(QStringLiteral("after the limit"));
        QTRY_VERIFY(readFile(runFile()).endsWith("| after the limit\n"));
        const QByteArray content = readFile(runFile());
        // Once the cap is lifted when the scope ends, the waiting lines are written whole and in
        // order.
        QVERIFY(content.contains(QByteArray(QByteArray(300, 'y') + "\n")));
        QVERIFY(content.indexOf("| still echoed\n") > content.indexOf(QByteArray(300, 'y')));
    }

    void logsFolderGoneFailsTheStorageCheck_data()
    {
        QTest::addColumn<bool>("replacedByAFile");
        QTest::newRow("removed") << false;
        QTest::newRow("replaced by a file") << true;
    }
    void logsFolderGoneFailsTheStorageCheck()
    {
        QFETCH(bool, replacedByAFile);
        auto logger = startLogger();
        QVERIFY(logger->isReady());
        // Removes the folder under a running logger. The "replaced by a file" row then puts a file
        // at the same path.
        QVERIFY(QDir(_logsDir).removeRecursively());
        if (replacedByAFile) {
            QFile file(_logsDir);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        ConsoleCapture console;
        _now = _now.addMSecs(LogStorageBudget::rescanIntervalMs);
        logger->log(QStringLiteral("after the folder went"));
        // The failed walk is reported and counted as over the limit, so the line is dropped from
        // the file but still echoed.
        QVERIFY2(console.containsPrefix(QStringLiteral("Logger error: Failed to check storage space: ")),
                 qPrintable(console.messages.join(u'\n')));
        QCOMPARE(console.count(QStringLiteral("Storage space exceeded limits")), 1);
        QVERIFY(console.messages.contains(QStringLiteral("after the folder went")));
    }

    void opensLogsFolderWithoutShell()
    {
        // The folder name holds a quote and "$(...)". The record must show it reached xdg-open as
        // one argument, unchanged, and no "pwned" file may appear under the home path.
        _logsDir = _home->path() + QStringLiteral("/it's $(touch pwned) here/logs");
        const QString record = installFakeFileManager();
        auto logger = startLogger();
        QCoro::waitFor(logger->openLogsFolder());

        // The program may finish after openLogsFolder returns, so the test waits for the record's
        // closing newline.
        QTRY_VERIFY(QFile::exists(record) && readFile(record).endsWith('\n'));
        QCOMPARE(QString::fromUtf8(readFile(record)), QStringLiteral("1|") + _logsDir + '\n');
        QVERIFY(!QFile::exists(_home->path() + QStringLiteral("/it's /pwned")));
    }

    void failureToOpenLogsFolderIsLogged()
    {
        const QString emptyDir = _home->path() + QStringLiteral("/empty-path");
        QVERIFY(QDir().mkpath(emptyDir));
        // PATH holds only an empty folder, so no xdg-open can be found.
        qputenv("PATH", emptyDir.toUtf8());
        auto logger = startLogger();
        QCoro::waitFor(logger->openLogsFolder());
        // The failure goes into the run file as an ERROR line with caller "Logger", already there
        // when openLogsFolder's task is done.
        QVERIFY(readFile(runFile()).contains(" | ERROR   | Logger | Failed to open logs folder: "));
    }

    void failureLineFormat()
    {
        // Failure lines use an ISO timestamp with a 'T' and milliseconds, unlike ordinary lines.
        QCOMPARE(logformat::failureLine(startTime, QStringLiteral("Failed to rotate logs"), QStringLiteral("denied")),
                 QStringLiteral("2024-03-05T09:07:02.123 | ERROR   | Logger | Failed to rotate logs: denied\n"));
    }

    void globalLoggerWritesToDocumentsFolder()
    {
        const QString expected =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs");
        // The global logger uses the real Documents folder and clock, not the temporary home.
        QCOMPARE(logger().logsDirectory(), expected);
        QVERIFY(logger().isReady());
        logger().log(QStringLiteral("through the global"));
        QTRY_VERIFY(readFile(logger().logFile()).endsWith(
            "| TestLogger::globalLoggerWritesToDocumentsFolder | through the global\n"));
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "test_logger.moc"
