#pragma once

#include "library/services/updater/updater.h"

// The updater's own window for a check the user asked for: the newer version with a button that opens its
// download address in the browser, "up to date", or what went wrong. Does not block; the box closes itself.
void showUpdateOutcome(const Updater::Outcome &outcome, const QString &currentVersion);
