#include "library/main.h"

#include "engine/app_entry.h"
#include "library/app/main_app.h"
#include "library/app/outside_pins.h"
#include "library/services/cli_tool_availability_service.h"
#include "library/services/settings_service.h"
#include "library/services/updater_listener.h"
#include "library/state.h"
#include "library/utils/app_context.h"
#include "library/utils/async.h"
#include "library/utils/cli.h"
#include "library/utils/drop_channel.h"
#include "library/utils/dropdown_channel.h"
#include "library/utils/logger.h"

#include <QFile>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QCoro::Task<> sendTrayIcon()
{
    QFile icon(QStringLiteral(":/assets/images/tray_icon.png"));
    if (!icon.open(QIODevice::ReadOnly))
        throw std::runtime_error("the tray icon asset is missing");
    co_await dropChannel().setTrayIcon(icon.readAll());
}

QCoro::Task<> placeSidebar()
{
    const QPointF center = co_await dropChannel().center();
    co_await dropChannel().setFrame(frameAround(center, modeInfo(AppMode::panel).windowSize), false);
}

void startScreens()
{
    QWidget *surface = appContext::surface();
    auto *root = new MainApp(surface);
    if (!surface->layout()) {
        auto *layout = new QVBoxLayout(surface);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    surface->layout()->addWidget(root);
    root->show();
}

} // namespace

QCoro::Task<> appMain()
{
    // 1. The toolkit binding is the host's QApplication; the logger starts with the first use.
    logger();
    // 2. The native dropdown channel client.
    DropdownChannel::initialize();
    // 3. The tool runner with its detection of tool paths; 4. tool availability.
    co_await initCli();
    co_await cliToolAvailability().initialize();
    SettingsService::initialize();
    // 6. The updater: feed, listener, a background check and the daily schedule, none of them waited for.
    configureUpdater();
    runDetached(sendTrayIcon(), QStringLiteral("setTrayIcon"));
    runDetached(placeSidebar(), QStringLiteral("Placing the sidebar"));
    startScreens();
    // After the placing above was asked for, so that a panel opened for pinned items is not put back.
    outsidePinsReady();
    co_return;
}

extern "C" Q_DECL_EXPORT void dropnest_app_main(const engine::AppContext *context)
{
    appContext::set(context->messenger, context->surface);
    runDetached(appMain(), QStringLiteral("Start-up"));
}
