#pragma once

#include "library/utils/observable.h"

#include <QString>

// The entries of the section's action pull-down, in menu order. The first is the pull-down's title entry.
enum class DropAction { title, removeSelected, copyLink, unselectAl, selectAll };

const QList<DropAction> &allDropActions();
QString dropActionTitle(DropAction action);
bool isDropActionEnabled(DropAction action, const ItemSet &items, const ItemSet &selected);
