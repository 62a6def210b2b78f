// The real program minifies real files: an image and a video dropped on the minify button, "Compress" pressed
// through the accessibility bus, and the outputs written beside their sources and pinned in their place.
#include "tests/e2e/helpers/pin_by_dragging.h"
#include "tests/support/screen_reader.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// Makes one test file with an outside tool and returns false if the tool fails to start, takes
// longer than a minute, or exits with a nonzero code.
bool make(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// The minify panel is told apart from the other panels only by being mapped at 316 × 468.
bool isMinifyPanel(const WindowInfo &w)
{
    return w.viewable && w.geometry.size() == QSize(316, 468);
}

} // namespace

class MinifyEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void droppedMediaAreMinifiedBesideTheirSourcesAndPinned()
    {
        AppUnderTest app;
        AccessibilityBus bus;
        // The accessibility bus is started for the app before the app itself starts, so the screen
        // reader can reach it later.
        QVERIFY2(bus.startFor(app), qPrintable(bus.error()));
        QVERIFY2(app.start(), qPrintable(app.error()));
        // Dropping on the minify button needs the tool setup to have found the tools.
        QVERIFY2(app.waitForLine(QStringLiteral("Setup completed"), 60000), qPrintable(app.lines().join(u'\n')));

        const QString photo = app.home() + QStringLiteral("/photo.png");
        const QString clip = app.home() + QStringLiteral("/clip.mp4");
        // ImageMagick's built-in logo: image is the source, so no input file is needed.
        QVERIFY(make(QStringLiteral("convert"), {QStringLiteral("logo:"), photo}));
        // Makes one second of test pattern at 160x120 and 25 frames per second; -y overwrites a
        // file that is already there.
        QVERIFY(make(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                "testsrc=duration=1:size=160x120:rate=25", "-pix_fmt", "yuv420p",
                                                clip}));

        TestXDisplay x(app.display().toUtf8());
        QString error;
        QVERIFY2(pinByDragging(app, x, {photo, clip}, &error, {}, 1), qPrintable(error));
        QVERIFY2(app.waitForPanel(isMinifyPanel, 10000), qPrintable(app.lines().join(u'\n')));

        ScreenReader reader(app);
        const auto compress = reader.waitFor(QStringLiteral("push button"), QStringLiteral("Compress"));
        QVERIFY2(compress, qPrintable(reader.lastError()));
        QVERIFY(reader.press(QStringLiteral("push button"), QStringLiteral("Compress")));

        QVERIFY2(app.waitForLine(QStringLiteral("Minification process completed successfully"), 120000),
                 qPrintable(app.lines().join(u'\n')));
        const QString photoOut = app.home() + QStringLiteral("/photo_minified.png");
        // The two kinds of output are named differently: the image gets a _minified suffix, while
        // the video gets a numbered copy name beside its source.
        const QString clipOut = app.home() + QStringLiteral("/clip (1).mp4");
        QVERIFY(QFile::exists(photoOut));
        QVERIFY(QFile::exists(clipOut));
        // Exactly one update per dropped file.
        QCOMPARE(app.linesContaining(QStringLiteral("Updated items set with minified path")).size(), 2);
        // The shelf lists the outputs, not the sources.
        QStringList rows;
        // The shelf changes in its own time, so the list is read again on each poll; rows keeps
        // the last reading for the checks that follow.
        QVERIFY(QTest::qWaitFor(
            [&] {
                rows.clear();
                for (const AccessibleNode &row : reader.find(QStringLiteral("list item")))
                    rows << row.name;
                return rows.contains(QStringLiteral("photo_minified.png")) && rows.contains(QStringLiteral("clip (1).mp4"));
            },
            10000));
        // With the sources gone from the list, the outputs replaced them on the shelf rather than
        // being added beside them.
        QVERIFY(!rows.contains(QStringLiteral("photo.png")));
        QVERIFY(!rows.contains(QStringLiteral("clip.mp4")));
    }
};

QTEST_GUILESS_MAIN(MinifyEndToEndTest)
#include "test_minify.moc"
