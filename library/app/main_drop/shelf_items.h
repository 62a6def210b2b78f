#pragma once

#include "library/utils/observable.h"

#include <QStringList>

// Pinning: `items` and `selectedItems` each become a new set of their old elements followed by those of `added`
// not yet present, so newly pinned items are selected, and an item pinned again keeps one copy and is selected.
void pinItems(const QStringList &added);

// `set` followed by the elements of `added` it does not hold yet.
ItemSet withAdded(const ItemSet &set, const QStringList &added);
