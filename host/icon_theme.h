#pragma once

// A bare X server and many window managers name no icon theme, and Qt then looks only in "hicolor", which holds
// no icons for file types: every file would show the same blank page. Where the session names no theme (or one
// that is not installed), an installed one is used: Adwaita, else hicolor.
void useInstalledIconThemeIfNoneIsSet();
