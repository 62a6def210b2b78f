#include "library/utils/utils.h"

#include <QSet>
#include <QTest>

namespace {
enum Kind { image = 1, video = 2, audio = 4 };
} // namespace

class TestUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classifiesByExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kinds");

        QTest::newRow("capital JPG") << "/home/u/PHOTO.JPG" << int(image);
        QTest::newRow("mixed-case MoV") << "/home/u/clip.MoV" << int(video);
        QTest::newRow("ogg is video only") << "/home/u/song.ogg" << int(video);
        QTest::newRow("pdf is an image") << "/home/u/scan.pdf" << int(image);
        QTest::newRow("wav") << "/tmp/a.wav" << int(audio);
        QTest::newRow("eac3") << "/tmp/a.eac3" << int(audio);
        QTest::newRow("m2ts") << "/tmp/a.m2ts" << int(video);
        QTest::newRow("last image entry") << "/tmp/a.xv" << int(image);
        QTest::newRow("twice-listed pix") << "/tmp/a.pix" << int(image);
        QTest::newRow("no extension") << "/tmp/README" << 0;
        QTest::newRow("unknown extension") << "/tmp/notes.txt" << 0;
        QTest::newRow("extension only in the middle") << "/tmp/a.mp4.part" << 0;
        QTest::newRow("folder named like a video") << "/tmp/holiday.mp4" << int(video);
        QTest::newRow("address ending like a video") << "https://example.com/v.mp4" << int(video);
        QTest::newRow("no dot before the suffix") << "/tmp/amp4" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void classifiesByExtension()
    {
        QFETCH(QString, path);
        QFETCH(int, kinds);
        QCOMPARE(isImageFile(path), bool(kinds & image));
        QCOMPARE(isVideoFile(path), bool(kinds & video));
        QCOMPARE(isAudioFile(path), bool(kinds & audio));
    }

    void extensionListsAreDisjointAndLowerCase()
    {
        QCOMPARE(imageExtensions().size(), 73);
        QCOMPARE(videoExtensions().size(), 26);
        QCOMPARE(audioExtensions().size(), 6);
        const QList<const QStringList *> lists{&imageExtensions(), &videoExtensions(), &audioExtensions()};
        QSet<QString> seen;
        for (const QStringList *list : lists) {
            const QSet<QString> entries(list->cbegin(), list->cend());
            QVERIFY2(!seen.intersects(entries), "an extension is in two lists");
            seen.unite(entries);
            for (const QString &entry : *list) {
                QVERIFY2(entry.startsWith('.') && entry == entry.toLower(), qPrintable(entry));
            }
        }
    }

    void recognisesUrls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("url");
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("https") << "https://example.com/a?b=c" << true;
        QTest::newRow("capital scheme") << "HTTP://example.com" << false;
        QTest::newRow("ftp") << "ftp://example.com" << false;
        QTest::newRow("leading space") << " https://example.com" << false;
        QTest::newRow("scheme without slashes") << "https:example.com" << false;
        QTest::newRow("file path") << "/home/u/http://x" << false;
    }
    void recognisesUrls()
    {
        QFETCH(QString, text);
        QFETCH(bool, url);
        QCOMPARE(isUrl(text), url);
    }

    void formatsFileSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("999") << qint64(999) << "999 B";
        QTest::newRow("1000") << qint64(1000) << "1.00 KB";
        QTest::newRow("1536 rounds up") << qint64(1536) << "1.54 KB";
        QTest::newRow("999,999") << qint64(999999) << "1000.00 KB";
        QTest::newRow("1,000,000") << qint64(1000000) << "1.00 MB";
        QTest::newRow("999,999,999") << qint64(999999999) << "1000.00 MB";
        QTest::newRow("1,000,000,000") << qint64(1000000000) << "1.00 GB";
        QTest::newRow("terabytes stay in GB") << qint64(2500000000000) << "2500.00 GB";
        QTest::newRow("negative") << qint64(-5) << "-5 B";
        QTest::newRow("large negative") << qint64(-2000000) << "-2000000 B";
    }
    void formatsFileSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes), text);
    }

    void modeCompatibility_data()
    {
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("accepted");
        const QString web = QStringLiteral("https://example.com/watch?v=1");
        const QString capitalVideo = QStringLiteral("/home/u/CLIP.MP4");
        const QString image = QStringLiteral("/home/u/a.png");
        const QString audio = QStringLiteral("/home/u/a.mp3");
        const QString other = QStringLiteral("/home/u/notes.txt");

        QTest::newRow("archive rejects an address") << AppMode::archive << web << false;
        QTest::newRow("archive takes any file") << AppMode::archive << other << true;
        QTest::newRow("downloadVideo takes an address") << AppMode::downloadVideo << web << true;
        QTest::newRow("downloadVideo rejects a file") << AppMode::downloadVideo << capitalVideo << false;
        QTest::newRow("downloadMedia takes an address") << AppMode::downloadMedia << web << true;
        QTest::newRow("downloadMedia rejects a file") << AppMode::downloadMedia << image << false;
        QTest::newRow("pin takes an address") << AppMode::pin << web << true;
        QTest::newRow("pin takes anything") << AppMode::pin << other << true;
        QTest::newRow("panel takes anything") << AppMode::panel << other << true;
        QTest::newRow("minify takes a capital video") << AppMode::minify << capitalVideo << true;
        QTest::newRow("minify takes an image") << AppMode::minify << image << true;
        QTest::newRow("minify rejects audio") << AppMode::minify << audio << false;
        QTest::newRow("extractAudio takes a capital video") << AppMode::extractAudio << capitalVideo << true;
        QTest::newRow("extractAudio takes audio") << AppMode::extractAudio << audio << true;
        QTest::newRow("extractAudio rejects an image") << AppMode::extractAudio << image << false;
        QTest::newRow("convertToIco takes an image") << AppMode::convertToIco << image << true;
        QTest::newRow("convertToIco rejects a video") << AppMode::convertToIco << capitalVideo << false;
    }
    void modeCompatibility()
    {
        QFETCH(AppMode, mode);
        QFETCH(QString, item);
        QFETCH(bool, accepted);
        QCOMPARE(isFileCompatible(mode, item), accepted);
    }

    void filtersKeepInputOrder()
    {
        const QStringList list{"/a/z.mov", "https://x.org/1", "/a/b.png", "/a/c.mp3", "http://y.org/2",
                               "/a/a.png", "/a/d.txt"};
        QCOMPARE(urls(list), QStringList({"https://x.org/1", "http://y.org/2"}));
        QCOMPARE(imagePaths(list), QStringList({"/a/b.png", "/a/a.png"}));
        QCOMPARE(videoPaths(list), QStringList({"/a/z.mov"}));
        QCOMPARE(audioPaths(list), QStringList({"/a/c.mp3"}));
        QVERIFY(containsImage(list));
        QVERIFY(containsVideo(list));

        const ItemSet set{"/a/d.txt", "/a/c.mp3", "https://x.org/1"};
        QCOMPARE(urls(set), QStringList({"https://x.org/1"}));
        QCOMPARE(audioPaths(set), QStringList({"/a/c.mp3"}));
        QVERIFY(!containsImage(set));
        QVERIFY(!containsVideo(set));
        QVERIFY(imagePaths(ItemSet()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
