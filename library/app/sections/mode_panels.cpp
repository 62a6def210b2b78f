/*
 * Chooses the panel for a mode. The four MiscSection modes are checked first and all get a
 * MiscSection. Minify and archive get their own panels, and every other mode gets nullptr.
 */
#include "library/app/sections/mode_panels.h"

#include "library/app/sections/minify_section.h"
#include "library/app/sections/archive_section.h"
#include "library/app/sections/misc_section.h"

QWidget *createModePanel(AppMode mode)
{
    if (MiscSection::servesMode(mode))
        return new MiscSection;
    switch (mode) {
    case AppMode::minify:
        return new MinifySection;
    case AppMode::archive:
        return new ArchiveSection;
    default:
        return nullptr;
    }
}

bool sharesModePanel(AppMode a, AppMode b)
{
    // Equal modes always share. Different modes share only when both are MiscSection modes.
    return a == b || (MiscSection::servesMode(a) && MiscSection::servesMode(b));
}
