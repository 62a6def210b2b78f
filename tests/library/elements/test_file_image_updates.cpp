// A file's icon is asked for again when the host announces a better one ("fileIconChanged"), as it does once it
// has made a preview; the icon held meanwhile stays on screen.
#include "library/elements/file_image.h"
#include "tests/library/shelf/shelf_fixture.h"
#include "tests/support/test_files.h"

#include <QTest>

namespace {

QColor held(const QString &path)
{
    const QPixmap icon = FileImageCache::instance().icon(path, 32);
    return icon.isNull() ? QColor() : icon.toImage().pixelColor(16, 16);
}
} // namespace

class TestFileImageUpdates : public QObject
{
    Q_OBJECT

    FakeHostForTests _host;
    int _answered = 0;
    bool _secondFails = false;

    int iconRequests() const { return int(_host.dropCallsNamed(QStringLiteral("getFileIcon")).size()); }

private Q_SLOTS:
    void init()
    {
        FileImageCache::instance().clear();
        _host.clearCalls();
        _answered = 0;
        // The first answer is the type icon (grey); later ones the preview (red), or a failure.
        _host.dropHandlers.insert(QStringLiteral("getFileIcon"), [this](const engine::Value &) {
            if (_answered++ == 0)
                return engine::MethodResult::success(testFiles::solidPng(Qt::gray));
            if (_secondFails)
                return engine::MethodResult::error(QStringLiteral("ICON_UNAVAILABLE"), QStringLiteral("gone"));
            return engine::MethodResult::success(testFiles::solidPng(Qt::red));
        });
    }

    void announcedIcons_data()
    {
        QTest::addColumn<bool>("whileLoading");
        QTest::addColumn<bool>("secondFails");
        QTest::addColumn<QColor>("finally");
        QTest::newRow("announced after the icon arrived") << false << false << QColor(Qt::red);
        QTest::newRow("announced while the icon is on its way") << true << false << QColor(Qt::red);
        QTest::newRow("the second request fails") << false << true << QColor(Qt::gray);
    }
    void announcedIcons()
    {
        QFETCH(bool, whileLoading);
        QFETCH(bool, secondFails);
        QFETCH(QColor, finally);
        _secondFails = secondFails;
        const QString path = QStringLiteral("/pictures/photo.png");
        FileImageCache &cache = FileImageCache::instance();
        QSignalSpy ready(&cache, &FileImageCache::iconReady);

        QVERIFY(!held(path).isValid()); // starts the first request
        if (!whileLoading)
            QTRY_COMPARE(held(path), QColor(Qt::gray));
        _host.drop.invokeMethod(QStringLiteral("fileIconChanged"), path);
        if (!whileLoading) {
            // The held icon stays until the new one is in.
            QCOMPARE(cache.state(path), FileImageCache::State::ready);
            QCOMPARE(held(path), QColor(Qt::gray));
        }
        QTRY_COMPARE(iconRequests(), 2);
        QTRY_COMPARE(held(path), finally);
        QCOMPARE(cache.state(path), FileImageCache::State::ready);
        QTest::qWait(50);
        QCOMPARE(iconRequests(), 2);
    }

    void aPathNeverShownIsNotAskedFor()
    {
        QTRY_COMPARE(held(QStringLiteral("/pictures/shown.png")), QColor(Qt::gray));
        _host.drop.invokeMethod(QStringLiteral("fileIconChanged"), QStringLiteral("/pictures/elsewhere.png"));
        QTest::qWait(50);
        QCOMPARE(iconRequests(), 1);
    }
};

QTEST_MAIN(TestFileImageUpdates)
#include "test_file_image_updates.moc"
