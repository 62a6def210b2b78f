#pragma once

#include "engine/messenger.h"

class QWidget;

// The one C entry point the app library exports. The engine calls it once, on the main thread, after the
// drawing surface exists; the app library keeps the pointers for the life of the process.
namespace engine {

struct AppContext {
    MessengerEndpoint *messenger; // the app library's side of the transport
    QWidget *surface;             // the panel's content, where the app library draws its screens
};

} // namespace engine

extern "C" {
using DropnestAppEntry = void (*)(const engine::AppContext *context);
}

#define DROPNEST_APP_ENTRY_SYMBOL "dropnest_app_main"
