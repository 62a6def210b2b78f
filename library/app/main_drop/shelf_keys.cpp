#include "library/app/main_drop/shelf_keys.h"

#include <QtGlobal>

ShelfKey ShelfKey::forKey(int key, Qt::KeyboardModifiers modifiers, int current, int count, int columns)
{
    using Command = ShelfKey::Command;
    const Qt::KeyboardModifiers significant = modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (key == Qt::Key_A && significant == Qt::ControlModifier)
        return {Command::selectAll};
    if (significant != Qt::NoModifier || count == 0)
        return {};
    auto moveTo = [count](int target) { return ShelfKey{Command::move, qBound(0, target, count - 1)}; };
    // The first arrow press puts the focus on the first item without moving on.
    const bool none = current < 0 || current >= count;
    switch (key) {
    case Qt::Key_Left:
        return moveTo(none ? 0 : current - 1);
    case Qt::Key_Right:
        return moveTo(none ? 0 : current + 1);
    case Qt::Key_Up:
        return moveTo(none ? 0 : (current - columns >= 0 ? current - columns : current));
    case Qt::Key_Down:
        if (none)
            return moveTo(0);
        // Into a shorter last row: its last item.
        if (current / columns < (count - 1) / columns)
            return moveTo(qMin(current + columns, count - 1));
        return moveTo(current);
    case Qt::Key_Home:
        return moveTo(0);
    case Qt::Key_End:
        return moveTo(count - 1);
    case Qt::Key_Space:
        return none ? ShelfKey{} : ShelfKey{Command::toggle, current};
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return {Command::remove, none ? -1 : current};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return none ? ShelfKey{} : ShelfKey{Command::open, current};
    default:
        return {};
    }
}
