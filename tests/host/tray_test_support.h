#pragma once

// A real system tray on the test's X server: Debian's `trayer` is an XEmbed tray host (plain Xvfb has none).

#include "host_test_support.h"

#include "host/status_menu.h"

#include <QApplication>
#include <QCoroTimer>
#include <QMenu>
#include <QSystemTrayIcon>

#include <X11/Xlib.h>

namespace trayTest {

// Called before the application exists: the tray must be the XEmbed one on this X server, never a desktop's
// D-Bus status-notifier host that the developer's session may offer.
inline void useXEmbedTray()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dropnest-test-bus");
}

inline QProcess *startTrayHost(QObject *parent)
{
    // No struts: the screen's available area stays whole for the frame checks.
    return hostTest::startX11Client(parent, QStringLiteral("trayer"),
                                    {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                     QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                     QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                                     QStringLiteral("false"), QStringLiteral("--SetPartialStrut"), QStringLiteral("false"),
                                     QStringLiteral("--transparent"), QStringLiteral("false")});
}

inline QAction *actionTitled(QMenu *menu, const QString &title)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// Where the tray host shows the status item, in root coordinates, once it has taken the item's window in; an
// empty rectangle until then. Asked of the X server itself: Qt learns an embedded window's position only from
// later configure events, so its own answer may still be the origin it had before embedding.
inline QRect trayIconArea()
{
    Display *dpy = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (const QWidget *widget : widgets) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") != 0)
            continue;
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, widget->winId(), &root, &parent, &children, &count))
            continue;
        if (children)
            XFree(children);
        XWindowAttributes attributes{};
        if (parent == root || !XGetWindowAttributes(dpy, widget->winId(), &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(dpy, widget->winId(), root, 0, 0, &x, &y, &child);
        return QRect(x, y, attributes.width, attributes.height);
    }
    return {};
}

// Opens the status item's menu with a real click on the item in the tray and clicks the entry `title`. Returns
// what went wrong, or an empty string.
inline QCoro::Task<QString> chooseFromTrayMenu(StatusMenu &statusMenu, QString title)
{
    using namespace std::chrono_literals;
    for (int tries = 0; tries < 200 && (!statusMenu.trayIcon() || trayIconArea().isEmpty()); ++tries)
        co_await QCoro::sleepFor(50ms);
    const QRect iconArea = trayIconArea();
    if (!statusMenu.trayIcon() || iconArea.isEmpty())
        co_return QStringLiteral("the status item never appeared in the tray");
    if (!hostTest::clickAt(iconArea.center(), 3))
        co_return QStringLiteral("xdotool failed");
    for (int tries = 0; tries < 200 && !statusMenu.menu()->isVisible(); ++tries)
        co_await QCoro::sleepFor(50ms);
    QMenu *menu = statusMenu.menu();
    if (!menu->isVisible())
        co_return QStringLiteral("the menu did not open on a click at %1,%2").arg(iconArea.center().x()).arg(iconArea.center().y());
    QAction *action = actionTitled(menu, title);
    if (!action)
        co_return QStringLiteral("the menu has no entry ") + title;
    // The menu may still be settling where it opened; aim once it is mapped.
    co_await QCoro::sleepFor(100ms);
    if (!hostTest::clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()), 1))
        co_return QStringLiteral("xdotool failed");
    co_return QString();
}

} // namespace trayTest
