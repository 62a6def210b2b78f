#pragma once

#include <Qt>

// What a key pressed in the shelf asks for. Arrows move between items (up and down by a row in the grid), Home
// and End go to the ends, Space toggles the focused item's selection, Ctrl+A selects all, Delete or Backspace
// removes the selected items and Enter opens the focused one. Anything else is left to the panel (Escape hides
// it there).
struct ShelfKey {
    enum class Command { none, move, toggle, selectAll, remove, open };

    Command command = Command::none;
    int target = -1; // the item to focus, for `move`

    // `current`: the focused item (-1 for none); `columns`: items per row as drawn.
    static ShelfKey forKey(int key, Qt::KeyboardModifiers modifiers, int current, int count, int columns);
};
