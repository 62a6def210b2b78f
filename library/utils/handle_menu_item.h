#pragma once

#include <QCoroTask>

// Showing and hiding the panel, and the status menu's clicks.
QCoro::Task<> showApp();
QCoro::Task<> hideApp();
QCoro::Task<> resetFrameAndHide();

// Tags of the status menu: 1 Show, 2 Hide, 3 About; any other tag does nothing.
QCoro::Task<> handleMenuItemClicked(int tag);
