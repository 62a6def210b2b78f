// The real program archives and extracts audio: files dropped on the archive or the tools button, the panel's
// action pressed through the accessibility bus, and the new file written beside the first source.
#include "tests/e2e/helpers/pin_by_dragging.h"
#include "tests/support/screen_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

// Runs program to its end, waiting at most 60 seconds. Returns true only for a finish within that
// time with exit code 0. makeSources ignores the result; the test checks the files instead.
bool make(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// The files a test pins, made in the program's home.
struct Sources {
    QString photo;
    QString clip;
};

Sources makeSources(const AppUnderTest &app)
{
    // Both sources live in the program's home, so an output written beside the first source lands
    // there too.
    Sources sources{app.home() + QStringLiteral("/photo.png"), app.home() + QStringLiteral("/clip.mp4")};
    // Saves ImageMagick's built-in logo: image as a PNG.
    make(QStringLiteral("convert"), {QStringLiteral("logo:"), sources.photo});
    // Makes a one-second 160x120 test-pattern video with a 440 Hz tone, so the clip has an audio
    // track. -y overwrites any existing file, and -shortest ends the output with the shorter
    // input.
    make(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=25",
                                    "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-shortest", "-pix_fmt",
                                    "yuv420p", sources.clip});
    return sources;
}

} // namespace

class ArchiveAndToolsEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void droppedFilesAreProcessedFromTheirPanel_data()
    {
        QTest::addColumn<int>("sideButton");
        QTest::addColumn<QSize>("panelSize");
        QTest::addColumn<bool>("bothFiles");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("output");

        // The archive row pins both files and expects photo.zip, named after the first source. The
        // audio row pins only the clip.
        QTest::newRow("archive") << 2 << QSize(316, 432) << true << QStringLiteral("Archive Files")
                                 << QStringLiteral("photo.zip");
        QTest::newRow("extract audio") << 3 << QSize(316, 468) << false << QStringLiteral("Extract Audio")
                                       << QStringLiteral("clip_audio.wav");
    }
    void droppedFilesAreProcessedFromTheirPanel()
    {
        QFETCH(int, sideButton);
        QFETCH(QSize, panelSize);
        QFETCH(bool, bothFiles);
        QFETCH(QString, action);
        QFETCH(QString, output);

        AppUnderTest app;
        AccessibilityBus bus;
        QVERIFY2(bus.startFor(app), qPrintable(bus.error()));
        QVERIFY2(app.start(), qPrintable(app.error()));
        // Dropping on a processing button needs the tool setup to have found the tools.
        QVERIFY2(app.waitForLine(QStringLiteral("Setup completed"), 60000), qPrintable(app.lines().join(u'\n')));

        const Sources sources = makeSources(app);
        QVERIFY(QFile::exists(sources.photo) && QFile::exists(sources.clip));
        const QStringList pinned = bothFiles ? QStringList{sources.photo, sources.clip} : QStringList{sources.clip};

        TestXDisplay x(app.display().toUtf8());
        QString error;
        // The empty callback is followed by sideButton, which picks the button the files are
        // dropped on.
        QVERIFY2(pinByDragging(app, x, pinned, &error, {}, sideButton), qPrintable(error));
        // Each row expects its own panel size once the files are dropped.
        QVERIFY2(app.waitForPanel([&](const WindowInfo &w) { return w.viewable && w.geometry.size() == panelSize; },
                                  10000),
                 qPrintable(app.lines().join(u'\n')));

        ScreenReader reader(app);
        QVERIFY2(reader.waitFor(QStringLiteral("push button"), action), qPrintable(reader.lastError()));
        QVERIFY2(reader.press(QStringLiteral("push button"), action), qPrintable(reader.lastError()));

        // The output is expected in the home folder, which is also the folder of the first source.
        const QString written = app.home() + QLatin1Char('/') + output;
        // Waits up to 120 seconds for a non-empty file, so a file that has been created but is
        // still empty does not count.
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(written) && QFileInfo(written).size() > 0; }, 120000),
                 qPrintable(app.lines().join(u'\n')));
        // The sources are still there and still pinned.
        QVERIFY(QFile::exists(pinned.first()));
        // The program's log must still mention the first source's file name.
        QVERIFY(!app.linesContaining(QFileInfo(pinned.first()).fileName()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ArchiveAndToolsEndToEndTest)
#include "test_archive_and_tools.moc"
