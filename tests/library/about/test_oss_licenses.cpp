/*
 * Checks the licence list from ossLicenses() against what the build and this machine really
 * contain. readelf and ldd name the shared libraries the built binaries load, a PATH search finds
 * the tools the program runs, and dpkg-query maps each file to the package that installed it.
 * Those package names must equal the list's "library" and "tool" entries exactly. The icon entry
 * is checked against the vendored manifest and LICENSE file, and every entry must be filled in,
 * unique, sorted and refer only to listed names.
 */
#include "library/app/about_app/oss_licenses.h"
#include "library/utils/cli/tool_catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

namespace {

// Waits up to a minute and returns only standard output decoded as UTF-8; standard error and the
// exit code are ignored, so a missing or failing program yields whatever it printed, often
// nothing.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The package database may record a file under /usr or without it, so each path is tried three
// ways: canonical, with the /usr prefix removed or added, and as given. For example, canonical
// "/usr/lib/libz.so.1" gives {"/usr/lib/libz.so.1", "/lib/libz.so.1", path}.
QStringList spellings(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return {real, real.startsWith(u"/usr/") ? real.mid(4) : QStringLiteral("/usr") + real, path};
}

// The package that installed each file, asked of the package database at once; files no package owns are absent.
QHash<QString, QString> ownersOf(const QStringList &paths)
{
    // Every spelling of every path goes into one dpkg-query -S call, with duplicates removed
    // first.
    QStringList queries;
    for (const QString &path : paths)
        queries << spellings(path);
    queries.removeDuplicates();
    QHash<QString, QString> bySpelling;
    // Each answer line reads "package: /path". Diversion lines are skipped, and so are lines with
    // a comma before the separator, where several packages share the path. An architecture suffix
    // is cut, so "libfoo:amd64" becomes "libfoo".
    for (const QString &line : run(QStringLiteral("dpkg-query"), QStringList{QStringLiteral("-S")} + queries).split(u'\n')) {
        const qsizetype separator = line.indexOf(QStringLiteral(": "));
        if (separator > 0 && !line.startsWith(u"diversion") && !line.left(separator).contains(u','))
            bySpelling.insert(line.mid(separator + 2).trimmed(), line.left(separator).section(u':', 0, 0));
    }
    QHash<QString, QString> owners;
    // For each path the first spelling, in spellings() order, that the database knows decides the
    // owner; paths with no known spelling stay out of the result.
    for (const QString &path : paths) {
        for (const QString &spelling : spellings(path)) {
            if (bySpelling.contains(spelling)) {
                owners.insert(path, bySpelling.value(spelling));
                break;
            }
        }
    }
    return owners;
}

// The C and C++ runtime come with the system's compiler, not with the program.
const QSet<QString> toolchainRuntime{QStringLiteral("libc6"), QStringLiteral("libstdc++6"), QStringLiteral("libgcc-s1")};

// A set, so two entries of one kind with the same name count once.
QSet<QString> listedNames(const QString &kind)
{
    QSet<QString> names;
    for (const Package &package : ossLicenses()) {
        if (package.kind == kind)
            names.insert(package.name);
    }
    return names;
}

} // namespace

// The licence list against what the build really produced: the libraries the built binaries need, the tools the
// program runs as this machine has them, and the vendored icon set. Nothing missing, nothing extra.
class TestOssLicenses : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only the libraries each binary names directly (NEEDED) are counted, not what those libraries
    // pull in themselves. ldd supplies where each one resolves.
    void librariesAreExactlyThoseTheBinariesNeed()
    {
        const QDir bin(qEnvironmentVariable("DROPNEST_BIN_DIR"));
        QStringList libraries;
        for (const QString &binary : {QStringLiteral("dropnest"), QStringLiteral("libDropnestApp.so"),
                                      QStringLiteral("libDropnestEngine.so")}) {
            const QString path = bin.filePath(binary);
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            // Which libraries the binary names, and where the loader finds each.
            QStringList sonames;
            // Matches readelf lines such as "(NEEDED) Shared library: [libfoo.so.1]" and captures
            // the name inside the brackets.
            static const QRegularExpression neededLine(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
            for (const QString &line : run(QStringLiteral("readelf"), {QStringLiteral("-d"), path}).split(u'\n')) {
                const QRegularExpressionMatch match = neededLine.match(line);
                if (match.hasMatch())
                    sonames << match.captured(1);
            }
            QVERIFY(!sonames.isEmpty());
            QHash<QString, QString> found;
            // Matches "soname => /resolved/path"; lines without "=>" do not match and are left
            // out.
            static const QRegularExpression lddLine(QStringLiteral("^\\s*(\\S+) => (\\S+)"));
            for (const QString &line : run(QStringLiteral("ldd"), {path}).split(u'\n')) {
                const QRegularExpressionMatch match = lddLine.match(line);
                if (match.hasMatch())
                    found.insert(match.captured(1), match.captured(2));
            }
            for (const QString &soname : sonames) {
                const QString library = found.value(soname);
                // An empty value means the soname is missing from ldd's output.
                QVERIFY2(!library.isEmpty(), qPrintable(soname));
                // Both sides are canonicalised, so a library in the binary folder reached through
                // a symlink is still recognised as the program's own.
                if (QFileInfo(library).canonicalPath() != QFileInfo(bin.path()).canonicalFilePath())
                    libraries << library; // not the program's own
            }
        }
        const QHash<QString, QString> owners = ownersOf(libraries);
        QSet<QString> needed;
        for (const QString &library : libraries) {
            // Every outside library must belong to some package; the toolchain runtime is then
            // dropped from the expected set.
            QVERIFY2(owners.contains(library), qPrintable(library));
            if (!toolchainRuntime.contains(owners.value(library)))
                needed.insert(owners.value(library));
        }
        QCOMPARE(listedNames(QStringLiteral("library")), needed);
        // The Qt modules, QCoro and the X11 libraries are among them.
        for (const char *expected : {"libqt6core6", "libqt6widgets6", "libqt6network6", "libqt6svg6",
                                     "libqcoro6core0", "libqcoro6network0", "libx11-6", "libxi6", "libxfixes3"})
            QVERIFY2(needed.contains(QLatin1String(expected)), expected);
    }

    // Each executable is looked up in every PATH folder, in PATH order. Empty PATH entries are
    // skipped rather than taken as the current folder.
    void toolsAreThoseTheProgramRuns()
    {
        QStringList executables{QStringLiteral("zip"), QStringLiteral("tar"), QStringLiteral("openssl"),
                                QStringLiteral("xdg-open")};
        for (const CliTool &tool : toolCatalogue::all())
            executables << tool.executable << tool.fallbackExecutables;
        // onPath keeps one list per executable so the first packaged copy can be chosen; all
        // flattens them for a single owner query.
        QList<QStringList> onPath;
        QStringList all;
        for (const QString &executable : executables) {
            QStringList found;
            for (const QString &folder : qEnvironmentVariable("PATH").split(u':')) {
                const QString path = QDir(folder).filePath(executable);
                if (!folder.isEmpty() && QFileInfo(path).isExecutable())
                    found << path;
            }
            onPath << found;
            all << found;
        }
        const QHash<QString, QString> owners = ownersOf(all);
        QSet<QString> expected;
        // The packaged copy on PATH; a local wrapper in front of it runs the same program.
        for (const QStringList &found : onPath) {
            const auto packaged = std::find_if(found.begin(), found.end(),
                                               [&](const QString &path) { return owners.contains(path); });
            // An executable with no packaged copy here adds nothing, so the list must also leave
            // out tools this machine lacks.
            if (packaged != found.end())
                expected.insert(owners.value(*packaged));
        }
        QVERIFY(expected.contains(QStringLiteral("ffmpeg")));
        QCOMPARE(listedNames(QStringLiteral("tool")), expected);
    }

    // The entry of kind "asset" must carry the manifest's name and version and the LICENSE text
    // exactly, and it must be the only one of that kind.
    void theIconSetIsListedWithItsOwnLicence()
    {
        const QString folder = qEnvironmentVariable("DROPNEST_SOURCE_DIR") + QStringLiteral("/assets/icons/");
        QFile manifest(folder + QStringLiteral("package.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(manifest.readAll()).object();
        QFile licence(folder + QStringLiteral("LICENSE"));
        QVERIFY(licence.open(QIODevice::ReadOnly));
        const QList<Package> &packages = ossLicenses();
        const auto icons = std::find_if(packages.begin(), packages.end(),
                                        [](const Package &package) { return package.kind == u"asset"; });
        QVERIFY(icons != packages.end());
        QCOMPARE(icons->name, json.value(u"name").toString());
        QCOMPARE(icons->version, json.value(u"version").toString());
        QCOMPARE(icons->license, QString::fromUtf8(licence.readAll()));
        QCOMPARE(listedNames(QStringLiteral("asset")).size(), 1);
    }

    // Each entry needs a version, a description, a licence text over 200 characters and at least
    // one file. Names must be unique, since the set's size must equal the list's.
    void everyEntryIsComplete()
    {
        const QList<Package> &packages = ossLicenses();
        QSet<QString> names;
        for (const Package &package : packages) {
            QVERIFY2(!package.version.isEmpty(), qPrintable(package.name));
            QVERIFY2(!package.description.isEmpty(), qPrintable(package.name));
            QVERIFY2(package.license.size() > 200, qPrintable(package.name));
            QVERIFY2(!package.files.isEmpty(), qPrintable(package.name));
            names.insert(package.name);
        }
        QCOMPARE(names.size(), packages.size());
        for (const Package &package : packages) {
            for (const PackageRef &dependency : package.dependencies)
                QVERIFY2(names.contains(dependency.name), qPrintable(dependency.name));
        }
        // The screen lists them by name.
        for (qsizetype i = 1; i < packages.size(); ++i)
            QVERIFY(packages[i - 1].name.compare(packages[i].name, Qt::CaseInsensitive) < 0);
    }
};

QTEST_GUILESS_MAIN(TestOssLicenses)
#include "test_oss_licenses.moc"
