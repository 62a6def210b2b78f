// `make install` into a staging folder: the program, the libraries it loads, the desktop entry and the icon land
// where a desktop finds them, the entry passes desktop-file-validate, and the installed program runs.
#include "tests/support/app_under_test.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using testFiles::ProgramRun;

namespace {

// Runs a program with its standard output and error merged into one text, so a failing check can
// print everything the program said.
ProgramRun run(const QString &program, const QStringList &arguments)
{
    return testFiles::runProgram(program, arguments, testFiles::Output::merged);
}

// The source tree comes from DROPNEST_SOURCE_DIR, which the test runner must set; the make call
// and the source copy of the desktop entry both depend on it.
QString sourceDir()
{
    return qEnvironmentVariable("DROPNEST_SOURCE_DIR");
}

} // namespace

// Installs once for all test functions: _stage is a temporary folder removed with the test object,
// and _prefix, the usr/local inside it, is what every later check reads.
class InstallTest : public QObject
{
    Q_OBJECT

    QTemporaryDir _stage;
    QString _prefix;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_stage.isValid());
        _prefix = _stage.path() + QStringLiteral("/usr/local");
        // The build folder is the parent of the folder holding the tested program; it goes to make
        // as BUILD_DIR with the '..' cleaned away.
        const QString buildDir = QFileInfo(AppUnderTest::programPath()).dir().absoluteFilePath(QStringLiteral(".."));
        const ProgramRun install = run(QStringLiteral("make"), {QStringLiteral("-C"), sourceDir(), QStringLiteral("install"),
                                                         QStringLiteral("BUILD_DIR=") + QDir::cleanPath(buildDir),
                                                         QStringLiteral("DESTDIR=") + _stage.path()});
        // A failure in initTestCase stops the whole test case, so no later function runs against a
        // stage that was only partly filled.
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    void installedFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "lib/dropnest/dropnest";
        QTest::newRow("app library") << "lib/dropnest/libDropnestApp.so";
        QTest::newRow("engine") << "lib/dropnest/libDropnestEngine.so";
        QTest::newRow("link on the path") << "bin/dropnest";
        QTest::newRow("desktop entry") << "share/applications/dropnest.desktop";
        QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/dropnest.svg";
    }
    void installedFiles()
    {
        QFETCH(QString, path);
        // Paths are relative to the prefix, and isFile follows symbolic links, so bin/dropnest
        // passes only if its link leads to a real file.
        QVERIFY2(QFileInfo(QDir(_prefix).filePath(path)).isFile(), qPrintable(path));
    }

    void desktopEntryIsValid_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("in the source") << sourceDir() + QStringLiteral("/assets/dropnest.desktop");
        QTest::newRow("installed") << _prefix + QStringLiteral("/share/applications/dropnest.desktop");
    }
    void desktopEntryIsValid()
    {
        QFETCH(QString, entry);
        const ProgramRun validate = run(QStringLiteral("desktop-file-validate"), {entry});
        // desktop-file-validate can exit with 0 while still printing hints, so the output must
        // also be empty.
        QVERIFY2(validate.exitCode == 0 && validate.output.isEmpty(), qPrintable(validate.output));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Each expected line is matched with its newline, so a value must end the line:
        // "Exec=dropnest %F" inside a longer Exec line would not count.
        for (const QString &line : {QStringLiteral("Exec=dropnest %F\n"), QStringLiteral("Icon=dropnest\n"),
                                    QStringLiteral("Categories=Utility;\n"), QStringLiteral("Name=Pin with Dropnest\n"),
                                    QStringLiteral("Exec=dropnest --show %F\n")})
            QVERIFY2(text.contains(line), qPrintable(line));
    }

    void theInstalledProgramRuns()
    {
        // Started through the link in bin, it finds the app library beside its real self.
        qputenv("DROPNEST_BIN_DIR", QFile::encodeName(_prefix + QStringLiteral("/bin")));
        // The variable is set on this test process itself and stays set for anything that runs
        // after this function.
        AppUnderTest app;
        QVERIFY2(app.start({QStringLiteral("--show")}), qPrintable(app.error()));
        QVERIFY2(app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 30000),
                 qPrintable(app.lines().join(u'\n')));
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable; }, 20000),
                 qPrintable(app.lines().join(u'\n')));
        const ProgramRun version = run(_prefix + QStringLiteral("/bin/dropnest"), {QStringLiteral("--version")});
        // DROPNEST_VERSION is joined to the literals at compile time; because the output is
        // merged, any warning the program prints would also fail this comparison.
        QCOMPARE(version.output, QStringLiteral("dropnest " DROPNEST_VERSION "\n"));
    }
};

QTEST_GUILESS_MAIN(InstallTest)
#include "test_install.moc"
