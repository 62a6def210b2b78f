/*
 * Checks the drop section in process against a fake host. Each case fills the shared item and
 * selection sets, either directly or by a drop, and shows a fresh section at 244 by 223. It then
 * checks the header's count, checkbox and action states, the view's layout, and the calls sent to
 * the host. init waits out late replies, then clears shelf state, host handlers, recorded calls,
 * the reveal log and the image cache, so cases do not see each other's state. Reveals go through a
 * recording revealer installed once for the run. Drags, shares, icons and panel visibility are
 * read back as host calls by name.
 */
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop/drop_section_header.h"
#include "library/app/main_drop/select_all_checkbox.h"
#include "library/app/main_drop/shelf_view.h"
#include "library/elements/appearance.h"
#include "library/elements/file_image.h"
#include "library/elements/glass_button.h"
#include "library/elements/native_dropdown_button.h"
#include "library/platform/file_revealer.h"
#include "library/utils/drop_channel.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>

// Records what would be shown in the file manager; fails for paths it is told to.
class RecordingFileRevealerForTests : public FileRevealer
{
public:
    // Appends the path before the check, so a reveal that throws is still recorded. Paths ending
    // in missing.txt raise an error whose text the section is then expected to log.
    QCoro::Task<> reveal(QString path) override
    {
        revealed->append(path);
        if (path.endsWith(QLatin1String("missing.txt")))
            throw std::runtime_error(QStringLiteral("The file %1 does not exist.").arg(path).toStdString());
        co_return;
    }
    // Pointed at the test's list in initTestCase; reveal writes through it, so it must be set
    // before the first reveal.
    QStringList *revealed;
};

class TestDropSection : public QObject
{
    Q_OBJECT

private:
    FakeHostForTests *_host = nullptr;
    QTemporaryDir _dir;
    QStringList _revealed;

    // Creates count files named file0.png, file1.png and so on in the temporary folder and returns
    // the paths makeFiles gives for them. A count of 0 gives an empty list, as the empty-shelf row
    // uses.
    QStringList files(int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("file%1.png").arg(i));
        return makeFiles(QDir(_dir.path()), names);
    }

    // The layout checks below rely on this fixed size, where they expect three grid items per row.
    // A window that is not exposed only warns, so the case still runs and fails on its own checks.
    std::unique_ptr<DropSection> shownSection(DisplayMode mode = DisplayMode::grid)
    {
        auto section = std::make_unique<DropSection>();
        section->setDisplayMode(mode);
        section->resize(244, 223);
        section->show();
        if (!QTest::qWaitForWindowExposed(section.get()))
            qWarning("the window was not exposed");
        return section;
    }

    // Centre of an item in viewport coordinates, rounded to whole pixels, since mouse events on
    // the viewport take a QPoint.
    QPoint itemCentre(DropSection &section, int index)
    {
        ShelfView *view = section.view();
        return view->itemRect(index).center().toPoint();
    }

    // Drag and share calls carry the paths as their argument list.
    QStringList sentPaths(const engine::MethodCall &call) { return call.arguments.toStringList(); }

private Q_SLOTS:
    // The host and revealer are made once for the whole run; init only resets them between cases.
    void initTestCase()
    {
        _host = new FakeHostForTests;
        auto revealer = std::make_unique<RecordingFileRevealerForTests>();
        revealer->revealed = &_revealed;
        setFileRevealer(std::move(revealer));
    }

    void init()
    {
        // Replies to the previous test's requests arrive first.
        QTest::qWait(30);
        resetShelfState();
        _host->resetHandlers();
        _host->clearCalls();
        _revealed.clear();
        FileImageCache::instance().clear();
    }

    // A first drop pins and selects every dropped file. Three files fit one grid row, so every
    // item shares item 0's top.
    void droppingThreeFilesOnAnEmptyShelf()
    {
        auto section = shownSection();
        const QStringList dropped = files(3);
        section->onDragPerform(dropped);

        QCOMPARE(items().value().toList(), dropped);
        QCOMPARE(selectedItems().value().toList(), dropped);
        QCOMPARE(section->header()->countText(), QStringLiteral("3 Files "));
        QCOMPARE(section->checkboxState(), Qt::Checked);
        QCOMPARE(section->body(), DropSection::Body::grid);
        QCOMPARE(section->view()->rowCount(), 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(section->view()->itemRect(i).top(), section->view()->itemRect(0).top());
    }

    // Dropping pinned[2] again leaves the count at 3 and adds it to the selection after pinned[0],
    // the order the selection keeps.
    void droppingAPinnedFileAgainKeepsOneCopyAndSelectsIt()
    {
        auto section = shownSection();
        const QStringList pinned = files(3);
        items() = ItemSet::fromList(pinned);
        selectedItems() = ItemSet{pinned[0]};

        section->onDragPerform({pinned[2]});

        QCOMPARE(items().value().size(), 3);
        QCOMPARE(section->header()->countText(), QStringLiteral("3 Files "));
        QCOMPARE(selectedItems().value().toList(), (QStringList{pinned[0], pinned[2]}));
    }

    // With 2 of 5 selected the checkbox is mixed. Removing the selection leaves items 0, 2 and 4
    // in their order and empties the selection.
    void twoOfFiveSelected()
    {
        auto section = shownSection();
        const QStringList pinned = files(5);
        items() = ItemSet::fromList(pinned);
        selectedItems() = ItemSet{pinned[1], pinned[3]};

        QCOMPARE(section->checkboxState(), Qt::PartiallyChecked);
        const QList<NativeDropdownItem> entries = section->header()->actionsDropdown()->items();
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries[4].title, QStringLiteral("Select All Items"));
        QVERIFY(entries[4].enabled);

        section->performAction(DropAction::removeSelected);
        QCOMPARE(items().value().toList(), (QStringList{pinned[0], pinned[2], pinned[4]}));
        QVERIFY(selectedItems().value().isEmpty());
        QCOMPARE(section->header()->countText(), QStringLiteral("3 Files "));
    }

    // Each row gives the enabled state of the five dropdown entries in menu order. The title is
    // never enabled. Remove and copy link need items, unselect needs a selection, and select all
    // needs an unselected item, so with 3 of 3 selected it is off.
    void actionEnabledStates_data()
    {
        QTest::addColumn<int>("pinned");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<bool>>("enabled"); // title, remove, copy link, unselect, select all

        QTest::newRow("empty shelf") << 0 << 0 << QList<bool>{false, false, false, false, false};
        QTest::newRow("none selected") << 3 << 0 << QList<bool>{false, true, true, false, true};
        QTest::newRow("some selected") << 3 << 1 << QList<bool>{false, true, true, true, true};
        QTest::newRow("all selected") << 3 << 3 << QList<bool>{false, true, true, true, false};
    }
    void actionEnabledStates()
    {
        QFETCH(int, pinned);
        QFETCH(int, selected);
        QFETCH(QList<bool>, enabled);
        auto section = shownSection();
        const QStringList all = files(pinned);
        items() = ItemSet::fromList(all);
        // mid takes the first selected paths; with 0 the selection is empty.
        selectedItems() = ItemSet::fromList(all.mid(0, selected));

        const QList<NativeDropdownItem> entries = section->header()->actionsDropdown()->items();
        QCOMPARE(entries.size(), 5);
        QStringList titles;
        QList<bool> states;
        for (const NativeDropdownItem &entry : entries) {
            titles.append(entry.title);
            states.append(entry.enabled);
        }
        QCOMPARE(titles, (QStringList{"Actions", "Remove All Selected Items", "Copy Link to Clipboard",
                                      "Unselect All Items", "Select All Items"}));
        QCOMPARE(states, enabled);
    }

    // A click selects all 4 unless all 4 are already selected, in which case it selects none; a
    // mixed state also selects all.
    void checkboxClicks_data()
    {
        QTest::addColumn<int>("selectedBefore");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("off selects all") << 0 << 4;
        QTest::newRow("mixed selects all") << 2 << 4;
        QTest::newRow("on selects none") << 4 << 0;
    }
    void checkboxClicks()
    {
        QFETCH(int, selectedBefore);
        QFETCH(int, selectedAfter);
        auto section = shownSection();
        const QStringList all = files(4);
        items() = ItemSet::fromList(all);
        selectedItems() = ItemSet::fromList(all.mid(0, selectedBefore));

        SelectAllCheckbox *box = section->header()->checkbox();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QCOMPARE(selectedItems().value().size(), selectedAfter);
    }

    // The selection starts at index 1, so a selection of 2 is all[1] and all[2]. With none
    // selected, the share sends all 4.
    void shareSharesTheSelectionOrEverything_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("shared");
        QTest::newRow("nothing selected shares everything") << 0 << 4;
        QTest::newRow("a selection shares only it") << 2 << 2;
    }
    void shareSharesTheSelectionOrEverything()
    {
        QFETCH(int, selected);
        QFETCH(int, shared);
        auto section = shownSection();
        const QStringList all = files(4);
        items() = ItemSet::fromList(all);
        selectedItems() = ItemSet::fromList(all.mid(1, selected));

        QTest::mouseClick(section->header()->shareButton(), Qt::LeftButton);
        // The share reaches the host asynchronously, so the count is polled; exactly one
        // shareXFiles call is expected.
        QTRY_COMPARE(_host->dropCallsNamed(QStringLiteral("shareXFiles")).size(), 1);
        const QStringList sent = sentPaths(_host->dropCallsNamed(QStringLiteral("shareXFiles")).first());
        QCOMPARE(sent, selected == 0 ? all : all.mid(1, selected));
        QCOMPARE(sent.size(), shared);
    }

    // The handler makes the host answer shareXFiles with an error. Awaiting the share directly
    // lets the log be checked at once, without polling.
    void aFailedShareIsLogged()
    {
        testSupport::LogCapture log;
        auto section = shownSection();
        items() = ItemSet::fromList(files(1));
        _host->dropHandlers.insert(QStringLiteral("shareXFiles"), [](const engine::Value &) {
            return engine::MethodResult::error(QStringLiteral("SHARE_ERROR"), QStringLiteral("Unable to show share picker"));
        });
        QCoro::waitFor(section->shareSelectedFiles());
        QVERIFY(log.contains(QStringLiteral("Error sharing files: Error sharing files: Unable to show share picker")));
    }

    // Pressing on item 3, which is not selected, drags only that item. The first move of 12,12
    // starts the drag. The later move in the same press must not start a second one, which the 50
    // ms wait and recount confirm.
    void draggingAnUnselectedItemDragsOnlyIt()
    {
        auto section = shownSection();
        const QStringList all = files(4);
        items() = ItemSet::fromList(all);
        selectedItems() = ItemSet{all[0], all[1]};
        QWidget *viewport = section->view()->viewport();

        const QPoint start = itemCentre(*section, 3);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(12, 12));
        QTest::mouseMove(viewport, start + QPoint(30, 20)); // same press: no second drag
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(30, 20));

        QTRY_COMPARE(_host->dropCallsNamed(QStringLiteral("performDragSession")).size(), 1);
        QTest::qWait(50);
        QCOMPARE(_host->dropCallsNamed(QStringLiteral("performDragSession")).size(), 1);
        QCOMPARE(sentPaths(_host->dropCallsNamed(QStringLiteral("performDragSession")).first()), QStringList{all[3]});
        // draggedItem names the single item dragged from outside the selection.
        QCOMPARE(section->draggedItem(), std::optional<QString>(all[3]));
        // Neither the selection nor the shelf changes, and the press did not count as a tap.
        QCOMPARE(selectedItems().value().toList(), (QStringList{all[0], all[1]}));
        QCOMPARE(items().value().size(), 4);
    }

    // In list mode, dragging item 0, which is selected, sends the whole selection in its own
    // order, all[2] before all[0]. draggedItem stays empty.
    void draggingASelectedItemDragsTheSelection()
    {
        auto section = shownSection(DisplayMode::list);
        const QStringList all = files(4);
        items() = ItemSet::fromList(all);
        selectedItems() = ItemSet{all[2], all[0]};
        QWidget *viewport = section->view()->viewport();

        const QPoint start = itemCentre(*section, 0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(0, 15));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(0, 15));

        QTRY_COMPARE(_host->dropCallsNamed(QStringLiteral("performDragSession")).size(), 1);
        QCOMPARE(sentPaths(_host->dropCallsNamed(QStringLiteral("performDragSession")).first()),
                 (QStringList{all[2], all[0]}));
        QVERIFY(!section->draggedItem());
    }

    // Each click toggles one item, and the selection keeps the order of addition. After tapping 1,
    // then 2, then 1 again, only all[2] is left.
    void tappingAnItemTogglesItsSelection()
    {
        auto section = shownSection();
        const QStringList all = files(3);
        items() = ItemSet::fromList(all);
        QWidget *viewport = section->view()->viewport();

        QTest::mouseClick(viewport, Qt::LeftButton, {}, itemCentre(*section, 1));
        QCOMPARE(selectedItems().value().toList(), QStringList{all[1]});
        QTest::mouseClick(viewport, Qt::LeftButton, {}, itemCentre(*section, 2));
        QCOMPARE(selectedItems().value().toList(), (QStringList{all[1], all[2]}));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, itemCentre(*section, 1));
        QCOMPARE(selectedItems().value().toList(), QStringList{all[2]});
    }

    // Four items in three columns: item 3 starts the second row, under item 0 and one 72 plus 4
    // step lower. The content height is 4 + 2 * 76 = 156.
    void fourItemsGiveTwoGridRows()
    {
        auto section = shownSection();
        items() = ItemSet::fromList(files(4));
        ShelfView *view = section->view();
        QCOMPARE(view->rowCount(), 2);
        QCOMPARE(view->itemRect(3).left(), view->itemRect(0).left());
        QCOMPARE(view->itemRect(3).top(), view->itemRect(0).top() + 72 + 4);
        // The two cells after the fourth item are empty.
        QCOMPARE(view->indexAt(view->itemRect(3).center() + QPointF(view->itemRect(3).width() + 4, 0)), -1);
        QCOMPARE(view->contentHeight(), 4 + 2 * (72 + 4));
    }

    void contextMenuRemovesAndReveals()
    {
        testSupport::LogCapture log;
        auto section = shownSection();
        QStringList all = files(3);
        const QString missing = QDir(_dir.path()).filePath(QStringLiteral("missing.txt"));
        all.append(missing);
        items() = ItemSet::fromList(all);
        selectedItems() = ItemSet{all[0], all[1]};
        QWidget *viewport = section->view()->viewport();

        // Opens a context menu on an item by sending the event straight to the viewport. Returns
        // the newest DroppedItemMenu child, or null when none was made.
        auto openMenuOn = [&](int index) -> QMenu * {
            QContextMenuEvent event(QContextMenuEvent::Mouse, itemCentre(*section, index),
                                    viewport->mapToGlobal(itemCentre(*section, index)));
            QApplication::sendEvent(viewport, &event);
            // The menu just opened; closed ones linger until their deferred deletion.
            const auto menus = section->view()->findChildren<QMenu *>(QStringLiteral("DroppedItemMenu"));
            return menus.isEmpty() ? nullptr : menus.last();
        };

        QMenu *menu = openMenuOn(1);
        QVERIFY(menu);
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->text());
        QCOMPARE(titles, (QStringList{"Show in File Manager", "Remove"}));
        // Action 0 reveals. The reveal runs as a coroutine, so its record is polled.
        menu->actions()[0]->trigger();
        menu->close();
        QTRY_COMPARE(_revealed, QStringList{all[1]});

        menu = openMenuOn(1);
        QVERIFY(menu);
        menu->actions()[1]->trigger();
        menu->close();
        // Removing all[1] also drops it from the selection, leaving only all[0].
        QCOMPARE(items().value().toList(), (QStringList{all[0], all[2], missing}));
        QCOMPARE(selectedItems().value().toList(), QStringList{all[0]});

        // A reveal that fails is logged and changes nothing.
        menu = openMenuOn(2);
        QVERIFY(menu);
        menu->actions()[0]->trigger();
        menu->close();
        // After the removal, index 2 is the missing file. The revealer records it and then throws,
        // so _revealed grows to 2 while the shelf keeps 3 items.
        QTRY_COMPARE(_revealed.size(), 2);
        QCOMPARE(_revealed.last(), missing);
        QTRY_VERIFY(log.contains(QStringLiteral("Error opening file: The file ") + missing +
                                 QStringLiteral(" does not exist.")));
        QCOMPARE(items().value().size(), 3);
    }

    // Clear All empties items and selection, shows the empty body and tells the host once, with
    // false, to hide the panel. The first setFrame call is expected to carry 316 and 48 in its
    // third and fourth entries.
    void clearAllEmptiesTheShelfAndHidesThePanel()
    {
        auto section = shownSection();
        items() = ItemSet::fromList(files(3));
        selectedItems() = items().value();
        QTest::mouseClick(section->header()->clearAllButton(), Qt::LeftButton);
        QVERIFY(items().value().isEmpty());
        QVERIFY(selectedItems().value().isEmpty());
        QCOMPARE(section->body(), DropSection::Body::empty);
        QTRY_COMPARE(_host->dropCallsNamed(QStringLiteral("setVisible")).size(), 1);
        QCOMPARE(_host->dropCallsNamed(QStringLiteral("setVisible")).first().arguments, engine::Value(false));
        const engine::ValueList frame = _host->dropCallsNamed(QStringLiteral("setFrame")).first().arguments.toList();
        QCOMPARE(frame[2].toDouble(), 316.0);
        QCOMPARE(frame[3].toDouble(), 48.0);
    }

    // Every item goes on the clipboard as a URL, three here including the web address, with local
    // paths as file URLs. The text form's first line is the first path.
    void copyLinkPutsTheItemsOnTheClipboard()
    {
        auto section = shownSection();
        const QStringList all = files(2) + QStringList{QStringLiteral("https://example.com/a b")};
        items() = ItemSet::fromList(all);
        section->performAction(DropAction::copyLink);
        const QMimeData *mime = QApplication::clipboard()->mimeData();
        QCOMPARE(mime->urls().size(), 3);
        QVERIFY(mime->urls()[0].isLocalFile());
        QCOMPARE(mime->urls()[0].toLocalFile(), all[0]);
        QCOMPARE(mime->text().split(QLatin1Char('\n')).first(), all[0]);
    }

    // Before any drag the border is fully transparent. Entering sets it to the accent colour at
    // width 1.5, and concluding returns the width to 1.0.
    void dragOverColoursTheSection()
    {
        auto section = shownSection();
        QCOMPARE(section->targetBorderColor().alpha(), 0); // empty: invisible border
        section->onDragEnter();
        QVERIFY(section->isDragOver());
        QCOMPARE(section->targetBorderColor(), accentBlue());
        QCOMPARE(section->targetBorderWidth(), 1.5);
        QCOMPARE(section->targetFillColor(), accentBlue(0.1));
        QCOMPARE(section->targetEmptyTextColor(), QColor(0, 122, 255));
        section->onDragConclude();
        QVERIFY(!section->isDragOver());
        QCOMPARE(section->targetBorderWidth(), 1.0);
    }

    // Host events arrive through the drop channel as a name and an argument list. dragEnter
    // carries the target id and a position, dragPerform carries the id and the paths, and
    // dragConclude carries nothing. Each must succeed and reach the shown section.
    void theDropTargetForwardsHostEvents()
    {
        auto section = shownSection();
        const QStringList dropped = files(2);
        DropChannel &channel = dropChannel();
        QVERIFY(channel.handleEvent({QStringLiteral("dragEnter"), engine::ValueList{"main-drop-app", 10.0, 20.0}})
                    .isSuccess());
        QVERIFY(section->isDragOver());
        QVERIFY(channel.handleEvent({QStringLiteral("dragPerform"),
                                     engine::ValueList{"main-drop-app", QVariant(dropped).toList()}})
                    .isSuccess());
        QCOMPARE(items().value().toList(), dropped);
        QVERIFY(channel.handleEvent({QStringLiteral("dragConclude"), {}}).isSuccess());
        QVERIFY(!section->isDragOver());
    }

    // The two drops overlap: paths 0 to 8999, then 8000 to 9999. That repeats 1000 paths, so the
    // shelf holds 10000, all of them selected.
    void tenThousandItemsLayOutOnlyWhatIsInView()
    {
        auto section = shownSection();
        QStringList many;
        for (int i = 0; i < 10000; ++i)
            many.append(QStringLiteral("/nowhere/item%1.mp4").arg(i));
        section->onDragPerform(many.mid(0, 9000));
        section->onDragPerform(many.mid(8000)); // 1,000 of these are pinned already
        QCOMPARE(items().value().size(), 10000);
        QCOMPARE(selectedItems().value().size(), 10000);

        section->view()->viewport()->repaint();
        // Rows a viewport can show, plus two for partly visible rows. A 150 pixel viewport gives
        // 150 / 76 + 2 = 3 rows, so at most 9 items in three columns may be painted or have icons
        // requested.
        const int visibleRows = int(section->view()->viewport()->height() / (72 + 4)) + 2;
        QVERIFY(section->view()->lastPaintedCount() > 0);
        QVERIFY(section->view()->lastPaintedCount() <= visibleRows * 3);
        QTRY_VERIFY(FileImageCache::instance().requestsSent() > 0);
        QVERIFY(FileImageCache::instance().requestsSent() <= visibleRows * 3);

        // After scrolling to the last item, painting stays bounded, and the hit test finds item
        // 9999 where it is drawn.
        section->view()->scrollToItem(9999);
        section->view()->viewport()->repaint();
        QVERIFY(section->view()->lastPaintedCount() <= visibleRows * 3);
        QCOMPARE(section->view()->indexAt(section->view()->itemRect(9999).center()), 9999);
    }

    void switchingViewModeKeepsTheFirstItemInView_data()
    {
        // Each row starts in one mode, scrolls so a given item is at the top (or stays at the top
        // for 0), then switches to the other mode.
        QTest::addColumn<bool>("fromList"); // the display mode scrolled in
        QTest::addColumn<int>("scrolledTo");
        QTest::newRow("scrolled list to grid") << true << 90;
        QTest::newRow("scrolled grid to list") << false << 90;
        QTest::newRow("list at the top to grid") << true << 0;
    }
    void switchingViewModeKeepsTheFirstItemInView()
    {
        QFETCH(bool, fromList);
        QFETCH(int, scrolledTo);
        const DisplayMode from = fromList ? DisplayMode::list : DisplayMode::grid;
        auto section = shownSection(from);
        QStringList many;
        for (int i = 0; i < 300; ++i)
            many.append(QStringLiteral("/nowhere/item%1.txt").arg(i));
        items() = ItemSet::fromList(many);
        ShelfView *view = section->view();
        // The first item in view: the one whose row holds the viewport's top edge.
        auto firstInView = [view] {
            // Samples the first 11 pixels below the top, in item 0's column. A y that falls in a
            // gap is skipped, and -1 means no item was hit.
            for (int y = 1; y < 12; ++y) {
                if (const int index = view->indexAt(QPointF(view->itemRect(0).center().x(), y)); index >= 0)
                    return index;
            }
            return -1;
        };
        // Scrolling 20 past the target and then back brings the target in from below. The check
        // allows 3 items of slack for where it lands.
        if (scrolledTo > 0) {
            view->scrollToItem(scrolledTo + 20);
            view->scrollToItem(scrolledTo);
        }
        const int before = firstInView();
        QVERIFY(scrolledTo == 0 ? before == 0 : qAbs(before - scrolledTo) <= 3);

        // Switches to the other display mode on the same view, whose scroll position is then read
        // again.
        section->setDisplayMode(from == DisplayMode::list ? DisplayMode::grid : DisplayMode::list);
        const int after = firstInView();
        if (scrolledTo == 0) {
            QCOMPARE(view->verticalScrollBar()->value(), 0);
        } else {
            // The grid starts the item's row with it or with the items before it in that row.
            QVERIFY2(after <= before && before - after < ShelfView::gridColumns,
                     qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        }
    }

    // The handler fails only for all[1]. Once both items have settled, three repaints must not ask
    // again: two getFileIcon calls in all, one per item, the failed one included.
    void iconsLoadOncePerItemAndFailuresAreLogged()
    {
        testSupport::LogCapture log;
        auto section = shownSection();
        const QStringList all = files(2);
        _host->dropHandlers.insert(QStringLiteral("getFileIcon"), [all](const engine::Value &path) {
            if (path.toString() == all[1])
                return engine::MethodResult::error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("no icon"));
            return engine::MethodResult::success(FakeHostForTests::iconPng(path.toString()));
        });
        items() = ItemSet::fromList(all);
        QTRY_COMPARE(FileImageCache::instance().state(all[0]), FileImageCache::State::ready);
        QTRY_COMPARE(FileImageCache::instance().state(all[1]), FileImageCache::State::failed);
        for (int i = 0; i < 3; ++i) {
            section->view()->viewport()->repaint();
            QTest::qWait(20);
        }
        QCOMPARE(_host->dropCallsNamed(QStringLiteral("getFileIcon")).size(), 2);
        QVERIFY(log.contains(QStringLiteral("Error loading file icon: ")));
    }
};

QTEST_MAIN(TestDropSection)
#include "test_drop_section.moc"
