#pragma once

#include "engine/value.h"

#include <functional>

// Where a part of the host sends the events it has for the app library.
using EventSink = std::function<void(const QString &event, const engine::Value &arguments)>;
