#pragma once

#include "engine/messenger.h"

class QWidget;

// Where the app library runs: its side of the transport and the surface it draws in. Set once by the entry
// point (or by a test) before any service or screen is created.
namespace appContext {

void set(engine::MessengerEndpoint *messenger, QWidget *surface);
engine::MessengerEndpoint *messenger();
QWidget *surface();

} // namespace appContext
