/*
 * Keeps one invisible NativePopUpButton per dropdown id over the app library's surface, driven by
 * "updateNativeDropdown" calls on the dropdown channel. Each update creates, moves, refills or
 * removes the button for its id. A click on a button builds a QMenu from its items; the chosen
 * item becomes the selected index and is sent back through the owner as "onDropdownMenuSelected"
 * with the id and index. Buttons are children of the surface, and the owner's hash maps ids to
 * them.
 */
#include "host/native_dropdowns.h"

#include <QMenu>
#include <QMouseEvent>

using engine::MethodResult;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

// All ten keys must be present with the right type and every item must be a map; the fields inside
// each item are checked later, one item at a time.
bool isValidUpdate(const Value &arguments)
{
    if (!engine::isMap(arguments))
        return false;
    const ValueMap map = arguments.toMap();
    // True only when the key exists and its value passes the test, so a present key of the wrong
    // type fails just as a missing one does.
    auto has = [&map](const char *key, bool (*test)(const Value &)) {
        const auto it = map.constFind(QLatin1String(key));
        return it != map.constEnd() && test(*it);
    };
    if (!has("items", engine::isList) || !has("x", engine::isCoordinate) || !has("y", engine::isCoordinate) ||
        !has("width", engine::isCoordinate) || !has("height", engine::isCoordinate) || !has("selectedIndex", engine::isInt) ||
        !has("dropdownId", engine::isString) || !has("enabled", engine::isBool) || !has("remove", engine::isBool) ||
        !has("pullsDown", engine::isBool))
        return false;
    const ValueList items = map.value(QStringLiteral("items")).toList();
    return std::all_of(items.begin(), items.end(), [](const Value &item) { return engine::isMap(item); });
}

} // namespace

// The channel is parented to this object and lives as long as it; any method other than
// updateNativeDropdown is answered with notImplemented.
NativeDropdowns::NativeDropdowns(engine::MessengerEndpoint *endpoint, QWidget *surface, QObject *parent)
    : QObject(parent), _channel(new engine::MethodChannel(QString::fromLatin1(channelName), endpoint, this)),
      _surface(surface)
{
    _channel->setMethodCallHandler([this](const engine::MethodCall &call,
                                          const engine::MethodChannel::ResultCallback &reply) {
        if (call.method == u"updateNativeDropdown")
            reply(updateNativeDropdown(call.arguments));
        else
            reply(MethodResult::notImplemented());
    });
}

NativeDropdowns::~NativeDropdowns() = default;

MethodResult NativeDropdowns::updateNativeDropdown(const Value &arguments)
{
    if (!isValidUpdate(arguments)) {
        return MethodResult::error(QStringLiteral("INVALID_ARGUMENTS"),
                                   QStringLiteral("Invalid arguments for updateNativeDropdown"));
    }
    const ValueMap map = arguments.toMap();
    const QString id = map.value(QStringLiteral("dropdownId")).toString();

    // Removing an unknown id still succeeds. take() drops the id at once, so a later update with
    // the same id builds a new button, while deleteLater defers the deletion to the event loop.
    if (map.value(QStringLiteral("remove")).toBool()) {
        if (NativePopUpButton *button = _buttons.take(id)) {
            button->hide();
            button->deleteLater();
        }
        return MethodResult::success();
    }

    NativePopUpButton *button = _buttons.value(id);
    // With no surface, never given or already destroyed since _surface is a QPointer, a new id
    // gets no button yet the call still reports success.
    if (!button) {
        if (!_surface)
            return MethodResult::success();
        button = new NativePopUpButton(this, _surface);
        _buttons.insert(id, button);
    }
    // The surface's coordinates are top-left and y-down like the wire's, so the rectangle needs no flip here.
    const QRectF frame(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble(),
                       map.value(QStringLiteral("width")).toDouble(), map.value(QStringLiteral("height")).toDouble());
    // toAlignedRect rounds outward to the smallest integer rectangle covering the frame: x 10.5
    // with width 20 spans 10.5 to 30.5 and becomes x 10, width 21.
    button->setGeometry(frame.toAlignedRect());
    button->show();
    button->raise();
    if (map.value(QStringLiteral("pullsDown")).toBool())
        button->setPullsDown(true);

    const ValueList entries = map.value(QStringLiteral("items")).toList();
    QList<NativePopUpButton::Item> items;
    // Items whose title is not a string or whose enabled flag is not a bool are skipped, so the
    // button's list can be shorter than the entries sent.
    for (const Value &entry : entries) {
        const ValueMap item = entry.toMap();
        const Value title = item.value(QStringLiteral("title"));
        const Value enabled = item.value(QStringLiteral("enabled"));
        if (engine::isString(title) && engine::isBool(enabled))
            items.append({title.toString(), enabled.toBool()});
    }
    button->setItems(items);
    const qint64 selected = map.value(QStringLiteral("selectedIndex")).toLongLong();
    // An out-of-range selectedIndex leaves the previous selection in place, which is 0 for a new
    // button.
    if (selected >= 0 && selected < entries.size())
        button->selectItem(int(selected));
    button->setEnabled(map.value(QStringLiteral("enabled")).toBool());
    return MethodResult::success();
}

// Reverse lookup by value; a button no longer in the hash yields a default-constructed key and
// nothing is sent.
void NativeDropdowns::handlePopUpButtonAction(NativePopUpButton *sender)
{
    const QString id = _buttons.key(sender);
    if (id.isEmpty())
        return;
    _channel->invokeMethod(QStringLiteral("onDropdownMenuSelected"),
                           ValueMap{{QStringLiteral("id"), id},
                                    {QStringLiteral("index"), qint64(sender->indexOfSelectedItem())}});
}

// Parented to the surface so it sits over it and is deleted with it; the translucent attributes
// leave the drawn dropdown visible beneath.
NativePopUpButton::NativePopUpButton(NativeDropdowns *owner, QWidget *surface) : QWidget(surface), _owner(owner)
{
    setObjectName(QStringLiteral("NativePopUpButton"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void NativePopUpButton::paintEvent(QPaintEvent *)
{
    // Invisible: the app library draws the control's face underneath.
}

void NativePopUpButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled())
        openMenu();
}

QMenu *NativePopUpButton::openMenu()
{
    // The menu is a child of the button and deletes itself on close, so each click builds a fresh
    // menu from the current items.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("NativeDropdownMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *selected = nullptr;
    // A pull-down menu's first item is its title and is not listed.
    for (int i = _pullsDown ? 1 : 0; i < _items.size(); ++i) {
        QAction *action = menu->addAction(_items[i].title);
        action->setEnabled(_items[i].enabled);
        // Only pop-up menus show check marks; the selected action is remembered so that popup can
        // place it at the control's top-left.
        if (!_pullsDown) {
            action->setCheckable(true);
            action->setChecked(i == _selectedIndex);
            if (i == _selectedIndex)
                selected = action;
        }
        connect(action, &QAction::triggered, this, [this, i] { choose(i); });
    }
    // A pull-down opens 2 pixels below the control's bottom edge; a pop-up opens over the control
    // with its selected item at the control's position.
    if (_pullsDown)
        menu->popup(mapToGlobal(QPoint(0, height() + 2)));
    else
        menu->popup(mapToGlobal(QPoint(0, 0)), selected);
    return menu;
}

void NativePopUpButton::choose(int index)
{
    // The selection is stored before reporting, so the owner reads the new index through
    // indexOfSelectedItem.
    if (index < 0 || index >= _items.size())
        return;
    _selectedIndex = index;
    _owner->handlePopUpButtonAction(this);
}
