#include "library/app/sections/mode_panels.h"

#include "library/app/sections/minify_section.h"

QWidget *createModePanel(AppMode mode)
{
    switch (mode) {
    case AppMode::minify:
        return new MinifySection;
    default:
        return nullptr;
    }
}
