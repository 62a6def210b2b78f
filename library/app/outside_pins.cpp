#include "library/app/outside_pins.h"

#include "library/app/main_drop/shelf_items.h"
#include "library/state.h"
#include "library/utils/async.h"
#include "library/utils/handle_menu_item.h"
#include "library/utils/logger.h"

namespace {

bool ready = false;
QStringList waiting;

QCoro::Task<> pinAndShow(QStringList added)
{
    logger().log(QStringLiteral("Pinning %1 items from the command line").arg(added.size()));
    // The shelf, not the About screen, shows what was pinned.
    isAboutApp() = false;
    pinItems(added);
    // A processing mode keeps its panel (and any work under way); the bare sidebar opens the shelf.
    if (appMode() == AppMode::panel)
        co_await handleModeChanged(AppMode::pin, true);
    co_await showApp();
}

} // namespace

void pinFromOutside(const QStringList &items)
{
    if (!ready) {
        waiting += items;
        return;
    }
    runDetached(pinAndShow(items), QStringLiteral("Pinning from the command line"));
}

void outsidePinsReady()
{
    ready = true;
    if (!waiting.isEmpty())
        pinFromOutside(std::exchange(waiting, {}));
}
