#pragma once

#include "engine/method_channel.h"

#include "library/utils/id_registry.h"

#include <memory>

class NativeTooltip;

// The app library's client of the tooltip channel: tooltip rectangles the host registers over drawn elements.
// Nothing travels back from the host on it.
class TooltipChannel
{
public:
    static constexpr auto channelName = "local.dropnest.macos/tooltip";

    static TooltipChannel &instance();

    // Sent without waiting; a host error is not handled.
    void updateTooltip(const engine::ValueMap &arguments);

private:
    TooltipChannel();
    std::unique_ptr<engine::MethodChannel> _channel;
};

// Program-wide registry of live tooltips by id ("tooltip_" and a counter that never repeats within a run).
class TooltipManager
{
public:
    static TooltipManager &instance();

    QString registerTooltip(NativeTooltip *state);
    void unregisterTooltip(const QString &id);
    NativeTooltip *tooltip(const QString &id) const { return _tooltips.find(id); }

private:
    IdRegistry<NativeTooltip> _tooltips {QStringLiteral("tooltip_")};
};
