#include "library/utils/app_context.h"

#include <QPointer>
#include <QWidget>

namespace appContext {
namespace {
engine::MessengerEndpoint *g_messenger = nullptr;
QPointer<QWidget> g_surface;
} // namespace

void set(engine::MessengerEndpoint *messenger, QWidget *surface)
{
    g_messenger = messenger;
    g_surface = surface;
}

engine::MessengerEndpoint *messenger()
{
    Q_ASSERT_X(g_messenger, "appContext", "the app library has not been started");
    return g_messenger;
}

QWidget *surface()
{
    return g_surface;
}

} // namespace appContext
