// The real program driven from its command line: `dropnest PATH|URL...` pins into the running shelf (or starts
// one that shows them), --show, --hide and --quit reach the running program, --help and --version answer at once.
#include "tests/support/app_under_test.h"
#include "tests/support/screen_reader.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QString listItem = QStringLiteral("list item");

struct Run {
    // Stays -1 when the program did not end in time or did not exit normally.
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs `dropnest` with `arguments` from `workingFolder` to its end.
Run runDropnest(const QProcessEnvironment &environment, const QStringList &arguments, const QString &workingFolder)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(AppUnderTest::programPath(), arguments);
    Run run;
    // After 30 seconds the process is killed and waited for. The run then reports only "dropnest
    // did not end", with exit code -1.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        run.errors = QStringLiteral("dropnest did not end");
        return run;
    }
    // A crash gives -1 instead of whatever exitCode() would report.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString writeFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("some text\n");
    return path;
}

bool isPinPanel(const WindowInfo &w)
{
    return w.viewable && w.geometry.size() == QSize(316, 240);
}

// The shelf's rows by name, with each one's description (a file's path).
QMap<QString, QString> shelfRows(ScreenReader &reader)
{
    // Rows are keyed by name. Address rows are expected with an empty description, since only
    // files have a path.
    QMap<QString, QString> rows;
    for (const AccessibleNode &row : reader.find(listItem))
        rows.insert(row.name, row.description);
    return rows;
}

bool waitForRows(ScreenReader &reader, const QMap<QString, QString> &expected, QMap<QString, QString> *last)
{
    // Polls for up to 20 seconds. last keeps the rows from the final poll for describe.
    return QTest::qWaitFor([&] { return (*last = shelfRows(reader)) == expected; }, 20000);
}

// Builds one "name -> description" line per row, in key order, for failure messages.
QString describe(const QMap<QString, QString> &rows)
{
    QStringList lines;
    for (auto it = rows.begin(); it != rows.end(); ++it)
        lines << it.key() + QStringLiteral(" -> ") + it.value();
    return lines.join(u'\n');
}

} // namespace

class CommandLineEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pinsIntoTheRunningProgram()
    {
        AppUnderTest app;
        AccessibilityBus bus;
        QVERIFY2(bus.startFor(app), qPrintable(bus.error()));
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 30000),
                 qPrintable(app.lines().join(u'\n')));
        // A working folder inside home gives the relative arguments below a base: a.txt means
        // work/a.txt and ../b.png means home/b.png.
        const QString work = app.home() + QStringLiteral("/work");
        QVERIFY(QDir().mkpath(work));
        const QString a = writeFile(work + QStringLiteral("/a.txt"));
        const QString b = writeFile(app.home() + QStringLiteral("/b.png"));

        // The address is only pinned, never fetched: nothing here reaches the internet.
        const Run run = runDropnest(app.environment(), {"a.txt", "../b.png", "https://example.org/x"}, work);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        // Standard error must be entirely empty, not merely free of an error message.
        QCOMPARE(run.errors, QString());
        // The log must count three items, one for each argument, the address included.
        QVERIFY2(app.waitForLine(QStringLiteral("Items changed: 3 items"), 20000), qPrintable(app.lines().join(u'\n')));
        ScreenReader reader(app);
        QMap<QString, QString> rows;
        QVERIFY2(waitForRows(reader, {{"a.txt", a}, {"b.png", b}, {"https://example.org/x", QString()}}, &rows),
                 qPrintable(describe(rows)));
        QVERIFY2(app.waitForPanel(isPinPanel, 20000), qPrintable(app.lines().join(u'\n')));

        // A missing path is named and the exit code says so; the others are still pinned.
        const QString c = writeFile(work + QStringLiteral("/c.txt"));
        // c.txt exists and nothere.txt does not. The expected result is exit code 1, the missing
        // name reported as given, and c.txt added as a fourth row beside the three already pinned.
        const Run partly = runDropnest(app.environment(), {"c.txt", "nothere.txt"}, work);
        QCOMPARE(partly.exitCode, 1);
        QVERIFY2(partly.errors.contains(QStringLiteral("dropnest: no such file: nothere.txt")), qPrintable(partly.errors));
        QVERIFY2(waitForRows(reader, {{"a.txt", a}, {"b.png", b}, {"https://example.org/x", QString()}, {"c.txt", c}},
                             &rows),
                 qPrintable(describe(rows)));

        // Nothing left to pin: nothing is asked of the running program.
        const Run nothing = runDropnest(app.environment(), {"gone.txt"}, work);
        QCOMPARE(nothing.exitCode, 1);
        QVERIFY(nothing.errors.contains(QStringLiteral("dropnest: no such file: gone.txt")));
        QVERIFY(app.isRunning());
    }

    void startsTheProgramWhenNoneRuns()
    {
        AppUnderTest app;
        AccessibilityBus bus;
        QVERIFY2(bus.startFor(app), qPrintable(bus.error()));
        // The program starts in the test's home.
        const QString a = writeFile(app.home() + QStringLiteral("/a.txt"));
        QVERIFY2(app.start({"a.txt", "https://example.org/x"}), qPrintable(app.error()));
        // Two items, the file and the address, must be counted before the panel shows the shelf.
        QVERIFY2(app.waitForLine(QStringLiteral("Items changed: 2 items"), 30000), qPrintable(app.lines().join(u'\n')));
        QVERIFY2(app.waitForPanel(isPinPanel, 20000), qPrintable(app.lines().join(u'\n')));
        ScreenReader reader(app);
        QMap<QString, QString> rows;
        QVERIFY2(waitForRows(reader, {{"a.txt", a}, {"https://example.org/x", QString()}}, &rows),
                 qPrintable(describe(rows)));
    }

    void showHideAndQuitReachTheRunningProgram()
    {
        AppUnderTest app;
        // There is no accessibility bus here; only the visibility of the panel window is checked.
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 30000),
                 qPrintable(app.lines().join(u'\n')));
        // The program starts with its panel hidden.
        QVERIFY(app.waitForPanel([](const WindowInfo &w) { return !w.viewable; }));

        QCOMPARE(runDropnest(app.environment(), {"--show"}, app.home()).exitCode, 0);
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable; }), qPrintable(app.lines().join(u'\n')));
        QCOMPARE(runDropnest(app.environment(), {"--hide"}, app.home()).exitCode, 0);
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return !w.viewable; }), qPrintable(app.lines().join(u'\n')));

        // --quit must end the program within 20 seconds.
        QCOMPARE(runDropnest(app.environment(), {"--quit"}, app.home()).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return !app.isRunning(); }, 20000));

        // With none running, hiding and quitting have nothing to do and start nothing.
        for (const char *option : {"--hide", "--quit"}) {
            // Each option must exit with code 0. The program's start-state log line must not
            // appear on stderr, as it would if a new program had been started.
            const Run run = runDropnest(app.environment(), {QString::fromLatin1(option)}, app.home());
            QCOMPARE(run.exitCode, 0);
            QVERIFY2(!run.errors.contains(QStringLiteral("_MainDropAppState")), qPrintable(run.errors));
        }
    }

    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<QString>("errors");
        // Fragments that the help text must contain. Each is checked with contains, so their order
        // and the text around them are free.
        const QStringList usage{"Usage: ", "[options] [PATH|URL...]", "--show", "--hide", "--quit", "--version",
                                "Files, folders or http(s) addresses to pin."};
        QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString();
        // DROPNEST_VERSION is pasted into the literal at compile time, and the output must include
        // the trailing newline.
        QTest::newRow("--version") << QStringList{"--version"} << 0
                                   << QStringList{QStringLiteral("dropnest " DROPNEST_VERSION "\n")} << QString();
        QTest::newRow("unknown option") << QStringList{"--shake"} << 1 << QStringList()
                                        << "dropnest: Unknown option 'shake'.";
        // Giving two of --show, --hide and --quit together is refused with exit code 1.
        QTest::newRow("two choices") << QStringList{"--show", "--quit"} << 1 << QStringList()
                                     << "dropnest: Choose one of --show, --hide and --quit.";
    }
    void answersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, output);
        QFETCH(QString, errors);
        // Starts from the test's own environment and removes every variable that names a display
        // or a platform plugin, so these answers must come without any GUI connection.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // Runs from the temp folder, with no home and no running program set up.
        const Run run = runDropnest(environment, arguments, QDir::tempPath());
        QCOMPARE(run.exitCode, exitCode);
        for (const QString &text : output)
            QVERIFY2(run.output.contains(text), qPrintable(run.output));
        // An empty expected errors value means standard error must be empty; otherwise it must
        // contain the given message.
        if (errors.isEmpty())
            QCOMPARE(run.errors, QString());
        else
            QVERIFY2(run.errors.contains(errors), qPrintable(run.errors));
    }
};

QTEST_GUILESS_MAIN(CommandLineEndToEndTest)
#include "test_command_line.moc"
