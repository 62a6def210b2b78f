// Previews of pictures and videos: made in the background with Qt's image reader and a real ffmpeg, kept in the
// desktop's shared thumbnail cache in its standard layout, and shown on the shelf in place of the type icon.
#include "host/drag_source/drag_source.h"
#include "host/previews/file_previews.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop/dropped_item.h"
#include "library/app/main_drop/shelf_view.h"
#include "library/elements/file_image.h"
#include "library/state.h"
#include "tests/host/host_test_support.h"
#include "tests/support/task_wait.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

namespace {

QString ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString cacheFolder()
{
    return qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails");
}

// The file's URI as the thumbnail standard spells it, written out here from the folder and the expected tail.
QString expectedUri(const QTemporaryDir &dir, const QString &encodedName)
{
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(dir.path(), "/")) +
           QLatin1Char('/') + encodedName;
}

QString md5Name(const QString &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri.toLatin1(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

int modeBits(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QColor centreOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool writePicture(const QString &path, const QColor &colour, const char *format)
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format);
}

// A clip of one colour made by ffmpeg itself.
bool writeVideo(const QString &path, const QColor &colour, const QString &seconds)
{
    const QString source = QStringLiteral("color=c=0x%1:s=320x240:d=%2")
                               .arg(colour.name().mid(1), seconds);
    return QProcess::execute(ffmpeg(), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                        QStringLiteral("-i"), source, QStringLiteral("-pix_fmt"),
                                        QStringLiteral("yuv420p"), path}) == 0;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Makes the sample `kind` at `path`.
bool writeSample(const QString &kind, const QString &path, const QColor &colour)
{
    if (kind == u"png")
        return writePicture(path, colour, "PNG");
    if (kind == u"jpeg")
        return writePicture(path, colour, "JPEG");
    if (kind == u"video")
        return writeVideo(path, colour, QStringLiteral("4"));
    if (kind == u"short video")
        return writeVideo(path, colour, QStringLiteral("0.4"));
    return false;
}

bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class TestFilePreviews : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainPanelWindow> _window;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!ffmpeg().isEmpty(), "ffmpeg is needed for video previews");
        _window = std::make_unique<MainPanelWindow>(QString(), MainPanelWindow::AppLibrary::skip);
        QVERIFY(hostTest::startScreensOn(*_window));
    }
    void cleanupTestCase() { _window.reset(); }

    void previewIsMadeInTheBackgroundAndKeptInTheSharedCache_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encodedName");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("png") << "png" << "photo.png" << "photo.png" << "image/png" << QColor(255, 0, 0);
        QTest::newRow("jpeg named with spaces, accents and marks")
            << "jpeg" << "été à la plage #1 [b] (2);x.jpg"
            << "%C3%A9t%C3%A9%20%C3%A0%20la%20plage%20%231%20%5Bb%5D%20(2)%3Bx.jpg"
            << "image/jpeg" << QColor(0, 0, 255);
        QTest::newRow("video") << "video" << "clip.mp4" << "clip.mp4" << "video/mp4" << QColor(0, 255, 0);
        QTest::newRow("clip shorter than the seek") << "short video" << "blink.mp4" << "blink.mp4" << "video/mp4"
                                                   << QColor(255, 255, 0);
    }
    void previewIsMadeInTheBackgroundAndKeptInTheSharedCache()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, encodedName);
        QFETCH(QString, mime);
        QFETCH(QColor, colour);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeSample(kind, path, colour));

        FilePreviews previews(ffmpeg);
        QSignalSpy ready(&previews, &FilePreviews::previewReady);
        QVERIFY(previews.preview(path).isEmpty());
        QVERIFY(previews.isPending(path));
        QVERIFY(ready.wait(60000));
        QCOMPARE(ready.first().first().toString(), path);
        const QByteArray png = previews.preview(path);
        const QImage shown = QImage::fromData(png, "PNG");
        QVERIFY(!shown.isNull());
        QVERIFY2(near(centreOf(shown), colour), qPrintable(centreOf(shown).name()));
        QCOMPARE(qMax(shown.width(), shown.height()), 128);

        // Named by the MD5 of the URI, with the standard's keys, readable by the owner only.
        const QString uri = expectedUri(dir, encodedName);
        const QString stored = cacheFolder() + QStringLiteral("/normal/") + md5Name(uri);
        QImage thumbnail;
        QVERIFY2(thumbnail.load(stored, "PNG"), qPrintable(stored));
        QCOMPARE(thumbnail.text(QStringLiteral("Thumb::URI")), uri);
        QCOMPARE(thumbnail.text(QStringLiteral("Thumb::MTime")),
                 QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        QCOMPARE(thumbnail.text(QStringLiteral("Thumb::Size")), QString::number(QFileInfo(path).size()));
        QCOMPARE(thumbnail.text(QStringLiteral("Thumb::Mime")), mime);
        QCOMPARE(modeBits(stored), 0600);
        QCOMPARE(modeBits(cacheFolder()), 0700);
        QCOMPARE(modeBits(cacheFolder() + QStringLiteral("/normal")), 0700);
        QCOMPARE(QDir(cacheFolder() + QStringLiteral("/normal")).entryList(QDir::Hidden | QDir::Files).filter(u".dropnest-"),
                 QStringList());

        // A later run reads it from the cache at once, without ffmpeg.
        FilePreviews later([] { return QString(); });
        QCOMPARE(later.preview(path), png);
        QVERIFY(!later.isPending(path));
    }

    void aThumbnailAnotherProgramMadeIsUsed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.png"));
        QVERIFY(writePicture(path, Qt::red, "PNG"));
        const QString uri = expectedUri(dir, QStringLiteral("shared.png"));
        QImage theirs(256, 171, QImage::Format_RGB32);
        theirs.fill(QColor(128, 0, 128));
        theirs.setText(QStringLiteral("Thumb::URI"), uri);
        theirs.setText(QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        QVERIFY(QDir().mkpath(cacheFolder() + QStringLiteral("/large")));
        QVERIFY(theirs.save(cacheFolder() + QStringLiteral("/large/") + md5Name(uri), "PNG"));

        FilePreviews previews(ffmpeg);
        const QImage shown = QImage::fromData(previews.preview(path), "PNG");
        QVERIFY(near(centreOf(shown), QColor(128, 0, 128), 2));
        QVERIFY(!previews.isPending(path));
    }

    void anOutdatedThumbnailIsMadeAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("changing.png"));
        QVERIFY(writePicture(path, Qt::red, "PNG"));
        FilePreviews previews(ffmpeg);
        QSignalSpy ready(&previews, &FilePreviews::previewReady);
        previews.preview(path);
        QVERIFY(ready.wait(60000));

        QVERIFY(writePicture(path, Qt::blue, "PNG"));
        const QDateTime later = QFileInfo(path).lastModified().addSecs(120);
        QVERIFY(setModified(path, later));
        QVERIFY(previews.preview(path).isEmpty());
        QVERIFY(previews.isPending(path));
        QVERIFY(ready.wait(60000));
        QVERIFY(near(centreOf(QImage::fromData(previews.preview(path), "PNG")), Qt::blue));
        QImage thumbnail;
        QVERIFY(thumbnail.load(cacheFolder() + QStringLiteral("/normal/") +
                                   md5Name(expectedUri(dir, QStringLiteral("changing.png"))),
                               "PNG"));
        QCOMPARE(thumbnail.text(QStringLiteral("Thumb::MTime")), QString::number(later.toSecsSinceEpoch()));
        QVERIFY(near(centreOf(thumbnail), Qt::blue));
    }

    void aFileThatCannotBePreviewedKeepsItsTypeIconAndIsNotTriedAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("corrupt png") << "broken.png" << QByteArray("\x89PNG\r\n\x1a\n not really a picture");
        QTest::newRow("corrupt video") << "broken.mp4" << QByteArray(4096, '\x07');
    }
    void aFileThatCannotBePreviewedKeepsItsTypeIconAndIsNotTriedAgain()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeBytes(path, content));

        FilePreviews previews(ffmpeg);
        QSignalSpy failed(&previews, &FilePreviews::previewFailed);
        QVERIFY(previews.preview(path).isEmpty());
        QVERIFY(failed.wait(60000));
        QVERIFY(previews.preview(path).isEmpty());
        QVERIFY(!previews.isPending(path));

        const QString uri = expectedUri(dir, name);
        const QString mark = cacheFolder() + QStringLiteral("/fail/dropnest-") + QStringLiteral(DROPNEST_VERSION) +
                             QLatin1Char('/') + md5Name(uri);
        QImage noted;
        QVERIFY2(noted.load(mark, "PNG"), qPrintable(mark));
        QCOMPARE(noted.text(QStringLiteral("Thumb::URI")), uri);
        QCOMPARE(noted.text(QStringLiteral("Thumb::MTime")),
                 QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        QVERIFY(!QFileInfo::exists(cacheFolder() + QStringLiteral("/normal/") + md5Name(uri)));

        // Another run does not try it again.
        FilePreviews later(ffmpeg);
        QVERIFY(later.preview(path).isEmpty());
        QVERIFY(!later.isPending(path));

        // The host answers with the type icon.
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("getFileIcon"), path);
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->toByteArray(), _window->iconCache().png(path));
    }

    void pinnedPicturesAndVideosShowTheirPreviewsAndOtherFilesTheirTypeIcon()
    {
        // No desktop session names a theme here (see main): the icons come from the installed one.
        QCOMPARE(QIcon::themeName(), QStringLiteral("Adwaita"));
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("picture.png"));
        const QString video = dir.filePath(QStringLiteral("video.mp4"));
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(writePicture(picture, Qt::red, "PNG"));
        QVERIFY(writeVideo(video, QColor(0, 255, 0), QStringLiteral("4")));
        QVERIFY(writeBytes(text, "some notes\n"));
        hostTest::DropEventRecorder events(*_window);

        FileImageCache::instance().clear();
        appMode() = AppMode::panel;
        _window->setPanelVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        items() = ItemSet::fromList({picture, video, text});
        selectedItems() = ItemSet{text};
        testSupport::finish(handleModeChanged(AppMode::pin));
        DropSection &section = DropSection::shared();
        section.setDisplayMode(DisplayMode::grid);
        ShelfView *view = section.view();

        auto shownAt = [view](const QString &item, DisplayMode mode) {
            const QImage shot = view->viewport()->grab().toImage();
            const QRectF cell = view->itemRect(int(view->items().indexOf(item)));
            const QPointF centre = mode == DisplayMode::grid
                                       ? DroppedItem::gridIconRect(cell).center()
                                       : QPointF(cell.left() + 8 + DroppedItem::listIcon / 2, cell.center().y());
            return shot.pixelColor((centre * shot.devicePixelRatio()).toPoint());
        };
        // The shelf first shows the type icons, then each preview as it is made.
        QTRY_VERIFY_WITH_TIMEOUT(near(shownAt(picture, DisplayMode::grid), Qt::red), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(near(shownAt(video, DisplayMode::grid), QColor(0, 255, 0)), 60000);
        QStringList announced;
        for (const engine::MethodCall &call : events.events) {
            if (call.method == u"fileIconChanged")
                announced << call.arguments.toString();
        }
        QCOMPARE(announced.count(picture), 1);
        QCOMPARE(announced.count(video), 1);
        QVERIFY(!announced.contains(text));
        // The text file shows the theme's icon for its type.
        QTRY_COMPARE(FileImageCache::instance().state(text), FileImageCache::State::ready);
        const QImage typeIcon = QImage::fromData(_window->iconCache().png(text), "PNG");
        const QPixmap held = FileImageCache::instance().icon(text, typeIcon.width());
        QCOMPARE(held.toImage().convertToFormat(QImage::Format_ARGB32), typeIcon.convertToFormat(QImage::Format_ARGB32));

        // Dragged out, they show the same pictures.
        const QImage dragged = DragSource::dragImage(_window->iconCache(), {picture}).toImage();
        QVERIFY2(near(centreOf(dragged), Qt::red), qPrintable(centreOf(dragged).name()));

        // In list mode the rows that are not selected show their icons too.
        section.setDisplayMode(DisplayMode::list);
        QTRY_VERIFY(near(shownAt(picture, DisplayMode::list), Qt::red, 60));
        QTRY_VERIFY(near(shownAt(video, DisplayMode::list), QColor(0, 255, 0), 60));
        section.setDisplayMode(DisplayMode::grid);
        items() = ItemSet{QStringLiteral("/keep")};
    }
};

int main(int argc, char **argv)
{
    // No desktop session that could name an icon theme, and a thumbnail cache of this run's own.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(name);
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QApplication app(argc, argv);
    TestFilePreviews test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_previews.moc"
