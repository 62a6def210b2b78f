#include "host/platform/display_session.h"

namespace {
const char *const platformVariable = "QT_QPA_PLATFORM";
} // namespace

DisplaySession DisplaySession::current()
{
    DisplaySession session;
    session.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                      qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland";
    session.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    session.platformChosen = !qEnvironmentVariableIsEmpty(platformVariable);
    return session;
}

DisplaySession chooseQtPlatform()
{
    DisplaySession session = DisplaySession::current();
    if (session.wayland && session.x11Display && !session.platformChosen) {
        qputenv(platformVariable, "xcb");
        session.xcbAsked = true;
    }
    return session;
}

void forgetQtPlatformChoice(const DisplaySession &session)
{
    if (session.xcbAsked)
        qunsetenv(platformVariable);
}

QString describeSession(const DisplaySession &session, const QString &platformName)
{
    QString kind = session.wayland ? (session.x11Display ? QStringLiteral("Wayland with XWayland")
                                                         : QStringLiteral("Wayland without XWayland"))
                                   : (session.x11Display ? QStringLiteral("X11") : QStringLiteral("no desktop"));
    QString line = QStringLiteral("Session: %1, running on %2").arg(kind, platformName);
    if (session.platformChosen)
        line += QStringLiteral(" (chosen by QT_QPA_PLATFORM)");
    if (platformName != u"xcb")
        return line + QStringLiteral("; shakes are not seen and the panel opens centred, not at the pointer "
                                     "(the tray and the command line work)");
    if (session.wayland)
        return line + QStringLiteral("; shakes are seen only for drags that X11 programs start");
    return line + QStringLiteral("; nothing is limited");
}
