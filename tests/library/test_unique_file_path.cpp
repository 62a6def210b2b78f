// Output names that never overwrite: suffixes, counters, extensions and the file-name length limits.

#include "library/utils/cli/unique_file_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

// Each test works inside one QTemporaryDir, which is removed along with the test object. init
// empties the directory between tests, so every name a test creates starts out free.
class TestUniqueFilePath : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _dir;

    // Creates an empty file and returns its path. If the file cannot be created, a warning is
    // printed and the path is still returned.
    QString touch(const QString &name)
    {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qWarning("cannot create %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void init()
    {
        // QDir::System is included because on Unix it also lists broken links, such as those from
        // the link tests. Entries that QDir sees as folders are removed recursively. Anything
        // else, a looping link included, is removed as a single file.
        for (const QString &entry : QDir(_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            QDir(_dir.filePath(entry)).exists() ? void(QDir(_dir.filePath(entry)).removeRecursively())
                                                : void(QFile::remove(_dir.filePath(entry)));
    }

    void names_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("input");
        // Markers meaning the argument is left out; the given lambda in names turns them into
        // std::nullopt.
        QTest::addColumn<QString>("extension"); // "<none>": not given
        QTest::addColumn<QString>("suffix");    // "<none>": not given
        QTest::addColumn<QString>("expected");

        const QString none = QStringLiteral("<none>");
        // A free name is returned as it is. Otherwise the extension is taken with or without a dot
        // and lower-cased, any suffix goes before it, and " (n)" takes the lowest number that is
        // free. For example, with clip.mov, clip (1).mov and clip (2).mov present, the result is
        // clip (3).mov.
        QTest::newRow("absent input is returned as it is, suffix or not")
            << QStringList{} << "photo.png" << "webp" << "_minified" << "photo.png";
        QTest::newRow("video, new format") << QStringList{"clip.mov"} << "clip.mov" << "mp4" << none << "clip.mp4";
        QTest::newRow("video, same format") << QStringList{"clip.mov"} << "clip.mov" << ".mov" << none
                                            << "clip (1).mov";
        QTest::newRow("video, next free number") << QStringList{"clip.mov", "clip (1).mov", "clip (2).mov"}
                                                 << "clip.mov" << "mov" << none << "clip (3).mov";
        QTest::newRow("image with suffix") << QStringList{"photo.png"} << "photo.png" << none << "_minified"
                                           << "photo_minified.png";
        QTest::newRow("image with suffix taken") << QStringList{"photo.png", "photo_minified.png"} << "photo.png"
                                                 << "png" << "_minified" << "photo_minified (1).png";
        QTest::newRow("gif conversion") << QStringList{"clip.mov"} << "clip.mov" << "gif" << "_converted"
                                        << "clip_converted.gif";
        QTest::newRow("ico conversion taken") << QStringList{"photo.png", "photo.ico"} << "photo.png" << "ico" << none
                                              << "photo (1).ico";
        QTest::newRow("audio extraction") << QStringList{"clip.mov"} << "clip.mov" << "mp3" << "_audio"
                                          << "clip_audio.mp3";
        QTest::newRow("tar.gz archive") << QStringList{"a.tar.gz"} << "a.tar.gz" << "tar.gz" << none << "a (1).tar.gz";
        QTest::newRow("extension taken from the path, lower-cased") << QStringList{"SHOT.PNG", "SHOT.png"}
                                                                    << "SHOT.PNG" << none << none << "SHOT (1).png";
        QTest::newRow("format name upper-case") << QStringList{"clip.mp4"} << "clip.mp4" << "WebM" << none
                                                << "clip.webm";
        // Linux file systems tell upper from lower case: clip.mov is another file than clip.MOV.
        QTest::newRow("upper-case input, own format") << QStringList{"clip.MOV"} << "clip.MOV" << ".mov" << none
                                                      << "clip.mov";
        QTest::newRow("no extension anywhere") << QStringList{"README"} << "README" << none << none << "README (1)";
        QTest::newRow("dots in a folder name") << QStringList{"v1.2/notes"} << "v1.2/notes" << none << "_copy"
                                               << "v1.2/notes_copy";
    }
    void names()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, input);
        QFETCH(QString, extension);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        for (const QString &name : existing) {
            // Parent folders are made first, so rows like v1.2/notes can create files in
            // subfolders.
            QDir().mkpath(QFileInfo(_dir.filePath(name)).path());
            touch(name);
        }
        const auto given = [](const QString &v) {
            return v == u"<none>" ? std::nullopt : std::optional<QString>(v);
        };
        QCOMPARE(cliPaths::uniqueFilePath(_dir.filePath(input), given(extension), given(suffix)),
                 _dir.filePath(expected));
    }

    void longNameIsCutTo200BeforeSuffixAndCounter()
    {
        // The 240-character stem is cut to 200 before the suffix. The counter is then added after
        // the suffix, and the cut stem stays the same length.
        const QString stem(240, QLatin1Char('n'));
        const QString input = touch(stem + QStringLiteral(".png"));
        const QString result = cliPaths::uniqueFilePath(input, std::nullopt, QStringLiteral("_minified"));
        QCOMPARE(QFileInfo(result).fileName(), QString(200, QLatin1Char('n')) + QStringLiteral("_minified.png"));
        touch(QFileInfo(result).fileName());
        const QString next = cliPaths::uniqueFilePath(input, std::nullopt, QStringLiteral("_minified"));
        QCOMPARE(QFileInfo(next).fileName(), QString(200, QLatin1Char('n')) + QStringLiteral("_minified (1).png"));
    }

    void wholeNameStaysWithin250BytesOfUtf8()
    {
        // 80 three-byte characters: 240 bytes, a name the file system takes; the output must fit as well.
        const QString stem(80, QChar(0x65E5));
        const QString input = touch(stem + QStringLiteral(".png"));
        const QString result = cliPaths::uniqueFilePath(input, QStringLiteral("webp"), QStringLiteral("_minified"));
        const QString name = QFileInfo(result).fileName();
        QVERIFY(name.endsWith(QStringLiteral("_minified.webp")));
        QVERIFY(name.toUtf8().size() <= 250);
        // 60 characters of three bytes each make 180 bytes. The name must keep at least these
        // while staying within 250 bytes.
        QVERIFY(name.startsWith(QString(60, QChar(0x65E5))));
        QFile output(result);
        // Opening the result for writing shows that the file system accepts the name.
        QVERIFY2(output.open(QIODevice::WriteOnly), qPrintable(output.errorString()));
    }

    void deepFolderDoesNotShortenTheName()
    {
        QString folder = _dir.path();
        // Six folders of 50 letters each push the path past 300 characters. Only the file name's
        // own limits shorten a name, so the result is the usual photo (1).png.
        for (int i = 0; i < 6; ++i)
            folder += QLatin1Char('/') + QString(50, QChar(u'a' + i));
        QVERIFY(QDir().mkpath(folder));
        const QString input = folder + QStringLiteral("/photo.png");
        QVERIFY(QFile(input).open(QIODevice::WriteOnly));
        QCOMPARE(cliPaths::uniqueFilePath(input, QStringLiteral("png"), std::nullopt), folder + QStringLiteral("/photo (1).png"));
    }

    void danglingLinkCountsAsTaken()
    {
        const QString input = touch(QStringLiteral("photo.png"));
        // The link points at a target that does not exist, yet its name still counts as taken and
        // the counter moves on to (1).
        QVERIFY(QFile::link(_dir.filePath(QStringLiteral("nowhere")), _dir.filePath(QStringLiteral("photo_small.png"))));
        QCOMPARE(cliPaths::uniqueFilePath(input, std::nullopt, QStringLiteral("_small")),
                 _dir.filePath(QStringLiteral("photo_small (1).png")));
    }

    void uncheckableCandidateRaises()
    {
        // A folder that is a loop of links: whether a file is inside cannot be known.
        const QString loop = _dir.filePath(QStringLiteral("loop"));
        // A link that points to itself, so anything looked up inside it cannot be resolved.
        QVERIFY(QFile::link(loop, loop));
        try {
            cliPaths::uniqueFilePath(loop + QStringLiteral("/a.png"));
            QFAIL("an unknowable existence must raise");
        } catch (const std::filesystem::filesystem_error &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("Cannot check existence of file")));
            // The error carries the candidate path it could not check, as path1.
            QCOMPARE(QString::fromStdString(error.path1().string()), loop + QStringLiteral("/a.png"));
        }
    }
};

QTEST_MAIN(TestUniqueFilePath)
#include "test_unique_file_path.moc"
