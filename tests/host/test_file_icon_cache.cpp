// File icons come from the icon theme once per path.
#include "host/file_icons.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestFileIconCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachPathIsLookedUpOnce()
    {
        QStringList asked;
        FileIconCache cache([&asked](const QString &path) {
            asked << path;
            return FileIconCache::themeIconForFile(path);
        });
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("a.txt"));
        const QString image = dir.filePath(QStringLiteral("b.png"));

        const QByteArray first = cache.png(text);
        QVERIFY(!QImage::fromData(first, "PNG").isNull());
        QCOMPARE(cache.png(text), first);
        QVERIFY(!cache.icon(image).isNull());
        QVERIFY(!cache.icon(text).isNull());
        QCOMPARE(asked, (QStringList{text, image}));
    }

    void pngIsAtMostTheAskedSize()
    {
        FileIconCache cache;
        const QImage image = QImage::fromData(cache.png(QStringLiteral("/"), 64), "PNG");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() <= 64 && image.height() <= 64);
    }

    void anIconThatCannotBeDrawnGivesNoBytes()
    {
        FileIconCache cache([](const QString &) { return QIcon(); });
        QVERIFY(cache.png(QStringLiteral("/nowhere")).isEmpty());
    }
};

QTEST_MAIN(TestFileIconCache)
#include "test_file_icon_cache.moc"
