#include "library/app/main_drop/shelf_items.h"

#include "library/state.h"

ItemSet withAdded(const ItemSet &set, const QStringList &added)
{
    ItemSet next = set;
    next.insertAll(added);
    return next;
}

void pinItems(const QStringList &added)
{
    items() = withAdded(items(), added);
    selectedItems() = withAdded(selectedItems(), added);
}
