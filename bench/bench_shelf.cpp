// The shelf at scale: 10,000 pinned items. Prints the time to show them, to change the selection, to drop 1,000
// more at once, and the memory they add.
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop/shelf_view.h"
#include "library/elements/file_image.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Runs `step`, then waits until the section has been painted again; milliseconds taken.
double timed(DropSection &section, const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    section.view()->viewport()->repaint();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

void report(const char *what, double value, const char *unit)
{
    std::printf("%-44s %10.2f %s\n", what, value, unit);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FakeHostForTests host;
    resetShelfState(AppMode::pin);

    QStringList paths;
    for (int i = 0; i < 11000; ++i)
        paths.append(QStringLiteral("/home/user/Pictures/holiday/photo_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));

    DropSection section;
    section.resize(244, 223);
    section.show();
    QTest::qWait(100);
    const qint64 before = residentKiB();

    for (const DisplayMode mode : {DisplayMode::grid, DisplayMode::list}) {
        resetShelfState(AppMode::pin);
        section.setDisplayMode(mode);
        QTest::qWait(50);
        const char *name = mode == DisplayMode::grid ? "grid" : "list";
        std::printf("== %s\n", name);
        report("pin 10,000 items and show them", timed(section, [&] { section.onDragPerform(paths.mid(0, 10000)); }),
               "ms");
        QTest::qWait(100); // icons of the rows in view arrive
        report("drop 1,000 more at once", timed(section, [&] { section.onDragPerform(paths.mid(10000)); }), "ms");
        const QString middle = paths[5000];
        report("toggle one item's selection", timed(section, [&] { section.toggleSelection(middle); }), "ms");
        report("unselect all", timed(section, [&] { section.performAction(DropAction::unselectAl); }), "ms");
        report("select all", timed(section, [&] { section.performAction(DropAction::selectAll); }), "ms");
        report("scroll to the end", timed(section, [&] { section.view()->scrollToItem(10999); }), "ms");
        report("items drawn per paint", section.view()->lastPaintedCount(), "items");
        report("file icons requested", FileImageCache::instance().requestsSent(), "requests");
    }
    const qint64 after = residentKiB();
    report("memory added by 11,000 items (resident)", (after - before) / 1024.0, "MiB");
    return 0;
}
