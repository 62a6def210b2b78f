#include "library/app/main_drop/shelf_accessibility.h"

#include "library/app/main_drop/shelf_view.h"
#include "library/elements/accessible_list.h"

namespace {
// Past this many changes one "selection changed" for the whole list says more than a stream of single ones.
constexpr int announcedOneByOne = 32;

DroppedItem itemAt(const ShelfView *view, int index)
{
    DroppedItem item;
    item.item = view->items().at(index);
    item.appMode = view->appMode();
    return item;
}
} // namespace

void describeShelfForScreenReaders(ShelfView *view)
{
    accessibility::Control list;
    list.role = QAccessible::List;
    list.state = [](QAccessible::State &state) { state.multiSelectable = true; };
    accessibility::ListRows rows;
    rows.count = [view] { return int(view->items().size()); };
    rows.key = [view](int i) { return view->items().at(i); };
    rows.name = [view](int i) { return itemAt(view, i).name(); };
    rows.description = [view](int i) {
        const DroppedItem item = itemAt(view, i);
        return item.isUrlItem() ? QString() : item.item;
    };
    rows.rect = [view](int i) { return view->itemRect(i).translated(view->viewport()->pos()).toAlignedRect(); };
    rows.state = [view](int i, QAccessible::State &state) {
        state.selected = view->isSelected(view->items().at(i));
        state.focused = i == view->currentIndex() && view->hasFocus();
        // A mode that cannot take the item shows it faded; it can still be selected and removed.
        state.disabled = state.disabled || itemAt(view, i).isDisabled();
    };
    rows.press = [view](int i) { view->tapItem(i); };
    accessibility::describeList(view, std::move(list), std::move(rows));
    view->setAccessibleName(QStringLiteral("Pinned Items"));
}

void announceSelectionChange(ShelfView *view, const ItemSet &previous, const ItemSet &current)
{
    if (!QAccessible::isActive())
        return;
    QList<int> changed;
    const QStringList &items = view->items();
    for (int i = 0; i < items.size() && changed.size() <= announcedOneByOne; ++i) {
        if (previous.contains(items[i]) != current.contains(items[i]))
            changed.append(i);
    }
    if (changed.size() > announcedOneByOne) {
        QAccessibleEvent event(view, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
        return;
    }
    QAccessible::State state;
    state.selected = true;
    for (int index : changed)
        accessibility::announceRowStateChange(view, index, state);
}
