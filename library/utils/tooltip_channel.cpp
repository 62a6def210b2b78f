#include "library/utils/tooltip_channel.h"

#include "library/utils/app_context.h"

TooltipChannel::TooltipChannel()
    : _channel(std::make_unique<engine::MethodChannel>(QString::fromLatin1(channelName), appContext::messenger()))
{
}

TooltipChannel &TooltipChannel::instance()
{
    static TooltipChannel channel;
    return channel;
}

void TooltipChannel::updateTooltip(const engine::ValueMap &arguments)
{
    _channel->invokeMethod(QStringLiteral("updateTooltip"), arguments);
}

TooltipManager &TooltipManager::instance()
{
    static TooltipManager manager;
    return manager;
}

QString TooltipManager::registerTooltip(NativeTooltip *state)
{
    return _tooltips.add(state);
}

void TooltipManager::unregisterTooltip(const QString &id)
{
    _tooltips.remove(id);
}
