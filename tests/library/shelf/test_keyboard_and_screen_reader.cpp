// The shelf for keyboard and screen-reader users, in process: which key does what, what the accessibility
// interfaces report (roles, names, states, row rectangles) and do, and the focus ring in light and dark.
#include "library/app/main_app.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/main_drop/drop_section_header.h"
#include "library/app/main_drop/main_sidebar.h"
#include "library/app/main_drop/select_all_checkbox.h"
#include "library/app/main_drop/shelf_keys.h"
#include "library/app/main_drop/shelf_view.h"
#include "library/elements/glass_button.h"
#include "library/elements/native_dropdown_button.h"
#include "library/elements/side_button.h"
#include "tests/library/picture_support.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QVBoxLayout>

using Command = ShelfKey::Command;
// Registers the command type so QFETCH can carry it in the key table.
Q_DECLARE_METATYPE(Command)

namespace {
// Returns the accessibility interface Qt gives for the object, which each check then reads.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}
} // namespace

class TestKeyboardAndScreenReader : public QObject
{
    Q_OBJECT

private:
    FakeHostForTests *_host = nullptr;
    MainApp *_app = nullptr;
    QTemporaryDir _dir;

    // Creates the files, then drops them on the shared section, which pins and selects them all.
    // Returns the paths in the given order.
    QStringList pinFiles(const QStringList &names)
    {
        const QStringList paths = makeFiles(QDir(_dir.path()), names);
        DropSection::shared().onDragPerform(paths);
        return paths;
    }

private Q_SLOTS:
    // One main app serves the whole run. It is shown in a surface sized for pin mode and made
    // active so key clicks reach it.
    void initTestCase()
    {
        _host = new FakeHostForTests;
        resetShelfState();
        _host->surface.resize(modeInfo(AppMode::pin).windowSize.toSize());
        _app = pictures::showMainApp(_host->surface);
        QVERIFY(_app);
        _host->surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&_host->surface));
    }

    void init()
    {
        resetShelfState();
        DropSection::shared().setDisplayMode(DisplayMode::grid);
        // The emptied shelf sends the panel back to its sidebar a moment later; then the shelf mode again.
        settle(300);
        appMode() = AppMode::pin;
        // A menu of an earlier case may have taken the activation.
        _host->surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&_host->surface));
    }

    // Each row gives a key, modifiers, the focused index (-1 for none), the item count and the
    // column count. With 5 items in 3 columns the rows are 0 1 2 and 3 4: Down from 1 is 4, Down
    // from 2 clamps to 4, Down from 3 stays, and Up from 4 is 1. With 1 column, Up from 4 is 3.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("target");
        const int none = Qt::NoModifier;
        QTest::newRow("first arrow focuses the first") << int(Qt::Key_Down) << none << -1 << 5 << 3 << Command::move << 0;
        QTest::newRow("right") << int(Qt::Key_Right) << none << 1 << 5 << 3 << Command::move << 2;
        QTest::newRow("right stops at the end") << int(Qt::Key_Right) << none << 4 << 5 << 3 << Command::move << 4;
        QTest::newRow("left stops at the start") << int(Qt::Key_Left) << none << 0 << 5 << 3 << Command::move << 0;
        QTest::newRow("down a grid row") << int(Qt::Key_Down) << none << 1 << 5 << 3 << Command::move << 4;
        QTest::newRow("down into a shorter last row") << int(Qt::Key_Down) << none << 2 << 5 << 3 << Command::move << 4;
        QTest::newRow("down in the last row stays") << int(Qt::Key_Down) << none << 3 << 5 << 3 << Command::move << 3;
        QTest::newRow("up a grid row") << int(Qt::Key_Up) << none << 4 << 5 << 3 << Command::move << 1;
        QTest::newRow("up in a list") << int(Qt::Key_Up) << none << 4 << 5 << 1 << Command::move << 3;
        QTest::newRow("end") << int(Qt::Key_End) << none << 0 << 5 << 3 << Command::move << 4;
        QTest::newRow("space toggles") << int(Qt::Key_Space) << none << 2 << 5 << 3 << Command::toggle << 2;
        QTest::newRow("space without focus") << int(Qt::Key_Space) << none << -1 << 5 << 3 << Command::none << -1;
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << int(Qt::ControlModifier) << 2 << 5 << 3 << Command::selectAll << -1;
        QTest::newRow("a alone") << int(Qt::Key_A) << none << 2 << 5 << 3 << Command::none << -1;
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << 2 << 5 << 3 << Command::remove << 2;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << 2 << 5 << 3 << Command::remove << 2;
        QTest::newRow("enter opens") << int(Qt::Key_Return) << none << 3 << 5 << 3 << Command::open << 3;
        QTest::newRow("keypad enter opens") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 3 << 5 << 3
                                            << Command::open << 3;
        QTest::newRow("escape is the panel's") << int(Qt::Key_Escape) << none << 1 << 5 << 3 << Command::none << -1;
        QTest::newRow("empty shelf") << int(Qt::Key_Right) << none << -1 << 0 << 3 << Command::none << -1;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(Command, command);
        QFETCH(int, target);
        // forKey works on the numbers alone, so no widget is involved.
        const ShelfKey result = ShelfKey::forKey(key, Qt::KeyboardModifiers(modifiers), current, count, columns);
        QCOMPARE(result.command, command);
        // Only commands aimed at one item carry a target to check.
        if (command != Command::none && command != Command::selectAll)
            QCOMPARE(result.target, target);
    }

    // Pin is checked as the current mode. Select All is checked because pinning selects the
    // dropped file.
    void controlsOfTheShelf_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("checked");
        QTest::newRow("pin") << "pin" << int(QAccessible::Button) << "Pin" << true;
        QTest::newRow("tools") << "misc" << int(QAccessible::Button) << "Tools" << false;
        QTest::newRow("clear all") << "clearAll" << int(QAccessible::Button) << "Clear All" << false;
        QTest::newRow("actions") << "actions" << int(QAccessible::ButtonMenu) << "Actions" << false;
        QTest::newRow("select all") << "checkbox" << int(QAccessible::CheckBox) << "Select All" << true;
        QTest::newRow("view") << "view" << int(QAccessible::Button) << "List View" << false;
    }
    void controlsOfTheShelf()
    {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(bool, checked);
        pinFiles({"one.txt"});
        DropSectionHeader *header = DropSection::shared().header();
        MainSidebar *sidebar = _app->findChild<MainSidebar *>();
        const QHash<QString, QWidget *> widgets{
            {"pin", sidebar->button("pin")},      {"misc", sidebar->button("misc")},
            {"clearAll", header->clearAllButton()}, {"actions", header->actionsDropdown()},
            {"checkbox", header->checkbox()},      {"view", header->viewToggle()},
        };
        QAccessibleInterface *iface = accessible(widgets.value(control));
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(!iface->text(QAccessible::Description).isEmpty());
        QCOMPARE(bool(iface->state().checked), checked);
        QVERIFY(iface->state().focusable);
        // Every control offers the press action, so a screen reader can work it.
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // What it is drawn with is not a control of its own.
        QCOMPARE(iface->childCount(), 0);
    }

    // All pinned items start selected, so toggling the checkbox clears the selection. Pressing the
    // view toggle switches to list, and the toggle's name then offers the grid.
    void pressesThroughTheInterfaceDoWhatClicksDo()
    {
        const QStringList paths = pinFiles({"a.txt", "b.txt"});
        DropSectionHeader *header = DropSection::shared().header();
        accessible(header->checkbox())->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(selectedItems().value().isEmpty());
        QCOMPARE(bool(accessible(header->checkbox())->state().checked), false);
        accessible(header->viewToggle())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(DropSection::shared().displayMode(), DisplayMode::list);
        QCOMPARE(accessible(header->viewToggle())->text(QAccessible::Name), QStringLiteral("Grid View"));

        // A glass button without an action is disabled and refuses the press.
        int presses = 0;
        GlassButton button(QStringLiteral("pin"), QStringLiteral("Go"), {}, GlassButton::Look());
        QAccessibleInterface *iface = accessible(&button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Go"));
        QVERIFY(iface->state().disabled);
        button.setAction([&presses] { ++presses; });
        QVERIFY(!iface->state().disabled);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(presses, 1);
    }

    // Each row's rectangle is the item's drawn rectangle in global coordinates, so a screen reader
    // points where the item is painted.
    void itemsAreRowsWhereTheyAreDrawn()
    {
        const QStringList paths = pinFiles({"a.txt", "b.png", "c.mp4", "d.txt"});
        selectedItems() = ItemSet{paths[1]};
        settle(100);
        ShelfView *view = DropSection::shared().view();
        QAccessibleInterface *list = accessible(view);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Pinned Items"));
        QCOMPARE(list->childCount(), 4);
        for (int i = 0; i < 4; ++i) {
            QAccessibleInterface *row = list->child(i);
            QCOMPARE(row->role(), QAccessible::ListItem);
            QCOMPARE(row->text(QAccessible::Name), QFileInfo(paths[i]).fileName());
            QCOMPARE(row->text(QAccessible::Description), paths[i]);
            QCOMPARE(bool(row->state().selected), i == 1);
            const QRect drawn = view->itemRect(i).toAlignedRect();
            QCOMPARE(row->rect(), QRect(view->viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
            QCOMPARE(list->indexOfChild(row), i);
            QCOMPARE(row->parent(), list);
        }
        // A press toggles the row's selection, as a click does.
        QAccessibleInterface *first = list->child(0);
        first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(selectedItems().value().contains(paths[0]));
        QVERIFY(first->state().selected);

        // A removed item's row goes; the others are found again where they moved.
        QAccessibleInterface *last = list->child(3);
        // Removing paths[0] moves d.txt from index 3 to 2, and the same interface reports the new
        // index.
        DropSection::shared().onRemove(paths[0]);
        QCOMPARE(list->childCount(), 3);
        QCOMPARE(list->indexOfChild(last), 2);
        QCOMPARE(last->text(QAccessible::Name), QStringLiteral("d.txt"));
    }

    // Tab focus makes item 0 current. With 4 items in 3 columns, Down goes to 3, and Space
    // deselects it, since pinning selected all. Delete with items 0 and 1 selected removes both
    // and leaves the focused d.txt at index 1. That empties the selection, so the next Delete
    // removes the focused item.
    void keyboardInTheShelf()
    {
        const QStringList paths = pinFiles({"a.txt", "b.txt", "c.txt", "d.txt"});
        ShelfView *view = DropSection::shared().view();
        view->setFocus(Qt::TabFocusReason);
        QCOMPARE(view->currentIndex(), 0);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex(), 3);
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(!selectedItems().value().contains(paths[3]));
        QVERIFY(accessible(view)->child(3)->state().focused);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectedItems().value().size(), 4);
        selectedItems() = ItemSet{paths[0], paths[1]};
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(items().value().toList(), (QStringList{paths[2], paths[3]}));
        // With nothing selected, Delete removes the focused item.
        QCOMPARE(view->currentIndex(), 1);
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(items().value().toList(), QStringList{paths[2]});
    }

    // Space opens a keyboard menu built from the dropdown's entries minus the title, so its first
    // action is entry 1.
    void dropdownOpensItsMenuFromTheKeyboard()
    {
        pinFiles({"a.txt"});
        NativeDropdownButton *actions = DropSection::shared().header()->actionsDropdown();
        actions->setFocus(Qt::TabFocusReason);
        QTest::keyClick(actions, Qt::Key_Space);
        QMenu *menu = actions->findChild<QMenu *>(QStringLiteral("DropdownKeyboardMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // The pull-down's title entry is not listed.
        QCOMPARE(menu->actions().size(), actions->items().size() - 1);
        QCOMPARE(menu->actions().first()->text(), actions->items()[1].title);
        menu->actions().last()->trigger();
        menu->close();
        // After the last action is triggered, the one pinned item is the whole selection.
        QCOMPARE(selectedItems().value().size(), 1);
    }

    void focusRingInLightAndDark_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The palette is swapped for this case and restored before the pixel checks, so later cases
    // see the original.
    void focusRingInLightAndDark()
    {
        QFETCH(bool, dark);
        const QPalette light = QApplication::palette();
        QPalette palette = light;
        palette.setColor(QPalette::Window, dark ? QColor(40, 40, 42) : QColor(236, 236, 236));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        QApplication::setPalette(palette);
        pinFiles({"a.txt", "b.txt"});
        settle();
        GlassButton *hide = DropSection::shared().header()->hideButton();
        ShelfView *view = DropSection::shared().view();
        // Keyboard use shows the ring; a pointer press would hide it again.
        view->setFocus(Qt::TabFocusReason);
        // The Tab focus made item 0 current, so Right moves the ring to item 1.
        QTest::keyClick(view, Qt::Key_Right);
        settle(300);
        const QImage shelfPicture = _app->grab().toImage();
        hide->setFocus(Qt::TabFocusReason);
        // Shift alone is sent so the button receives a key press.
        QTest::keyClick(hide, Qt::Key_Shift);
        settle(300);
        const QImage buttonPicture = _app->grab().toImage();
        // Both grabs are saved under light or dark names for inspection.
        shelfPicture.save(artifactPath(dark ? "focus_ring_item_dark.png" : "focus_ring_item.png"));
        buttonPicture.save(artifactPath(dark ? "focus_ring_button_dark.png" : "focus_ring_button.png"));
        QApplication::setPalette(light);

        // Reads a pixel given in logical coordinates, scaled by the image's device pixel ratio:
        // point (10, 4) at ratio 2 reads (20, 8).
        auto at = [](const QImage &image, QPoint point) {
            return image.pixelColor((QPointF(point) * image.devicePixelRatio()).toPoint());
        };
        // The ring is accent blue: just around the second item, apart from its own blue; on the button's edge.
        const QRect item = view->itemRect(1).toAlignedRect().translated(view->viewport()->mapTo(_app, QPoint()));
        const QColor itemEdge = at(shelfPicture, QPoint(item.center().x(), item.top() - 2));
        // A pixel counts as the ring when its blue exceeds its red by more than 60; the colour's
        // name is printed on failure.
        QVERIFY2(itemEdge.blue() > itemEdge.red() + 60, qPrintable(itemEdge.name()));
        const QRect button(hide->mapTo(_app, QPoint()), hide->size());
        const QColor buttonEdge = at(buttonPicture, QPoint(button.left() + 1, button.center().y()));
        QVERIFY2(buttonEdge.blue() > buttonEdge.red() + 60, qPrintable(buttonEdge.name()));
        // The item without focus has no ring.
        const QColor before = at(buttonPicture, QPoint(item.center().x(), item.top() - 2));
        QVERIFY2(!(before.blue() > before.red() + 60), qPrintable(before.name()));
    }
};

QTEST_MAIN(TestKeyboardAndScreenReader)
#include "test_keyboard_and_screen_reader.moc"
