/*
 * Tests the client side of the native dropdown and tooltip controls against the fake host. Each
 * NativeDropdownButton and NativeTooltip gets an id one higher than the previous one of its kind.
 * Hovering sends an update map with geometry, items and selected index, while leaving or deleting
 * the widget sends a removal under the same id. Selections that come back through DropdownChannel
 * reach the button's handler only for a known id and an in-range index. init waits, parks the
 * cursor off-screen and clears the recorded calls, so each test counts dropdownCalls and
 * tooltipCalls from zero.
 */
#include "library/elements/icon_view.h"
#include "library/elements/native_dropdown_button.h"
#include "library/elements/native_tooltip.h"
#include "library/utils/dropdown_channel.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QCursor>
#include <QLabel>

// The app library's side of the dropdown and tooltip channels, against a stand-in host.
class TestNativeControlsClient : public QObject
{
    Q_OBJECT

private:
    FakeHostForTests *_host = nullptr;

    // Three items, with the middle one disabled. The value "plum" is item 2, which the
    // selectedIndex checks below rely on.
    QList<NativeDropdownItem> fruit()
    {
        return {{QStringLiteral("Apple"), QStringLiteral("apple"), true},
                {QStringLiteral("Pear"), QStringLiteral("pear"), false},
                {QStringLiteral("Plum"), QStringLiteral("plum"), true}};
    }

    // This assumes at least one dropdown call has already been recorded.
    engine::ValueMap lastDropdownUpdate() { return _host->dropdownCalls.last().arguments.toMap(); }

    // Moves the pointer to the widget's centre, mapped into window coordinates, or to 2 pixels
    // inside the window's bottom-right corner. The tests place their widgets away from that
    // corner. The 20 ms wait lets enter and leave handling run.
    void hover(QWidget *widget, bool over)
    {
        QTest::mouseMove(widget->window(), over ? widget->mapTo(widget->window(), widget->rect().center())
                                                : QPoint(widget->window()->width() - 2, widget->window()->height() - 2));
        QTest::qWait(20);
    }

private Q_SLOTS:
    void initTestCase() { _host = new FakeHostForTests; }

    void init()
    {
        QTest::qWait(20);
        QCursor::setPos(-200, -200);
        _host->clearCalls();
    }

    void consecutiveDropdownsGetConsecutiveIds()
    {
        NativeDropdownButton first(fruit(), {}, {}, new QLabel(QStringLiteral("Apple")), {});
        NativeDropdownButton second(fruit(), {}, {}, new QLabel(QStringLiteral("Apple")), {});
        // The id counter is shared across tests, so only the step is checked. For example,
        // "dropdown_7" gives n = 7, so the second id must be "dropdown_8".
        const int n = first.dropdownId().mid(QStringLiteral("dropdown_").size()).toInt();
        QVERIFY(first.dropdownId().startsWith(QStringLiteral("dropdown_")));
        QCOMPARE(second.dropdownId(), QStringLiteral("dropdown_%1").arg(n + 1));
    }

    // The geometry is reported in window coordinates, here (40,30) with size 120x20. "plum" is
    // reported as selectedIndex 2. The removal carries an empty item list and zeroed fields. x and
    // selectedIndex are compared as Value(qint64(0)), so they must be integers rather than
    // doubles.
    void hoveringSendsTheUpdateAndLeavingTheRemoval()
    {
        QWidget window;
        window.resize(300, 120);
        auto *button = new NativeDropdownButton(fruit(), QStringLiteral("plum"), {}, new QLabel(QStringLiteral("Plum")),
                                                {}, &window);
        button->setGeometry(40, 30, 120, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        hover(button, true);
        // Waiting for exactly one call confirms that entering sends a single update.
        QTRY_COMPARE(_host->dropdownCalls.size(), 1);
        QCOMPARE(_host->dropdownCalls.last().method, QStringLiteral("updateNativeDropdown"));
        engine::ValueMap update = lastDropdownUpdate();
        QCOMPARE(update.value("dropdownId").toString(), button->dropdownId());
        QCOMPARE(update.value("x").toDouble(), 40.0);
        QCOMPARE(update.value("y").toDouble(), 30.0);
        QCOMPARE(update.value("width").toDouble(), 120.0);
        QCOMPARE(update.value("height").toDouble(), 20.0);
        QCOMPARE(update.value("selectedIndex").toLongLong(), 2);
        QCOMPARE(update.value("enabled").toBool(), true);
        QCOMPARE(update.value("remove").toBool(), false);
        QCOMPARE(update.value("pullsDown").toBool(), false);
        const engine::ValueList items = update.value("items").toList();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[1].toMap().value("title").toString(), QStringLiteral("Pear"));
        QCOMPARE(items[1].toMap().value("enabled").toBool(), false);

        hover(button, false);
        QTRY_COMPARE(_host->dropdownCalls.size(), 2);
        update = lastDropdownUpdate();
        QCOMPARE(update.value("remove").toBool(), true);
        QCOMPARE(update.value("items").toList().size(), 0);
        QCOMPARE(update.value("x"), engine::Value(qint64(0)));
        QCOMPARE(update.value("selectedIndex"), engine::Value(qint64(0)));
        QCOMPARE(update.value("enabled").toBool(), false);
        QCOMPARE(update.value("pullsDown").toBool(), false);
    }

    void aValueOfNoneSendsSelectedIndexMinusOne_data()
    {
        QTest::addColumn<engine::Value>("value");
        QTest::newRow("none") << engine::Value();
        QTest::newRow("matches no item") << engine::Value(QStringLiteral("cherry"));
    }
    // A value that is absent and a value matching no item both give selectedIndex -1.
    void aValueOfNoneSendsSelectedIndexMinusOne()
    {
        QFETCH(engine::Value, value);
        QWidget window;
        window.resize(200, 60);
        auto *button = new NativeDropdownButton(fruit(), value, {}, new QLabel(QStringLiteral("?")), {}, &window);
        button->setGeometry(10, 10, 100, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        hover(button, true);
        QTRY_COMPARE(_host->dropdownCalls.size(), 1);
        QCOMPARE(lastDropdownUpdate().value("selectedIndex").toLongLong(), -1);
    }

    // The button is never shown, so no enter or leave happens. The 30 ms wait gives any queued
    // call time to arrive, and none is expected.
    void leavingBeforeALayoutExistsSendsNothing()
    {
        NativeDropdownButton button(fruit(), {}, {}, new QLabel(QStringLiteral("?")), {});
        QVERIFY(!button.isVisible());
        QTest::qWait(30);
        QCOMPARE(_host->dropdownCalls.size(), 0);
    }

    // The handler receives the item's value, not its index, so index 2 gives "plum". Rejected
    // events still return success. selectedIndex stays at 0 ("apple") because selecting does not
    // change what the button shows.
    void selectionsCallTheHandlerOnce()
    {
        QList<engine::Value> chosen;
        NativeDropdownButton button(fruit(), QStringLiteral("apple"),
                                    [&chosen](const engine::Value &value) { chosen.append(value); },
                                    new QLabel(QStringLiteral("Apple")), {});
        // Sends the event straight to the channel instance, bypassing the host.
        auto select = [&](const engine::Value &arguments) {
            return DropdownChannel::instance().handleEvent({QStringLiteral("onDropdownMenuSelected"), arguments});
        };
        QVERIFY(select(engine::ValueMap{{"id", button.dropdownId()}, {"index", qint64(2)}}).isSuccess());
        QCOMPARE(chosen, QList<engine::Value>{QStringLiteral("plum")});
        // An unknown id, an index out of range, and an argument that is not a map are ignored.
        QVERIFY(select(engine::ValueMap{{"id", QStringLiteral("dropdown_999999")}, {"index", qint64(0)}}).isSuccess());
        QVERIFY(select(engine::ValueMap{{"id", button.dropdownId()}, {"index", qint64(3)}}).isSuccess());
        QVERIFY(select(engine::ValueMap{{"id", button.dropdownId()}, {"index", qint64(-1)}}).isSuccess());
        QVERIFY(select(engine::ValueList{button.dropdownId(), qint64(0)}).isSuccess());
        QCOMPARE(chosen.size(), 1);
        // The shown value does not change until the owner sets it.
        QCOMPARE(button.selectedIndex(), 0);
    }

    // After DropdownChannel::initialize(), a method invoked on the fake host's dropdown side
    // reaches the button's handler. QTRY_COMPARE allows for later delivery, and index 0 gives
    // "apple".
    void theHostsChoiceArrivesOverTheChannel()
    {
        DropdownChannel::initialize();
        QList<engine::Value> chosen;
        NativeDropdownButton button(fruit(), {}, [&chosen](const engine::Value &value) { chosen.append(value); },
                                    new QLabel(QStringLiteral("?")), {});
        _host->dropdown.invokeMethod(QStringLiteral("onDropdownMenuSelected"),
                                     engine::ValueMap{{"id", button.dropdownId()}, {"index", qint64(0)}});
        QTRY_COMPARE(chosen, QList<engine::Value>{QStringLiteral("apple")});
    }

    // With these construction options, the update reports pullsDown as true. Deleting the button
    // while it is hovered sends one more call, a removal.
    void disposingAHoveredDropdownRemovesIt()
    {
        QWidget window;
        window.resize(200, 60);
        auto *button = new NativeDropdownButton(fruit(), {}, {}, new IconView(QStringLiteral("ellipsis"), 14),
                                                {true, true, true, std::nullopt}, &window);
        button->setGeometry(10, 10, 40, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        hover(button, true);
        QTRY_COMPARE(_host->dropdownCalls.size(), 1);
        QCOMPARE(lastDropdownUpdate().value("pullsDown").toBool(), true);
        // The id is read before the delete because the button no longer exists afterwards.
        const QString id = button->dropdownId();
        delete button;
        QTRY_COMPARE(_host->dropdownCalls.size(), 2);
        QCOMPARE(lastDropdownUpdate().value("dropdownId").toString(), id);
        QCOMPARE(lastDropdownUpdate().value("remove").toBool(), true);
    }

    // Tooltip ids count separately from dropdown ids, using the "tooltip_" prefix and the same
    // one-step increase.
    void tooltipsHaveTheirOwnIdsAndRemoveThemselves()
    {
        QWidget window;
        window.resize(200, 100);
        auto *first = new NativeTooltip(new QLabel(QStringLiteral("a")), QStringLiteral("First"), &window);
        auto *second = new NativeTooltip(new QLabel(QStringLiteral("b")), QStringLiteral("Second"), &window);
        const int n = first->tooltipId().mid(QStringLiteral("tooltip_").size()).toInt();
        QCOMPARE(second->tooltipId(), QStringLiteral("tooltip_%1").arg(n + 1));
        first->setGeometry(10, 20, 50, 30);
        second->setGeometry(100, 20, 50, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The pointer hovers the wrapped label. The update reports the tooltip's own position,
        // (10,20).
        hover(first->child(), true);
        QTRY_COMPARE(_host->tooltipCalls.size(), 1);
        engine::ValueMap update = _host->tooltipCalls.last().arguments.toMap();
        QCOMPARE(update.value("tooltipId").toString(), first->tooltipId());
        QCOMPARE(update.value("text").toString(), QStringLiteral("First"));
        QCOMPARE(update.value("x").toDouble(), 10.0);
        QCOMPARE(update.value("y").toDouble(), 20.0);
        QCOMPARE(update.value("remove").toBool(), false);

        // Disposing the hovered tooltip removes its rectangle.
        const QString id = first->tooltipId();
        delete first;
        QTRY_COMPARE(_host->tooltipCalls.size(), 2);
        update = _host->tooltipCalls.last().arguments.toMap();
        QCOMPARE(update.value("tooltipId").toString(), id);
        QCOMPARE(update.value("remove").toBool(), true);
    }
};

QTEST_MAIN(TestNativeControlsClient)
#include "test_native_controls_client.moc"
