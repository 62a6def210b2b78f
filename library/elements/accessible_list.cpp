/*
 * Exposes the rows of a hand-painted list as child accessibility interfaces that have no widgets.
 * ListInterface, built by the factory through describeList, creates a RowInterface for each row
 * key on first request, registers it with QAccessible and caches its id by key, so repeated
 * queries return the same row object. Each row reads its data through a pointer to its list
 * interface's ListRows and finds its current index by key, so it survives reordering. rowsChanged
 * deletes the interfaces whose keys are gone and posts ObjectReorder. The list interface also
 * deletes every row it registered when it is destroyed.
 */
#include "library/elements/accessible_list.h"

#include "library/elements/accessible_interface.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

namespace accessibility {

namespace {

class ListInterface;

// One row: no widget of its own, found again by its key when rows move.
class RowInterface : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The index is only a first guess; index() confirms it by key.
    RowInterface(QWidget *list, const ListRows *rows, QString key, int index)
        : _list(list), _rows(rows), _key(std::move(key)), _hint(index)
    {
    }

    const QString &key() const { return _key; }

    // Where the row is now; -1 when it is gone.
    int index() const
    {
        // The QPointer is null once the list widget is destroyed, so the row then counts as gone.
        if (!_list)
            return -1;
        const int count = _rows->count();
        // Checks the cached position first and scans by key only when the row moved. For example,
        // row "b" has hint 1; after a row is inserted at the front, key(1) is "a", the scan finds
        // "b" at 2, and the hint becomes 2.
        if (_hint >= 0 && _hint < count && _rows->key(_hint) == _key)
            return _hint;
        for (int i = 0; i < count; ++i) {
            if (_rows->key(i) == _key) {
                _hint = i;
                return i;
            }
        }
        return -1;
    }

    bool isValid() const override { return index() >= 0; }
    // A row has no QObject; its interface lives until the list deletes it by id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _list ? _list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return _list ? QAccessible::queryAccessibleInterface(_list) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    // The role comes from ListRows and is ListItem unless it is set there.
    QAccessible::Role role() const override { return _rows->role; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text kind) const override
    {
        const int i = index();
        if (i < 0)
            return {};
        if (kind == QAccessible::Name)
            return _rows->name(i);
        if (kind == QAccessible::Description && _rows->description)
            return _rows->description(i);
        return {};
    }

    QRect rect() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        // The callback's rectangle is in the list's coordinates; only its top-left corner is
        // mapped to the screen, and the size is kept.
        const QRect local = _rows->rect(i);
        return QRect(_list->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        // Starts from empty states rather than a widget's, since the row has no widget.
        QAccessible::State state;
        const int i = index();
        if (i < 0) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.invisible = !_list->isVisible();
        state.disabled = !_list->isEnabled();
        // Rows scrolled out of view are there but not showing.
        state.offscreen = !_list->visibleRegion().intersects(_rows->rect(i));
        if (_rows->state)
            _rows->state(i, state);
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered; without this cast the bus could not reach Press on
        // a row.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return _rows->press ? QStringList{pressAction()} : QStringList();
    }

    void doAction(const QString &action) override
    {
        const int i = index();
        // Press acts only on a row that still exists in an enabled list, as a click would.
        if (action == pressAction() && _rows->press && i >= 0 && _list->isEnabled())
            _rows->press(i);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        return action == pressAction() && _rows->press ? QStringList{QStringLiteral("Space")} : QStringList();
    }

private:
    QPointer<QWidget> _list;
    const ListRows *_rows;
    QString _key;
    // Mutable so that the const index() can remember where it last found the row.
    mutable int _hint;
};

// The list: its rows are its children; its own widgets (viewport, scroll bars) are not shown to the reader.
class ListInterface : public ControlInterface
{
public:
    ListInterface(QWidget *list, Control control, ListRows rows)
        : ControlInterface(list, std::move(control)), _rows(std::move(rows))
    {
    }

    ~ListInterface() override
    {
        // Deletes every row interface this list registered.
        for (QAccessible::Id id : std::as_const(_ids))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The children are exactly the rows; the viewport and scroll bars are left out.
    int childCount() const override { return _rows.count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= _rows.count())
            return nullptr;
        const QString key = _rows.key(index);
        // The same key returns the same registered interface, so the reader keeps its place across
        // queries.
        if (const auto it = _ids.constFind(key); it != _ids.constEnd())
            return QAccessible::accessibleInterface(*it);
        // Creates the row on first request with `index` as its hint and stores its registered id
        // under the key.
        auto *row = new RowInterface(widget(), &_rows, key, index);
        _ids.insert(key, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const RowInterface *>(child);
        // Only rows whose key this list has registered get an index, and that index is where the
        // row is now.
        return row && _ids.contains(row->key()) ? row->index() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Maps the screen point into list coordinates and returns the first row whose rectangle
        // holds it, creating that row's interface if needed.
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0, count = _rows.count(); i < count; ++i) {
            if (_rows.rect(i).contains(local))
                return child(i);
        }
        return nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        for (int i = 0, count = _rows.count(); i < count; ++i) {
            // Only the callback's focused flag counts; the first focused row wins.
            QAccessible::State state;
            if (_rows.state)
                _rows.state(i, state);
            if (state.focused)
                return child(i);
        }
        return nullptr;
    }

    void forgetGoneRows()
    {
        // Collects the keys present now and deletes only the interfaces for keys missing from that
        // set, so rows that merely moved keep theirs.
        QSet<QString> present;
        for (int i = 0, count = _rows.count(); i < count; ++i)
            present.insert(_rows.key(i));
        for (auto it = _ids.begin(); it != _ids.end();) {
            if (present.contains(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(*it);
            it = _ids.erase(it);
        }
    }

private:
    ListRows _rows;
    mutable QHash<QString, QAccessible::Id> _ids;
};

ListInterface *listInterface(QWidget *list)
{
    // Null while no client is active, so the announce functions create no rows; the dynamic_cast
    // also gives null for a widget not described as a list.
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<ListInterface *>(QAccessible::queryAccessibleInterface(list));
}

} // namespace

void describeList(QWidget *list, Control control, ListRows rows)
{
    control.hidesChildren = true;
    registerInterface(list, [control = std::move(control), rows = std::move(rows)](QWidget *w) {
        return new ListInterface(w, control, rows);
    });
}

void rowsChanged(QWidget *list)
{
    if (ListInterface *iface = listInterface(list)) {
        // Forgets the gone rows before the event, so listeners that query again see only current
        // rows.
        iface->forgetGoneRows();
        QAccessibleEvent event(list, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void announceRowStateChange(QWidget *list, int index, QAccessible::State changed)
{
    ListInterface *iface = listInterface(list);
    // child() may create the row's interface here; an index out of range yields null and no event.
    QAccessibleInterface *row = iface ? iface->child(index) : nullptr;
    if (!row)
        return;
    QAccessibleStateChangeEvent event(row, changed);
    QAccessible::updateAccessibility(&event);
}

void announceRowFocus(QWidget *list, int index)
{
    ListInterface *iface = listInterface(list);
    QAccessibleInterface *row = iface ? iface->child(index) : nullptr;
    if (!row)
        return;
    QAccessibleEvent event(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace accessibility
