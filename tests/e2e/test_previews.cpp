// The real program shows previews of the pictures and videos it pins: made in the background into the desktop's
// thumbnail cache, then drawn on the shelf in place of the type icon, with no icon theme named by the session.
#include "tests/support/app_under_test.h"
#include "tests/support/screen_reader.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QUrl>

namespace {

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 40 && qAbs(a.green() - b.green()) <= 40 && qAbs(a.blue() - b.blue()) <= 40;
}

// Where the thumbnail standard keeps the normal-size thumbnail of `path`.
QString thumbnailOf(const AppUnderTest &app, const QString &path)
{
    const QByteArray uri = "file://" + QUrl::toPercentEncoding(path, "/");
    return app.home() + QStringLiteral("/.cache/thumbnails/normal/") +
           QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
}

} // namespace

class PreviewsEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pinnedPictureAndVideoShowTheirPreviews()
    {
        AppUnderTest app;
        for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID"})
            app.removeEnvironment(QString::fromLatin1(name));
        AccessibilityBus bus;
        QVERIFY2(bus.startFor(app), qPrintable(bus.error()));

        const QString picture = app.home() + QStringLiteral("/picture.png");
        QImage red(300, 200, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(picture, "PNG"));
        const QString video = app.home() + QStringLiteral("/video.mp4");
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"),
                                   {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=0x00ff00:s=320x240:d=4",
                                    "-pix_fmt", "yuv420p", video}),
                 0);
        const QString text = app.home() + QStringLiteral("/notes.txt");
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("some notes\n");
        notes.close();

        QVERIFY2(app.start({picture, video, text}), qPrintable(app.error()));
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(316, 240); },
                                  30000),
                 qPrintable(app.lines().join(u'\n')));

        for (const QString &file : {picture, video}) {
            const QString stored = thumbnailOf(app, file);
            QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(stored); }, 60000), qPrintable(stored));
        }
        QVERIFY(!QFileInfo::exists(thumbnailOf(app, text)));

        // On screen, the middle of each item's picture has the colour of its preview.
        ScreenReader reader(app);
        const QString shot = app.home() + QStringLiteral("/screen.png");
        auto previewShown = [&](const QString &name, const QColor &colour) {
            const QList<AccessibleNode> items = reader.find(QStringLiteral("list item"), name);
            if (items.isEmpty() || app.execOnDisplay(QStringLiteral("import"), {"-window", "root", shot}) != 0)
                return false;
            const QRect cell = items.first().rect;
            // The picture fills the upper part of a grid cell, above the name.
            const QImage screen(shot);
            return near(screen.pixelColor(cell.center().x(), cell.top() + cell.height() * 2 / 5), colour);
        };
        QVERIFY2(QTest::qWaitFor([&] { return previewShown(QStringLiteral("picture.png"), Qt::red); }, 30000),
                 qPrintable(reader.lastError()));
        QVERIFY2(QTest::qWaitFor([&] { return previewShown(QStringLiteral("video.mp4"), QColor(0, 255, 0)); }, 30000),
                 qPrintable(reader.lastError()));
        QVERIFY(!previewShown(QStringLiteral("notes.txt"), Qt::red) &&
                !previewShown(QStringLiteral("notes.txt"), QColor(0, 255, 0)));
    }
};

QTEST_GUILESS_MAIN(PreviewsEndToEndTest)
#include "test_previews.moc"
