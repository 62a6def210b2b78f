#include "library/app/main_drop/drop_actions.h"

#include <algorithm>

const QList<DropAction> &allDropActions()
{
    static const QList<DropAction> actions{DropAction::title, DropAction::removeSelected, DropAction::copyLink,
                                           DropAction::unselectAl, DropAction::selectAll};
    return actions;
}

QString dropActionTitle(DropAction action)
{
    switch (action) {
    case DropAction::title:
        return QStringLiteral("Actions");
    case DropAction::removeSelected:
        return QStringLiteral("Remove All Selected Items");
    case DropAction::copyLink:
        return QStringLiteral("Copy Link to Clipboard");
    case DropAction::unselectAl:
        return QStringLiteral("Unselect All Items");
    case DropAction::selectAll:
        return QStringLiteral("Select All Items");
    }
    return {};
}

bool isDropActionEnabled(DropAction action, const ItemSet &items, const ItemSet &selected)
{
    switch (action) {
    case DropAction::title:
        return false;
    case DropAction::removeSelected:
    case DropAction::copyLink:
        return !items.isEmpty();
    case DropAction::unselectAl:
        return !selected.isEmpty();
    case DropAction::selectAll:
        return std::any_of(items.begin(), items.end(), [&selected](const QString &item) {
            return !selected.contains(item);
        });
    }
    return false;
}
