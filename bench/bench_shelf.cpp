// The shelf at scale: 10,000 pinned items. Prints the time to show them, to change the selection, to drop 1,000
// more at once, and the memory they add. The app library runs in this process against a stand-in host; the items
// are empty files in a temporary folder.
#include "bench/figure.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop/shelf_view.h"
#include "library/elements/file_image.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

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

    // Real files, as a drop names them: the shelf looks at what each item's path holds.
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 0; i < 11000; ++i) {
        paths.append(folder.filePath(QStringLiteral("photo_%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
        QFile file(paths.last());
        if (!file.open(QIODevice::WriteOnly)) {
            std::printf("cannot write %s\n", qPrintable(paths.last()));
            return 1;
        }
    }

    DropSection section;
    section.resize(244, 223);
    section.show();
    QTest::qWait(100);
    const double before = residentMiB();

    // The first round meets the costs of a first time in the process (code paged in, the heap growing) and is
    // reported on its own; the figures come from the rounds after it.
    struct Round {
        DisplayMode mode;
        const char *name;
        const char *showFigure;
        const char *selectionFigure;
    };
    const Round rounds[] = {
        {DisplayMode::grid, "grid, first in the process", "shelf_show_10k_first_ms", nullptr},
        {DisplayMode::grid, "grid", "shelf_show_10k_ms", "selection_change_ms"},
        {DisplayMode::list, "list", "shelf_show_10k_list_ms", "selection_change_list_ms"},
    };
    for (const Round &round : rounds) {
        resetShelfState(AppMode::pin);
        section.setDisplayMode(round.mode);
        QTest::qWait(50);
        std::printf("== %s\n", round.name);
        const double show = timed(section, [&] { section.onDragPerform(paths.mid(0, 10000)); });
        report("pin 10,000 items and show them", show, "ms");
        reportFigure(round.showFigure, show, "ms");
        QTest::qWait(100); // icons of the rows in view arrive
        report("drop 1,000 more at once", timed(section, [&] { section.onDragPerform(paths.mid(10000)); }), "ms");
        const QString middle = paths[5000];
        // Off and on again, a few times: each change is one sample.
        for (int i = 0; i < 6; ++i) {
            const double toggle = timed(section, [&] { section.toggleSelection(middle); });
            if (i == 0)
                report("toggle one item's selection", toggle, "ms");
            if (round.selectionFigure)
                reportFigure(round.selectionFigure, toggle, "ms");
        }
        report("unselect all", timed(section, [&] { section.performAction(DropAction::unselectAl); }), "ms");
        report("select all", timed(section, [&] { section.performAction(DropAction::selectAll); }), "ms");
        report("scroll to the end", timed(section, [&] { section.view()->scrollToItem(10999); }), "ms");
        report("items drawn per paint", section.view()->lastPaintedCount(), "items");
        report("file icons requested", FileImageCache::instance().requestsSent(), "requests");
    }
    const double added = residentMiB() - before;
    report("memory added by 11,000 items (resident)", added, "MiB");
    reportFigure("shelf_memory_11k_items", added, "MiB");
    return 0;
}
