#pragma once

#include <QCoroTask>

// The app library's start-up: initialises the services in order, places the panel and starts the screens.
QCoro::Task<> appMain();
