#pragma once

#include "library/elements/accessible_control.h"

#include <QRect>

// A hand-painted list whose rows are no widgets of their own: each row is exposed as a child of the list with
// its own name, rectangle (where it is drawn) and states, so a screen reader reads and selects rows and a test
// finds them by name.
//
//   accessibility::ListRows rows;
//   rows.count = [this] { return int(_items.size()); };
//   rows.key = [this](int i) { return _items[i]; };          // stays the same while the row exists
//   rows.name = [this](int i) { return fileName(_items[i]); };
//   rows.rect = [this](int i) { return rowRect(i); };         // in the list widget's coordinates
//   accessibility::describeList(this, listControl, rows);
//   ... after the rows change: accessibility::rowsChanged(this);
namespace accessibility {

struct ListRows {
    std::function<int()> count;
    std::function<QString(int index)> key;
    std::function<QString(int index)> name;
    std::function<QString(int index)> description; // optional
    std::function<QRect(int index)> rect;
    // Adds selected, focused, disabled… to what every row has (selectable, focusable; offscreen when out of view).
    std::function<void(int index, QAccessible::State &state)> state;
    // The row's "Press" action (optional); selection through the bus goes through it too.
    std::function<void(int index)> press;
    QAccessible::Role role = QAccessible::ListItem;
};

// `list` becomes a list (role and states from `control`) whose children are `rows`.
void describeList(QWidget *list, Control control, ListRows rows);

// Rows came or went: forgets the rows that are gone.
void rowsChanged(QWidget *list);
// Some states of row `index` changed.
void announceRowStateChange(QWidget *list, int index, QAccessible::State changed);
// Row `index` became the focused one inside the focused list.
void announceRowFocus(QWidget *list, int index);

} // namespace accessibility
