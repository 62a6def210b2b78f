/*
 * Tests NativeDropdowns, which keeps one NativePopUpButton per dropdownId as a child of the
 * surface and creates, moves or removes it on each "updateNativeDropdown" call. The test's own
 * MethodChannel on the app endpoint plays the app library's side. update() sends the arguments
 * built by arguments() and items(), and the handler set in initTestCase collects
 * "onDropdownMenuSelected" calls into _selections, which init clears. Each test removes its button
 * again, and invalidUpdates relies on that when it expects a count of zero. The last slot drops
 * the handler and lets the app library's NativeDropdownButton drive the same host object through
 * hover and click.
 */
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "host/native_dropdowns.h"
#include "library/elements/native_dropdown_button.h"
#include "library/utils/app_context.h"
#include "library/utils/dropdown_channel.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

// The host's invisible pop-up buttons, on a real X server, driven over the real dropdown channel; the last test
// runs the app library's dropdown against them.
class TestNativeDropdowns : public QObject
{
    Q_OBJECT

private:
    engine::Messenger *_messenger = nullptr;
    QWidget *_surface = nullptr;
    NativeDropdowns *_dropdowns = nullptr;
    engine::MethodChannel *_app = nullptr;
    // Holds the argument maps of reported choices, each with an "id" and an "index".
    QList<engine::ValueMap> _selections;

    // QTest::qWaitFor waits its default 5 s. If no reply comes, a TIMEOUT error is returned, so
    // isSuccess() fails instead of the test hanging.
    engine::MethodResult update(const engine::ValueMap &arguments)
    {
        std::optional<engine::MethodResult> outcome;
        _app->invokeMethod(QStringLiteral("updateNativeDropdown"), arguments,
                           [&outcome](const engine::MethodResult &result) { outcome = result; });
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }))
            return engine::MethodResult::error("TIMEOUT", "no reply");
        return *outcome;
    }

    // The defaults keep the selection (-1), show a pop-up rather than a pull-down and leave the
    // control enabled. Passing remove as true is how the tests delete a button.
    static engine::ValueMap arguments(const QString &id, QRect rect, engine::ValueList items, qint64 selected = -1,
                                      bool pullsDown = false, bool remove = false, bool enabled = true)
    {
        return {{"dropdownId", id},       {"items", items},          {"x", rect.x()},
                {"y", rect.y()},           {"width", rect.width()},   {"height", rect.height()},
                {"selectedIndex", selected}, {"enabled", enabled},    {"remove", remove},
                {"pullsDown", pullsDown}};
    }

    // Every item gets an explicit "enabled": true.
    static engine::ValueList items(const QStringList &titles)
    {
        engine::ValueList list;
        for (const QString &title : titles)
            list.append(engine::ValueMap{{"title", title}, {"enabled", true}});
        return list;
    }

    static QStringList menuTitles(QMenu *menu)
    {
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->text());
        return titles;
    }

private Q_SLOTS:
    // The surface is shown and exposed before NativeDropdowns is built on it. appContext::set
    // gives the app library's dropdown the same endpoint and surface for the last slot.
    void initTestCase()
    {
        _messenger = new engine::Messenger; // outlives the channels on it
        _surface = new QWidget;
        _surface->setObjectName(QStringLiteral("engineView"));
        _surface->resize(316, 240);
        _surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(_surface));
        _dropdowns = new NativeDropdowns(_messenger->hostEndpoint(), _surface);
        appContext::set(_messenger->appEndpoint(), _surface);
        // Stands where the app library's client would: sends updates, receives the choices.
        _app = new engine::MethodChannel(QString::fromLatin1(NativeDropdowns::channelName), _messenger->appEndpoint());
        // Replies success to every call but records only the selection reports.
        _app->setMethodCallHandler([this](const engine::MethodCall &call, const engine::MethodChannel::ResultCallback &reply) {
            if (call.method == u"onDropdownMenuSelected")
                _selections.append(call.arguments.toMap());
            reply(engine::MethodResult::success());
        });
    }

    void init() { _selections.clear(); }

    void aSecondUpdateMovesTheSameControl()
    {
        QVERIFY(update(arguments("dropdown_a", QRect(10, 20, 80, 20), items({"One", "Two"}))).isSuccess());
        NativePopUpButton *first = _dropdowns->button("dropdown_a");
        QVERIFY(first);
        QCOMPARE(first->geometry(), QRect(10, 20, 80, 20));
        QCOMPARE(first->parentWidget(), _surface);
        QVERIFY(first->isVisible());
        QVERIFY(update(arguments("dropdown_a", QRect(30, 60, 100, 22), items({"One", "Two"}))).isSuccess());
        // The same pointer as before: the second update moved the control instead of creating a
        // new one.
        QCOMPARE(_dropdowns->button("dropdown_a"), first);
        QCOMPARE(first->geometry(), QRect(30, 60, 100, 22));
        QCOMPARE(_dropdowns->buttonCount(), 1);
        QVERIFY(update(arguments("dropdown_a", QRect(), {}, 0, false, true)).isSuccess());
        QCOMPARE(_dropdowns->buttonCount(), 0);
        // Removing it again, or an id never seen, is answered null too.
        QVERIFY(update(arguments("dropdown_a", QRect(), {}, 0, false, true)).isSuccess());
    }

    // An item without "enabled" is left out entirely. An item with "enabled": false stays in the
    // menu but is disabled, so "Three" ends up at menu position 1.
    void anItemWithoutEnabledIsSkipped()
    {
        engine::ValueList entries = items({"One"});
        entries.append(engine::ValueMap{{"title", "No flag"}});
        entries.append(engine::ValueMap{{"title", "Three"}, {"enabled", false}});
        QVERIFY(update(arguments("dropdown_b", QRect(0, 0, 50, 20), entries, 0)).isSuccess());
        NativePopUpButton *button = _dropdowns->button("dropdown_b");
        QMenu *menu = button->openMenu();
        QCOMPARE(menuTitles(menu), (QStringList{"One", "Three"}));
        QVERIFY(!menu->actions()[1]->isEnabled());
        menu->close();
        update(arguments("dropdown_b", QRect(), {}, 0, false, true));
    }

    // An index of -1 leaves the earlier choice, index 2, selected and checked.
    void selectedIndexMinusOneKeepsTheSelection()
    {
        QVERIFY(update(arguments("dropdown_c", QRect(0, 0, 50, 20), items({"A", "B", "C"}), 2)).isSuccess());
        NativePopUpButton *button = _dropdowns->button("dropdown_c");
        QCOMPARE(button->indexOfSelectedItem(), 2);
        QVERIFY(update(arguments("dropdown_c", QRect(0, 0, 50, 20), items({"A", "B", "C"}), -1)).isSuccess());
        QCOMPARE(button->indexOfSelectedItem(), 2);
        QMenu *menu = button->openMenu();
        QVERIFY(menu->actions()[2]->isChecked());
        menu->close();
        update(arguments("dropdown_c", QRect(), {}, 0, false, true));
    }

    void aChoiceIsReportedByIndex()
    {
        QVERIFY(update(arguments("dropdown_d", QRect(0, 0, 50, 20), items({"Title", "Remove", "Select"}), -1, true))
                    .isSuccess());
        NativePopUpButton *button = _dropdowns->button("dropdown_d");
        QMenu *menu = button->openMenu();
        // A pull-down menu does not list its title item; indices still count it.
        QCOMPARE(menuTitles(menu), (QStringList{"Remove", "Select"}));
        // Menu position 1 is "Select", which is item 2 once the hidden title counts as 0.
        menu->actions()[1]->trigger();
        menu->close();
        QTRY_COMPARE(_selections.size(), 1);
        QCOMPARE(_selections[0].value("id").toString(), QStringLiteral("dropdown_d"));
        QCOMPARE(_selections[0].value("index").toLongLong(), 2);

        // A choice from a button that was removed meanwhile is dropped.
        menu = button->openMenu();
        // The button is removed while its menu is open, and then a choice is made on it.
        update(arguments("dropdown_d", QRect(), {}, 0, false, true));
        button->choose(1);
        // Gives a report that was sent anyway time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(_selections.size(), 1);
    }

    // Each row breaks one rule: a missing key, a non-integer index (1.5), an item that is not a
    // map, or arguments that are not a map.
    void invalidUpdates_data()
    {
        QTest::addColumn<engine::Value>("value");
        engine::ValueMap good = arguments("dropdown_e", QRect(0, 0, 10, 10), items({"A"}));
        engine::ValueMap missing = good;
        missing.remove("pullsDown");
        engine::ValueMap wrongType = good;
        wrongType.insert("selectedIndex", 1.5);
        engine::ValueMap itemNotMap = good;
        itemNotMap.insert("items", engine::ValueList{"A"});
        QTest::newRow("missing entry") << engine::Value(missing);
        QTest::newRow("index not an integer") << engine::Value(wrongType);
        QTest::newRow("item not a map") << engine::Value(itemNotMap);
        QTest::newRow("not a map") << engine::Value(engine::ValueList{});
    }
    void invalidUpdates()
    {
        QFETCH(engine::Value, value);
        std::optional<engine::MethodResult> outcome;
        _app->invokeMethod(QStringLiteral("updateNativeDropdown"), value,
                           [&outcome](const engine::MethodResult &result) { outcome = result; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(outcome->errorCode(), QStringLiteral("INVALID_ARGUMENTS"));
        QCOMPARE(outcome->errorMessage(), QStringLiteral("Invalid arguments for updateNativeDropdown"));
        // No button may be created from rejected arguments.
        QCOMPARE(_dropdowns->buttonCount(), 0);
    }

    void theAppsDropdownOpensTheHostsMenu()
    {
        // The app library's real dropdown client on the same transport.
        _app->setMethodCallHandler({});
        DropdownChannel::initialize();
        QList<engine::Value> chosen;
        // The selected value 2 belongs to "Medium", the second entry, so the host button must show
        // index 1.
        auto *face = new NativeDropdownButton(
            {{"Low", qint64(1), true}, {"Medium", qint64(2), true}, {"High", qint64(3), true}}, qint64(2),
            [&chosen](const engine::Value &value) { chosen.append(value); }, new QLabel(QStringLiteral("Medium")), {},
            _surface);
        face->setGeometry(40, 100, 140, 20);
        face->show();
        QTest::qWait(50);

        // The host's control appears only once the face is hovered.
        QTest::mouseMove(_surface, QPoint(60, 110));
        QTRY_VERIFY(_dropdowns->button(face->dropdownId()));
        NativePopUpButton *native = _dropdowns->button(face->dropdownId());
        QTRY_COMPARE(native->geometry(), QRect(40, 100, 140, 20));
        QCOMPARE(native->indexOfSelectedItem(), 1);
        // The invisible control now lies over the face, yet the face stays hovered.
        QTest::mouseMove(native, QPoint(30, 10));
        QTest::qWait(50);
        QVERIFY(face->isHovered());
        QCOMPARE(_dropdowns->buttonCount(), 1);

        QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(menuTitles(menu), (QStringList{"Low", "Medium", "High"}));
        // Choosing "High" passes its value 3 to the callback, not its index 2.
        menu->actions()[2]->trigger();
        menu->close();
        QTRY_COMPARE(chosen, QList<engine::Value>{qint64(3)});

        // Leaving the face removes the host's control.
        QTest::mouseMove(_surface, QPoint(5, 5));
        QTRY_COMPARE(_dropdowns->buttonCount(), 0);
        delete face;
    }
};

QTEST_MAIN(TestNativeDropdowns)
#include "test_native_dropdowns.moc"
