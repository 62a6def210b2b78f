#include "library/app/main_app.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop/shelf_view.h"
#include "library/elements/icons.h"
#include "library/elements/file_image.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

// The shelf on a screen scaled by 2: everything is drawn at the device's resolution, not magnified.
class TestShelfHiDpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsAtTheDevicePixelRatio()
    {
        // Kept to the end of the process: the app library's channels live that long.
        FakeHostForTests &host = *new FakeHostForTests;
        resetShelfState(AppMode::pin);
        auto *layout = new QVBoxLayout(&host.surface);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *app = new MainApp(&host.surface);
        layout->addWidget(app);
        host.surface.resize(316, 240);
        host.surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.surface));
        QCOMPARE(host.surface.devicePixelRatioF(), 2.0);

        QTemporaryDir dir;
        const QStringList pinned = makeFiles(QDir(dir.path()), {"poster.png", "trailer.mov", "readme.txt"});
        DropSection::shared().onDragPerform(pinned);
        QTRY_COMPARE(FileImageCache::instance().state(pinned[2]), FileImageCache::State::ready);
        settle();

        const QPixmap picture = app->grab();
        picture.save(artifactPath(QStringLiteral("shelf_grid_scale2.png")));
        QCOMPARE(picture.devicePixelRatio(), 2.0);
        QCOMPARE(picture.size(), QSize(632, 480));

        // Icons and file images are rasterised at twice their size in points.
        const QPixmap icon = icons::pixmap(QString::fromLatin1(icons::settings), 13, Qt::black, 2.0);
        QCOMPARE(icon.width(), 26);
        const QPixmap fileImage = FileImageCache::instance().icon(pinned[0], int(DroppedItem::gridIconBox * 2));
        QCOMPARE(fileImage.width(), 100);
        // A stroke of the vector icons has soft edges one device pixel wide, not blocks of two.
        const QImage image = icon.toImage();
        int partial = 0;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const int alpha = image.pixelColor(x, y).alpha();
                if (alpha > 20 && alpha < 235)
                    ++partial;
            }
        }
        QVERIFY(partial > 0);
    }
};

int main(int argc, char *argv[])
{
    // Before the application exists: a screen scaled by 2.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestShelfHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_shelf_hidpi.moc"
