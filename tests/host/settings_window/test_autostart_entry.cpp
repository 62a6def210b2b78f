// The autostart entry behind "Launch at Login", written into the test's own configuration folder and checked by
// the desktop's own validator.
#include "host/settings_window/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// Returns the text after the first "Exec=" line, or an empty string when there is none.
QString execLine(const QString &contents)
{
    for (const QString &line : contents.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    }
    return {};
}

// Reads an Exec value back as a launcher does: the string escapes, then the quoting, then "%%".
QString programOf(const QString &exec)
{
    // The first pass undoes string escapes: "\s", "\n" and "\t" become a space, newline and tab,
    // and any other escaped character stands for itself, so "\\" gives one backslash.
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            value += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            value += exec[i];
        }
    }
    QString program;
    // The second pass applies only when the whole value is quoted: it strips the quotes and drops
    // a backslash before any character, so "\"/a \\$b\"" gives "/a $b".
    if (value.startsWith(u'"') && value.endsWith(u'"')) {
        const QString inner = value.mid(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == u'\\' && i + 1 < inner.size())
                ++i;
            program += inner[i];
        }
    } else {
        program = value;
    }
    // A doubled percent sign stands for one, so "/opt/100%%/dropnest" reads back as
    // "/opt/100%/dropnest".
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

} // namespace

class TestAutostartEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Removes any entry before each test, so the first exists() check starts out false.
    void init() { QFile::remove(autostartEntry::path()); }

    void entryStartsTheProgramAndIsValid_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/dropnest");
        QTest::newRow("spaces") << QStringLiteral("/opt/My Apps/Dropnest/dropnest");
        QTest::newRow("shell characters") << QStringLiteral("/home/u/a$b`c\"d\\e;f&g/drop nest");
        QTest::newRow("percent") << QStringLiteral("/opt/100%/dropnest");
        QTest::newRow("quote and tilde") << QStringLiteral("/home/o'brien/~apps/dropnest");
    }
    void entryStartsTheProgramAndIsValid()
    {
        QFETCH(QString, program);
        // Writing must stay inside the test's home, away from a real user's autostart folder.
        QVERIFY(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(QDir::homePath()));
        QCOMPARE(autostartEntry::path(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/dropnest.desktop"));
        QVERIFY(!autostartEntry::exists());
        QString error;
        QVERIFY2(autostartEntry::write(program, &error), qPrintable(error));
        QVERIFY(autostartEntry::exists());

        QProcess validate;
        // A nonzero exit from the desktop validator fails the row and shows its output.
        validate.start(QStringLiteral("desktop-file-validate"), {autostartEntry::path()});
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

        QFile file(autostartEntry::path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString contents = QString::fromUtf8(file.readAll());
        QVERIFY(contents.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(contents.contains(QStringLiteral("\nType=Application\n")));
        QVERIFY(contents.contains(QStringLiteral("\nName=Dropnest\n")));
        // The round trip proves that spaces, shell characters, quotes and percent signs in each
        // row survive escaping and reading back.
        QCOMPARE(programOf(execLine(contents)), program);

        QVERIFY(autostartEntry::remove(&error));
        QVERIFY(!autostartEntry::exists());
        // Removing what is already gone is fine.
        QVERIFY(autostartEntry::remove(&error));
    }

    void writingReplacesAnOlderEntry()
    {
        QString error;
        QVERIFY(autostartEntry::write(QStringLiteral("/old/dropnest"), &error));
        QVERIFY(autostartEntry::write(QStringLiteral("/new/dropnest"), &error));
        QFile file(autostartEntry::path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw Exec line is compared because "/new/dropnest" needs no escaping.
        QCOMPARE(execLine(QString::fromUtf8(file.readAll())), QStringLiteral("/new/dropnest"));
    }

    void aPathThatWouldBreakTheEntryIsRefused()
    {
        QString error;
        // A newline in the path would add a second Exec key, so the write must fail, set an error
        // and leave no file behind.
        QVERIFY(!autostartEntry::write(QStringLiteral("/tmp/evil\nExec=/bin/rm"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!autostartEntry::exists());
    }

    void theRunningProgramIsWhatStarts()
    {
        QCOMPARE(autostartEntry::programPath(), QCoreApplication::applicationFilePath());
    }
};

QTEST_MAIN(TestAutostartEntry)
#include "test_autostart_entry.moc"
