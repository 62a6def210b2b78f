#include "library/utils/handle_menu_item.h"

#include "library/state.h"
#include "library/utils/async.h"
#include "library/utils/drop_channel.h"
#include "library/utils/logger.h"

using namespace std::chrono_literals;

namespace {
QSizeF shownSize()
{
    if (isAboutApp())
        return aboutWindowSize;
    if (isCropApp())
        return cropWindowSize;
    return modeInfo(appMode()).windowSize;
}
} // namespace

QCoro::Task<> showApp()
{
    const QPointF center = co_await dropChannel().center();
    co_await dropChannel().setFrame(frameAround(center, shownSize()), true);
    co_await dropChannel().setVisible(true);
}

QCoro::Task<> hideApp()
{
    co_await resetFrameAndHide();
}

QCoro::Task<> resetFrameAndHide()
{
    co_await delay(50ms);
    const QSizeF size(appMode() == AppMode::panel ? 66 : 316, 48);
    const QPointF center = co_await dropChannel().center();
    co_await dropChannel().setFrame(frameAround(center, size), true);
    logger().log(QStringLiteral("frame adjustment complete"));
    co_await delay(200ms);
    co_await dropChannel().setVisible(false);
    logger().log(QStringLiteral("Window hidden successfully"));
}

QCoro::Task<> handleMenuItemClicked(int tag)
{
    switch (tag) {
    case 1:
        co_await showApp();
        break;
    case 2:
        co_await hideApp();
        break;
    case 3:
        isAboutApp() = true;
        runDetached(showApp(), QStringLiteral("showApp"));
        break;
    default:
        break;
    }
}
