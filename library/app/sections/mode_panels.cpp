#include "library/app/sections/mode_panels.h"

QWidget *createModePanel(AppMode mode)
{
    switch (mode) {
    default:
        return nullptr;
    }
}
