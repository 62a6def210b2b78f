#pragma once

#include "engine/value.h"

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class RequestRouter;

// The status item in the system tray and its fixed menu. Whether it exists follows the `showMenuBarIcon`
// setting; without a tray on the desktop the item waits unseen until one appears, and the program runs on.
class StatusMenu : public QObject
{
    Q_OBJECT
public:
    // Tags of the menu's items as the app library knows them.
    static constexpr int showTag = 1;
    static constexpr int hideTag = 2;
    static constexpr int aboutTag = 3;
    static constexpr int quitTag = -1;

    explicit StatusMenu(QObject *parent = nullptr);
    ~StatusMenu() override;

    // Creates the item (or keeps the existing one) with a fresh menu and image, or removes it, as the setting says.
    void setupMenuBar();
    // Removes the item; returns whether there was one.
    bool removeStatusItem();
    bool hasStatusItem() const { return _trayIcon != nullptr; }
    // "setTrayIcon": bytes of an image file. Undecodable bytes clear the image.
    void setImageData(const QByteArray &bytes);

    QSystemTrayIcon *trayIcon() const { return _trayIcon.get(); }
    QMenu *menu() const { return _menu.get(); }

Q_SIGNALS:
    // Show, Hide, About Dropnest and Quit, by tag.
    void itemClicked(int tag);
    // "Settings…": there is no global menu bar, so the tray menu carries it.
    void settingsRequested();

private:
    void buildMenu();

    // Declared before the tray icon so that the icon, which shows the menu, goes first.
    std::unique_ptr<QMenu> _menu;
    std::unique_ptr<QSystemTrayIcon> _trayIcon;
};

// The drop channel's "setTrayIcon".
void registerStatusItemRequests(RequestRouter &router, StatusMenu &statusMenu);
