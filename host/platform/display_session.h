#pragma once

#include <QString>

// The desktop session the program starts in. Wayland lets no program watch the pointer or place its own windows;
// where XWayland is there too, running on X11 gives both back.
struct DisplaySession {
    bool wayland = false;        // a Wayland session (WAYLAND_DISPLAY, or the session type says so)
    bool x11Display = false;     // an X server to talk to (DISPLAY): X11 itself or XWayland
    bool platformChosen = false; // the user named Qt's platform (QT_QPA_PLATFORM)
    bool xcbAsked = false;       // this program asked Qt for X11

    // Reads the environment.
    static DisplaySession current();
};

// In a Wayland session with XWayland, where the user chose no platform, asks Qt for X11 (xcb). Call before the
// application object is built.
DisplaySession chooseQtPlatform();
// Takes back the platform asked for, once the application object is built, so that programs started from here
// (a file manager, a browser) run on the session's own platform.
void forgetQtPlatformChoice(const DisplaySession &session);

// One line for the log: the session, the platform the program runs on and what does not work there.
QString describeSession(const DisplaySession &session, const QString &platformName);
