#pragma once

#include "library/state.h"

class QWidget;

// The panel a processing mode shows in the content area: it lays the shared shelf (`DropSection::shared()`) out
// inside itself. Nullptr for the modes that show the shelf alone. The main screen owns the panel and takes the
// shelf back before deleting it.
QWidget *createModePanel(AppMode mode);

// Whether modes `a` and `b` show the same panel, which then stays as the mode changes between them.
bool sharesModePanel(AppMode a, AppMode b);
