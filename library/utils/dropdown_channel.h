#pragma once

#include "engine/method_channel.h"

#include "library/utils/id_registry.h"

#include <memory>

class NativeDropdownButton;

// The app library's client of the dropdown channel: sends the updates of the invisible native pop-up buttons the
// host lays over drawn dropdowns, and hands the host's choices to `DropdownManager`.
class DropdownChannel
{
public:
    static constexpr auto channelName = "local.dropnest.macos/dropdown";

    static DropdownChannel &instance();
    // Installs the handler of host events; repeating it is harmless.
    static void initialize();

    // Sent without waiting; a host error is not handled.
    void updateNativeDropdown(const engine::ValueMap &arguments);

    // What the handler answers for one host event (exposed for tests).
    engine::MethodResult handleEvent(const engine::MethodCall &call);

private:
    DropdownChannel();
    std::unique_ptr<engine::MethodChannel> _channel;
    bool _initialized = false;
};

// Program-wide registry of live dropdowns by id ("dropdown_" and a counter that never repeats within a run).
class DropdownManager
{
public:
    static DropdownManager &instance();

    QString registerDropdown(NativeDropdownButton *state);
    void unregisterDropdown(const QString &id);
    // Calls the dropdown's change handler with its item at `index`; unknown ids and indices out of range are ignored.
    void handleSelection(const QString &id, qint64 index);

private:
    IdRegistry<NativeDropdownButton> _dropdowns {QStringLiteral("dropdown_")};
};
