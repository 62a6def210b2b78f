#include "library/utils/dropdown_channel.h"

#include "library/elements/native_dropdown_button.h"
#include "library/utils/app_context.h"
#include "library/utils/logger.h"

using engine::MethodCall;
using engine::MethodResult;
using engine::Value;

DropdownChannel::DropdownChannel()
    : _channel(std::make_unique<engine::MethodChannel>(QString::fromLatin1(channelName), appContext::messenger()))
{
}

DropdownChannel &DropdownChannel::instance()
{
    static DropdownChannel channel;
    return channel;
}

void DropdownChannel::initialize()
{
    DropdownChannel &self = instance();
    if (self._initialized)
        return;
    self._initialized = true;
    self._channel->setMethodCallHandler(
        [&self](const MethodCall &call, const engine::MethodChannel::ResultCallback &reply) {
            reply(self.handleEvent(call));
        });
}

void DropdownChannel::updateNativeDropdown(const engine::ValueMap &arguments)
{
    _channel->invokeMethod(QStringLiteral("updateNativeDropdown"), arguments);
}

MethodResult DropdownChannel::handleEvent(const MethodCall &call)
{
    logger().log(QStringLiteral("call: ") + call.method + QStringLiteral(", args: ") + engine::describe(call.arguments));
    if (call.method == u"onDropdownMenuSelected") {
        if (!engine::isMap(call.arguments))
            return MethodResult::success();
        const engine::ValueMap map = call.arguments.toMap();
        const Value id = map.value(QStringLiteral("id"));
        const Value index = map.value(QStringLiteral("index"));
        if (engine::isString(id) && engine::isInt(index))
            DropdownManager::instance().handleSelection(id.toString(), index.toLongLong());
        return MethodResult::success();
    }
    logger().log(QStringLiteral("unknown method: ") + call.method);
    return MethodResult::success();
}

DropdownManager &DropdownManager::instance()
{
    static DropdownManager manager;
    return manager;
}

QString DropdownManager::registerDropdown(NativeDropdownButton *state)
{
    return _dropdowns.add(state);
}

void DropdownManager::unregisterDropdown(const QString &id)
{
    _dropdowns.remove(id);
}

void DropdownManager::handleSelection(const QString &id, qint64 index)
{
    NativeDropdownButton *state = _dropdowns.find(id);
    if (!state)
        return;
    state->handleSelection(index);
}
