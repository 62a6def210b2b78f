#pragma once

#include <QStringList>

// Items handed in from outside the panel (the program's command line): pinned as a drop on the Pin button pins
// them, and the panel shows them. What comes before the screens are up waits for them, so that the start-up's own
// placing of the panel does not undo the showing.
void pinFromOutside(const QStringList &items);
// The screens are up: pins that waited are done now.
void outsidePinsReady();
