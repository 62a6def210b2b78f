#include "host/status_menu.h"

#include "host/host_log.h"
#include "host/request_router.h"
#include "host/settings_bridge.h"
#include "host/settings_table.h"
#include "host/tray_icon_image.h"

#include <QCursor>
#include <QMenu>
#include <QMetaMethod>
#include <QSystemTrayIcon>

StatusMenu::StatusMenu(QObject *parent) : QObject(parent) {}

StatusMenu::~StatusMenu() = default;

void StatusMenu::setupMenuBar()
{
    printLine(QStringLiteral("[SETTINGS] setupMenuBar called"));
    qCInfo(lcHost).noquote() << "[SETTINGS] setupMenuBar called";

    const engine::Value stored = SettingsBridge::getSetting(QString::fromLatin1(settingsKeys::showMenuBarIcon));
    const bool show = engine::isBool(stored) ? stored.toBool() : true;
    const QString word = show ? QStringLiteral("true") : QStringLiteral("false");
    printLine(QStringLiteral("[SETTINGS] showMenuBarIcon value from SettingsBridge: ") + word);
    qCInfo(lcHost).noquote() << QStringLiteral("[SETTINGS] showMenuBarIcon value from SettingsBridge: %1").arg(word);

    if (!show) {
        qCInfo(lcHost).noquote() << "[SETTINGS] Hiding status item because showMenuBarIcon is false";
        if (removeStatusItem())
            qCInfo(lcHost).noquote() << "[SETTINGS] Status item removed";
        else
            qCInfo(lcHost).noquote() << "[SETTINGS] Status item was already nil";
        return;
    }

    qCInfo(lcHost).noquote() << "[SETTINGS] Creating status item because showMenuBarIcon is true";
    if (_trayIcon) {
        qCInfo(lcHost).noquote() << "[SETTINGS] Status item already exists";
    } else {
        _trayIcon = std::make_unique<QSystemTrayIcon>();
        _trayIcon->setToolTip(QStringLiteral("Dropnest"));
        // A click on the item opens its menu, as a menu-bar item does; the context click does so by itself.
        connect(_trayIcon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && _menu)
                _menu->popup(QCursor::pos());
        });
        qCInfo(lcHost).noquote() << "[SETTINGS] Created new status item";
    }

    buildMenu();
    const trayIconImage::Loaded image = trayIconImage::load();
    _trayIcon->setIcon(image.icon);
    qCInfo(lcHost).noquote() << image.logLine;
    _trayIcon->show();
    qCInfo(lcHost).noquote() << "[SETTINGS] Status item created and menu configured";
}

void StatusMenu::buildMenu()
{
    auto menu = std::make_unique<QMenu>();
    const auto addItem = [&](const QString &title, int tag) {
        QAction *action = menu->addAction(title);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { Q_EMIT itemClicked(tag); });
    };
    addItem(QStringLiteral("Show"), showTag);
    addItem(QStringLiteral("Hide"), hideTag);
    addItem(QStringLiteral("About Dropnest"), aboutTag);
    QAction *settings = menu->addAction(QStringLiteral("Settings…"));
    connect(settings, &QAction::triggered, this, &StatusMenu::settingsRequested);
    // Usable only once something opens the settings window.
    connect(menu.get(), &QMenu::aboutToShow, this, [this, settings] {
        settings->setEnabled(isSignalConnected(QMetaMethod::fromSignal(&StatusMenu::settingsRequested)));
    });
    addItem(QStringLiteral("Quit"), quitTag);

    _trayIcon->setContextMenu(menu.get());
    _menu = std::move(menu);
}

bool StatusMenu::removeStatusItem()
{
    if (!_trayIcon)
        return false;
    _trayIcon->hide();
    _trayIcon.reset();
    _menu.reset();
    return true;
}

void StatusMenu::setImageData(const QByteArray &bytes)
{
    // With the item switched off there is nothing to draw on; the next set-up draws the bundled image anyway.
    if (!_trayIcon)
        return;
    const QImage image = QImage::fromData(bytes);
    _trayIcon->setIcon(image.isNull() ? QIcon() : trayIconImage::templateIcon(image));
}

void registerStatusItemRequests(RequestRouter &router, StatusMenu &statusMenu)
{
    router.on(QStringLiteral("setTrayIcon"), [&statusMenu](const engine::Value &arguments, const RequestRouter::Reply &reply) {
        if (engine::isBytes(arguments))
            statusMenu.setImageData(arguments.toByteArray());
        reply(engine::MethodResult::success());
    });
}
