#pragma once

class ItemSet;
class ShelfView;

// The shelf as a screen reader sees it: the list "Pinned Items" whose rows are the items, named by file name (or
// the whole address), described by their path, selected as drawn, and pressed to toggle their selection.
void describeShelfForScreenReaders(ShelfView *view);
// Tells listeners which items' selected state changed.
void announceSelectionChange(ShelfView *view, const ItemSet &previous, const ItemSet &current);
