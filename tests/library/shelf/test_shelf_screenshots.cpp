/*
 * Drives the one app window on a fake host through its modes, saves each state as a picture, then
 * checks the widgets' geometry and colour state and samples pixels of the saved image.
 * initTestCase creates the host and a single MainApp for the whole run. init restores the light
 * look, an empty shelf, the pointer position and the grid mode before every test, so no picture
 * depends on the order tests run in. Items are pinned by writing the shared items() set directly
 * or by a drop through onDragPerform. Before saving, tests wait until FileImageCache reports an
 * item's image ready, so thumbnails are in the picture.
 */
#include "library/app/main_app.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop/drop_section_header.h"
#include "library/app/main_drop/main_sidebar.h"
#include "library/app/main_drop/shelf_view.h"
#include "library/app/main_drop_app.h"
#include "library/elements/appearance.h"
#include "library/elements/file_image.h"
#include "library/elements/glass_button.h"
#include "library/elements/side_button.h"
#include "tests/library/picture_support.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QVBoxLayout>

// Pictures of the shelf as people see it, saved under <build>/artifacts, each with the facts it must show.
class TestShelfScreenshots : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase; its surface holds the app and is the frame that inWindow and
    // the pixel samples are measured in.
    FakeHostForTests *_host = nullptr;
    // The single app shown on the host surface for every test; findChild looks up its sidebar.
    MainApp *_app = nullptr;
    // Holds every file that pin creates; as a member it lives as long as the test object, so files
    // from earlier tests stay until the run ends.
    QTemporaryDir _dir;
    // Captured before any test changes the look, so setDark(false) can bring back this exact light
    // palette.
    QPalette _lightPalette;

    // Creates the named files in the temporary folder and replaces the shelf's whole item set with
    // them in the given order. Returns the full paths so a test can address single items by index.
    QStringList pin(const QStringList &names)
    {
        const QStringList paths = makeFiles(QDir(_dir.path()), names);
        items() = ItemSet::fromList(paths);
        return paths;
    }

    // Saves the widget's picture under the given name and returns it for pixel checks.
    QImage save(QWidget *widget, const QString &name) { return pictures::save(widget, name); }

    // Switches between dark and the light palette captured at start.
    void setDark(bool dark) { pictures::setAppearance(_lightPalette, dark); }

    // Maps the widget's top-left corner into host surface coordinates and keeps its size, so the
    // rectangle can be compared with fixed numbers and used for sampling a picture of the whole
    // app. Example: the empty section gives QRect(8, 9, 244, 223).
    QRect inWindow(QWidget *widget) { return QRect(widget->mapTo(&_host->surface, QPoint(0, 0)), widget->size()); }

    // Takes a point in logical coordinates, so callers need not handle the picture's device pixel
    // ratio.
    QColor pixel(const QImage &image, QPointF point) { return pictures::pixel(image, point); }

private Q_SLOTS:
    // The shelf is reset before the app is shown, so the app starts from an empty shelf.
    void initTestCase()
    {
        _host = new FakeHostForTests;
        _lightPalette = pictures::lightPalette();
        resetShelfState();
        _app = pictures::showMainApp(_host->surface);
        // A null app stops the whole run here, since every test uses _app.
        QVERIFY(_app);
    }

    // Runs before each test and each data row.
    void init()
    {
        setDark(false);
        resetShelfState();
        // An emptied shelf returns the panel to its sidebar and hides it; let that finish before the next picture.
        settle(500);
        // Moves the pointer off every screen so no hover highlight shows in a picture.
        QCursor::setPos(-200, -200);
        // listModeWithOneSelected switches to list; grid is put back for whichever test comes
        // next.
        DropSection::shared().setDisplayMode(DisplayMode::grid);
    }

    // Each row runs the test once, in light and in dark.
    void emptyShelfInPinMode_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The empty shelf in pin mode: its layout, its colours, the label drawn in its body and the
    // sidebar beside it.
    void emptyShelfInPinMode()
    {
        QFETCH(bool, dark);
        setDark(dark);
        showMode(*_host, AppMode::pin);
        const QImage picture = save(_app, dark ? "shelf_empty_pin_dark.png" : "shelf_empty_pin.png");

        DropSection &section = DropSection::shared();
        // The picture is in device pixels; dividing by its ratio gives logical points, so 316×240
        // holds at any screen scale.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(316, 240));
        QCOMPARE(inWindow(&section), QRect(8, 9, 244, 223));
        QCOMPARE(section.header()->height(), 28);
        QCOMPARE(section.header()->countText(), QStringLiteral("0 Files "));
        QCOMPARE(section.body(), DropSection::Body::empty);
        QVERIFY(section.emptyText()->isVisible());
        // The empty shelf's rounded bottom uses a 24-point radius.
        QCOMPARE(section.bottomRadius(), 24.0);
        // The empty section is filled with the separator colour at 10 % and has no visible border.
        QCOMPARE(section.targetFillColor(), separatorColor(0.1));
        QCOMPARE(section.targetBorderColor().alpha(), 0);
        // "Drop files here" is drawn in the middle of the body: there is text colour there, not only fill.
        const QRect body = inWindow(section.emptyText());
        bool textInk = false;
        // Scans an 80×20 area around the label's centre and stops at the first inked pixel: in
        // dark mode light ink counts (lightness above 120), in light mode dark ink (below 150).
        for (int x = body.center().x() - 40; x < body.center().x() + 40 && !textInk; ++x) {
            for (int y = body.center().y() - 14; y < body.center().y() + 6 && !textInk; ++y) {
                const QColor c = pixel(picture, QPointF(x, y));
                textInk = dark ? c.lightness() > 120 : c.lightness() < 150;
            }
        }
        QVERIFY(textInk);
        // The sidebar: four 48-point buttons 8 apart, pin selected with an accent ring.
        MainSidebar *sidebar = _app->findChild<MainSidebar *>();
        QVERIFY(sidebar);
        // Four buttons, looked up by their name.
        QCOMPARE(sidebar->buttons().size(), 4);
        const QRect pinButton = inWindow(sidebar->button("pin"));
        QCOMPARE(pinButton.size(), QSize(48, 48));
        // The section's right edge is at 8 + 244 = 252, so a pin button starting at 260 or beyond
        // lies to the right of the section.
        QVERIFY(pinButton.left() >= 260);
        QVERIFY(sidebar->button("pin")->isSelected());
        // QRect::bottom is top + height − 1, so minify's top less (pin's bottom + 1) is the empty
        // space between them: 8 points.
        QCOMPARE(inWindow(sidebar->button("minify")).top() - pinButton.bottom() - 1, 8);
        // Samples 1.2 points below the button's top edge at its middle, where the ring is drawn;
        // the accent shows as blue at least 60 above red.
        const QColor ring = pixel(picture, QPointF(pinButton.center().x() + 0.5, pinButton.top() + 1.2));
        QVERIFY2(ring.blue() > ring.red() + 60, qPrintable(ring.name()));
    }

    // The same two rows, light and dark.
    void threeItemsInAGridAllSelected_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Three dropped files laid out in one grid row, all selected.
    void threeItemsInAGridAllSelected()
    {
        QFETCH(bool, dark);
        setDark(dark);
        showMode(*_host, AppMode::pin);
        DropSection &section = DropSection::shared();
        // Drops three new files the way a host drop arrives; "3 Files " below shows they were
        // pinned.
        section.onDragPerform(makeFiles(QDir(_dir.path()), {"holiday photo.png", "clip.mp4", "notes.txt"}));
        // Waits until the third item's image is ready in the cache, so the picture shows
        // thumbnails and not placeholders.
        QTRY_COMPARE(FileImageCache::instance().state(items().value().toList()[2]), FileImageCache::State::ready);
        settle();
        // settle above lets layout and drawing finish first.
        const QImage picture = save(_app, dark ? "shelf_grid_three_selected_dark.png" : "shelf_grid_three_selected.png");

        QCOMPARE(section.header()->countText(), QStringLiteral("3 Files "));
        // All three selected makes the header checkbox fully checked.
        QCOMPARE(section.checkboxState(), Qt::Checked);
        ShelfView *view = section.view();
        // Three 72-point cells fit in a single row.
        QCOMPARE(view->rowCount(), 1);
        for (int i = 0; i < 3; ++i) {
            const QRectF cell = view->itemRect(i);
            // Every cell is 72 high and lies on the first cell's row.
            QCOMPARE(cell.height(), 72.0);
            QCOMPARE(cell.top(), view->itemRect(0).top());
            // QRectF::right is left + width, so the difference is the real gap: 4 points between
            // neighbouring cells.
            if (i > 0)
                QCOMPARE(cell.left() - view->itemRect(i - 1).right(), 4.0);
            // A selected cell is filled with the accent blue.
            const QPointF corner = QPointF(view->viewport()->mapTo(&_host->surface, QPoint(0, 0))) + cell.topLeft() +
                                   QPointF(3, 3);
            // Samples 3 points inside each cell's top-left corner, mapped from the view's viewport
            // into the window, and compares it with accent blue within a tolerance of 16.
            QVERIFY2(colorsNear(pixel(picture, corner), QColor(0, 122, 255), 16),
                     qPrintable(pixel(picture, corner).name()));
        }
        // The border turns into a faint separator once there are items.
        QCOMPARE(section.targetFillColor(), separatorColor(0.02));
        // separatorColor with no argument is the border's colour; the fill uses the same colour at
        // 0.02.
        QCOMPARE(section.targetBorderColor(), separatorColor());
    }

    // List mode with four rows, one of them selected, only in the light look.
    void listModeWithOneSelected()
    {
        showMode(*_host, AppMode::pin);
        DropSection &section = DropSection::shared();
        const QStringList pinned = pin({"report.pdf", "song.mp3", "archive.zip"});
        // Adds a web address after the three files; it is an item but has no file behind it.
        items() = ItemSet::fromList(pinned + QStringList{QStringLiteral("https://example.com/watch?v=42")});
        // Only the second file, song.mp3, is selected.
        selectedItems() = ItemSet{pinned[1]};
        // A click on the header's toggle switches from the grid that init set to list.
        QTest::mouseClick(section.header()->viewToggle(), Qt::LeftButton);
        QCOMPARE(section.displayMode(), DisplayMode::list);
        // Waits for the last file's image so every file row has its icon.
        QTRY_COMPARE(FileImageCache::instance().state(pinned[2]), FileImageCache::State::ready);
        settle();
        const QImage picture = save(_app, "shelf_list_one_selected.png");

        ShelfView *view = section.view();
        QCOMPARE(section.body(), DropSection::Body::list);
        // Four rows: three files and the address.
        QCOMPARE(view->rowCount(), 4);
        QCOMPARE(view->itemRect(0).height(), 24.0);
        // QRectF::bottom is top + height, so a difference of 1.0 is a one-point divider between
        // the rows.
        QCOMPARE(view->itemRect(1).top() - view->itemRect(0).bottom(), 1.0); // the divider
        // One of four selected gives the partial checkbox state.
        QCOMPARE(section.checkboxState(), Qt::PartiallyChecked);
        const QPoint origin = view->viewport()->mapTo(&_host->surface, QPoint(0, 0));
        // Only the second row is blue; the first is not.
        const QRectF selectedRow = view->itemRect(1).translated(origin);
        const QRectF plainRow = view->itemRect(0).translated(origin);
        // The selected row, 6 points in from its left edge, must be within 16 of accent blue. The
        // plain row must be farther than 60 from it, a wider margin so that a faint tint fails
        // too.
        QVERIFY(colorsNear(pixel(picture, QPointF(selectedRow.left() + 6, selectedRow.center().y())), QColor(0, 122, 255), 16));
        QVERIFY(!colorsNear(pixel(picture, QPointF(plainRow.left() + 6, plainRow.center().y())), QColor(0, 122, 255), 60));
        // Sizes of real files; the web address has none.
        QCOMPARE(DroppedItem::sizeTextFor(pinned[0]), QStringLiteral("1.54 KB"));
        QCOMPARE(DroppedItem::sizeTextFor(QStringLiteral("https://example.com/watch?v=42")), QString());
        // A bare item holding only the address: its name is the address itself, and it counts as a
        // URL item.
        DroppedItem url;
        url.item = QStringLiteral("https://example.com/watch?v=42");
        QCOMPARE(url.name(), url.item);
        QVERIFY(url.isUrlItem());
    }

    // The sidebar alone with minify selected and the other three buttons plain.
    void sidebarWithMinifySelected()
    {
        showMode(*_host, AppMode::minify);
        MainSidebar *sidebar = _app->findChild<MainSidebar *>();
        settle();
        // Only the sidebar is saved, so every point sampled below is mapped into sidebar
        // coordinates, not window coordinates.
        const QImage picture = save(sidebar, "sidebar_minify_selected.png");

        QVERIFY(sidebar->button("minify")->isSelected());
        for (const char *other : {"pin", "archive", "misc"})
            QVERIFY(!sidebar->button(other)->isSelected());
        // The button's rectangle in the sidebar, taken as 48 square as the pin test checks.
        const QRect minify(sidebar->button("minify")->mapTo(sidebar, QPoint(0, 0)), QSize(48, 48));
        // Filled with the accent at 20 % and ringed with the accent.
        QCOMPARE(sidebar->button("minify")->targetFill(), accentBlue(0.2));
        const QColor ring = pixel(picture, QPointF(minify.center().x(), minify.top() + 1.2));
        QVERIFY2(ring.blue() > ring.red() + 60, qPrintable(ring.name()));
        // 9 points in from the left edge, inside the ring, the fill shows; blue must exceed red
        // there.
        const QColor fill = pixel(picture, QPointF(minify.left() + 9, minify.center().y()));
        QVERIFY2(fill.blue() > fill.red(), qPrintable(fill.name()));
        const QRect pinRect(sidebar->button("pin")->mapTo(sidebar, QPoint(0, 0)), QSize(48, 48));
        // The unselected pin button at the same spot must not lean blue by more than 30.
        const QColor plain = pixel(picture, QPointF(pinRect.left() + 9, pinRect.center().y()));
        QVERIFY2(!(plain.blue() > plain.red() + 30), qPrintable(plain.name()));
    }

    // Converting to ICO: the video cannot be converted, so it is faded and marked, while the two
    // images stay as they are.
    void incompatibleItemFadedInConvertToIco()
    {
        DropSection &section = DropSection::shared();
        // Items are pinned before the mode changes, so the mode is applied to a shelf that already
        // holds them.
        const QStringList pinned = pin({"logo.png", "clip.mp4", "icon.svg"});
        showMode(*_host, AppMode::convertToIco);
        QTRY_COMPARE(FileImageCache::instance().state(pinned[1]), FileImageCache::State::ready);
        settle();
        // Only the section is saved; sample points are mapped into the section.
        const QImage picture = save(&section, "shelf_convert_to_ico_faded.png");

        ShelfView *view = section.view();
        // In this mode the bottom radius is 6, against 24 on the empty pin shelf, and the section
        // is at most the 316-point window width less 64.
        QCOMPARE(section.bottomRadius(), 6.0);
        QCOMPARE(section.maximumWidth(), 316 - 64);
        // A video checked on its own: disabled in convertToIco and enabled in pin, so disabling
        // follows the item's appMode.
        DroppedItem video;
        video.item = pinned[1];
        video.appMode = AppMode::convertToIco;
        QVERIFY(video.isDisabled());
        video.appMode = AppMode::pin;
        QVERIFY(!video.isDisabled());
        // The crossed-out eye lies in red over the faded video; the image beside it is not marked.
        const QPoint origin = view->viewport()->mapTo(&section, QPoint(0, 0));
        // Counts strongly red pixels (red above 200, green and blue below 110) in the grid icon
        // area of one cell, one sample per point.
        auto redInk = [&](int index) {
            const QRectF icon = DroppedItem::gridIconRect(view->itemRect(index)).translated(origin);
            int count = 0;
            for (qreal x = icon.left(); x < icon.right(); x += 1) {
                for (qreal y = icon.top(); y < icon.bottom(); y += 1) {
                    const QColor c = pixel(picture, QPointF(x, y));
                    if (c.red() > 200 && c.green() < 110 && c.blue() < 110)
                        ++count;
                }
            }
            return count;
        };
        // More than 20 red pixels mark the video; the PNG at index 0 must have none at all.
        QVERIFY2(redInk(1) > 20, qPrintable(QString::number(redInk(1))));
        QCOMPARE(redInk(0), 0);
    }
};

QTEST_MAIN(TestShelfScreenshots)
#include "test_shelf_screenshots.moc"
