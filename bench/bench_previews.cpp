// Previews of large pictures and a long HD video: how long the panel's thread spends asking for each (it must
// never wait for the making), the longest pause of its event loop while they are made, how long the making takes
// in the background, and how long a preview takes to read back from the thumbnail cache.
#include "bench/figure.h"
#include "host/previews/file_previews.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void report(const char *what, double value, const char *unit)
{
    std::printf("%-52s %10.2f %s\n", what, value, unit);
}

QString ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;

    QImage gradient(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(gradient.scanLine(y));
        for (int x = 0; x < gradient.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    const QStringList files{dir.filePath(QStringLiteral("photo.jpg")), dir.filePath(QStringLiteral("scan.png")),
                            dir.filePath(QStringLiteral("film.mp4"))};
    gradient.save(files[0], "JPEG", 90);
    gradient.save(files[1], "PNG");
    QProcess::execute(ffmpeg(), {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=s=1920x1080:d=20",
                                 "-pix_fmt", "yuv420p", files[2]});

    FilePreviews previews(ffmpeg);
    QSignalSpy ready(&previews, &FilePreviews::previewReady);

    // The event loop's longest pause while the previews are made.
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = qMax(longestPause, sinceTick.elapsed());
        sinceTick.restart();
    });

    QElapsedTimer making;
    making.start();
    // The longest single call, in ms, of asking each file's preview.
    const auto longestAsk = [&files](FilePreviews &service) {
        double longest = 0;
        for (const QString &file : files) {
            QElapsedTimer call;
            call.start();
            service.preview(file);
            longest = qMax(longest, call.nsecsElapsed() / 1e6);
        }
        return longest;
    };
    const double asking = longestAsk(previews);
    sinceTick.start();
    ticker.start();
    while (ready.size() < files.size() && making.elapsed() < 120000)
        QTest::qWait(5);
    ticker.stop();
    report("longest ask for a preview not made yet", asking, "ms");
    report("longest pause of the event loop while making", double(longestPause), "ms");
    reportFigure("preview_ask_ms", asking, "ms");
    reportFigure("preview_event_loop_pause_ms", double(longestPause), "ms");
    report("all three made in the background", double(making.elapsed()), "ms");

    FilePreviews later(ffmpeg);
    const double reading = longestAsk(later);
    report("longest read of a preview from the cache", reading, "ms");
    reportFigure("preview_cache_read_ms", reading, "ms");
    return ready.size() == files.size() ? 0 : 1;
}
