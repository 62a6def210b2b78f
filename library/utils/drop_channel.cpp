#include "library/utils/drop_channel.h"

#include "library/app/outside_pins.h"
#include "library/utils/app_context.h"
#include "library/utils/async.h"
#include "library/utils/channel_call.h"
#include "library/utils/handle_menu_item.h"
#include "library/utils/logger.h"

using engine::MethodCall;
using engine::MethodResult;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

MethodResult argumentError(const QString &message)
{
    return MethodResult::error(QStringLiteral("INVALID_ARGUMENT"), message);
}

// Called inside a catch block: raises the failure being handled again in the caller's own words. (A helper
// coroutine taking the request as a lambda would be neater, but GCC 12 destroys a lambda passed by value to a
// coroutine inside a co_await expression twice.)
[[noreturn]] void rethrowWrapped(const QString &hostPrefix, const QString &unexpectedPrefix)
{
    try {
        throw;
    } catch (const PlatformException &error) {
        throw std::runtime_error(QString(hostPrefix + error.message).toStdString());
    } catch (const std::exception &error) {
        throw std::runtime_error(QString(unexpectedPrefix + errorText(error)).toStdString());
    }
}

} // namespace

DropChannel::DropChannel(engine::MessengerEndpoint *messenger)
    : _channel(std::make_unique<engine::MethodChannel>(QString::fromLatin1(channelName), messenger))
{
    _channel->setMethodCallHandler(
        [this](const MethodCall &call, const engine::MethodChannel::ResultCallback &reply) { reply(handleEvent(call)); });
}

void DropChannel::removeListener(DragDropListener *listener)
{
    listeners.removeAll(listener);
}

DropChannel::CallbackId DropChannel::addCliOutputCallback(OutputCallback callback)
{
    _outputCallbacks.append({++_nextCallbackId, std::move(callback)});
    return _nextCallbackId;
}

DropChannel::CallbackId DropChannel::addCliErrorCallback(OutputCallback callback)
{
    _errorCallbacks.append({++_nextCallbackId, std::move(callback)});
    return _nextCallbackId;
}

DropChannel::CallbackId DropChannel::addFileIconChangedCallback(OutputCallback callback)
{
    _fileIconCallbacks.append({++_nextCallbackId, std::move(callback)});
    return _nextCallbackId;
}

void DropChannel::removeCliOutputCallback(CallbackId id)
{
    _outputCallbacks.removeIf([id](const Callback &c) { return c.id == id; });
}

void DropChannel::removeCliErrorCallback(CallbackId id)
{
    _errorCallbacks.removeIf([id](const Callback &c) { return c.id == id; });
}

// ---- requests ----

QCoro::Task<> DropChannel::setFrame(QRectF frame, bool animate)
{
    // Arguments are built before co_await: GCC 12 miscompiles brace lists inside a co_await expression.
    const ValueList arguments{frame.x(), frame.y(), frame.right() - frame.x(), frame.bottom() - frame.y(), animate};
    co_await callMethod(*_channel, QStringLiteral("setFrame"), arguments);
}

QCoro::Task<QPointF> DropChannel::center()
{
    const Value reply = co_await callMethod(*_channel, QStringLiteral("center"));
    if (!engine::isNumberList(reply, 2))
        throw std::runtime_error("center: the host replied " + engine::describe(reply).toStdString());
    const ValueList point = reply.toList();
    co_return QPointF(point[0].toDouble(), point[1].toDouble());
}

QCoro::Task<> DropChannel::setMinimumSize(QSizeF size)
{
    const ValueList arguments{size.width(), size.height()};
    co_await callMethod(*_channel, QStringLiteral("setMinimumSize"), arguments);
}

QCoro::Task<> DropChannel::setVisible(bool visible)
{
    co_await callMethod(*_channel, QStringLiteral("setVisible"), visible);
}

QCoro::Task<> DropChannel::startDragging()
{
    co_await callMethod(*_channel, QStringLiteral("startDragging"));
}

QCoro::Task<> DropChannel::setTrayIcon(QByteArray png)
{
    co_await callMethod(*_channel, QStringLiteral("setTrayIcon"), png);
}

QCoro::Task<QString> DropChannel::getAppVersion()
{
    try {
        const Value reply = co_await callMethod(*_channel, QStringLiteral("getAppVersion"));
        co_return reply.toString();
    } catch (const std::exception &) {
        rethrowWrapped(QStringLiteral("Error getting app version: "),
                       QStringLiteral("Unexpected error getting app version: "));
    }
}

QCoro::Task<QByteArray> DropChannel::getFileIcon(QString path)
{
    const Value reply = co_await callMethod(*_channel, QStringLiteral("getFileIcon"), path);
    co_return reply.toByteArray();
}

QCoro::Task<> DropChannel::setDropTarget(QRectF rect, QString label)
{
    const ValueList arguments{rect.left(), rect.top(), rect.width(), rect.height(), label};
    co_await callMethod(*_channel, QStringLiteral("setDropTarget"), arguments);
}

QCoro::Task<> DropChannel::removeDropTarget(QString label)
{
    const ValueList arguments{label};
    co_await callMethod(*_channel, QStringLiteral("removeDropTarget"), arguments);
}

void DropChannel::performDragSession(const QStringList &paths)
{
    _channel->invokeMethod(QStringLiteral("performDragSession"), QVariant(paths).toList());
}

QCoro::Task<QString> DropChannel::shareXFiles(QStringList files)
{
    const ValueList arguments = QVariant(files).toList();
    try {
        const Value reply = co_await callMethod(*_channel, QStringLiteral("shareXFiles"), arguments);
        co_return reply.toString();
    } catch (const std::exception &) {
        rethrowWrapped(QStringLiteral("Error sharing files: "), QStringLiteral("Unexpected error sharing files: "));
    }
}

QCoro::Task<ValueMap> DropChannel::startProcess(QString command, QStringList arguments, ProcessKind kind,
                                                std::optional<QString> standardInput)
{
    // "kind" and "stdin" are entries hosts that do not know them ignore.
    ValueMap request{{QStringLiteral("command"), command},
                     {QStringLiteral("arguments"), QVariant(arguments).toList()},
                     {QStringLiteral("kind"),
                      kind == ProcessKind::processing ? QStringLiteral("processing") : QStringLiteral("probe")}};
    if (standardInput)
        request.insert(QStringLiteral("stdin"), *standardInput);
    try {
        const Value reply = co_await callMethod(*_channel, QStringLiteral("startProcess"), request);
        if (!engine::isMap(reply))
            throw std::runtime_error("the host replied " + engine::describe(reply).toStdString());
        co_return reply.toMap();
    } catch (const std::exception &) {
        rethrowWrapped(QStringLiteral("Error starting process: "),
                       QStringLiteral("Unexpected error starting process: "));
    }
}

QCoro::Task<bool> DropChannel::cancelProcess()
{
    try {
        const Value reply = co_await callMethod(*_channel, QStringLiteral("cancelProcess"));
        co_return reply.toBool();
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("Error canceling process: ") + errorText(error), LogLevel::error);
        co_return false;
    }
}

QCoro::Task<bool> DropChannel::isProcessRunning()
{
    try {
        const Value reply = co_await callMethod(*_channel, QStringLiteral("isProcessRunning"));
        co_return engine::isBool(reply) && reply.toBool();
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<Value> DropChannel::invoke(QString method, Value arguments)
{
    co_return co_await callMethod(*_channel, method, arguments);
}

// ---- events ----

MethodResult DropChannel::broadcast(const std::function<void(DragDropListener *)> &call)
{
    const qsizetype count = listeners.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (listeners.size() != count)
            return MethodResult::error(QStringLiteral("CONCURRENT_MODIFICATION"),
                                       QStringLiteral("Listeners changed during dispatch"));
        call(listeners[i]);
    }
    if (listeners.size() != count)
        return MethodResult::error(QStringLiteral("CONCURRENT_MODIFICATION"),
                                   QStringLiteral("Listeners changed during dispatch"));
    return MethodResult::success();
}

MethodResult DropChannel::callbacks(const QList<Callback> &list, const QString &text)
{
    const qsizetype count = list.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (list.size() != count)
            return MethodResult::error(QStringLiteral("CONCURRENT_MODIFICATION"),
                                       QStringLiteral("Callbacks changed during dispatch"));
        // A copy: a callback that removes itself would otherwise destroy the function while it runs.
        const OutputCallback callback = list[i].callback;
        callback(text);
    }
    if (list.size() != count)
        return MethodResult::error(QStringLiteral("CONCURRENT_MODIFICATION"),
                                   QStringLiteral("Callbacks changed during dispatch"));
    return MethodResult::success();
}

DragDropListener *DropChannel::listenerFor(const QString &label) const
{
    for (DragDropListener *listener : listeners) {
        if (listener->label() == label)
            return listener;
    }
    return nullptr;
}

MethodResult DropChannel::handleEvent(const MethodCall &call)
{
    const QString &name = call.method;
    const Value &args = call.arguments;

    if (name == u"dragStart")
        return broadcast([](DragDropListener *l) { l->onDragStart(); });
    if (name == u"dragConclude")
        return broadcast([](DragDropListener *l) { l->onDragConclude(); });
    if (name == u"shakeDetected") {
        if (!engine::isCoordinateList(args, 2))
            return argumentError(QStringLiteral("shakeDetected expects a list of 2 numbers"));
        const QPointF point(args.toList()[0].toDouble(), args.toList()[1].toDouble());
        return broadcast([point](DragDropListener *l) { l->shakeDetected(point); });
    }
    if (name == u"draggingSessionEnded") {
        const qint64 bits = engine::isInt(args) ? args.toLongLong() : -1;
        if (bits != qint64(DropOperation::copy) && bits != qint64(DropOperation::move))
            return argumentError(QStringLiteral("Invalid operation"));
        const auto operation = DropOperation(bits);
        return broadcast([operation](DragDropListener *l) { l->onDragSessionEnded(operation); });
    }
    if (name == u"menuItemClicked") {
        if (!engine::isInt(args))
            return argumentError(QStringLiteral("menuItemClicked expects an integer tag"));
        runDetached(handleMenuItemClicked(int(args.toLongLong())), QStringLiteral("handleMenuItemClicked"));
        return MethodResult::success();
    }
    if (name == u"pinItems") {
        if (!engine::isStringList(args) || args.toList().isEmpty())
            return argumentError(QStringLiteral("pinItems expects a list of paths"));
        pinFromOutside(args.toStringList());
        return MethodResult::success();
    }
    if (name == u"cliOutput" || name == u"cliError") {
        if (!engine::isString(args))
            return argumentError(name + QStringLiteral(" expects a string"));
        return callbacks(name == u"cliOutput" ? _outputCallbacks : _errorCallbacks, args.toString());
    }
    if (name == u"fileIconChanged") {
        if (!engine::isString(args))
            return argumentError(QStringLiteral("fileIconChanged expects a path"));
        return callbacks(_fileIconCallbacks, args.toString());
    }

    // Events addressed to one drop target by its label.
    if (name == u"dragEnter" || name == u"dragUpdated") {
        const ValueList list = args.toList();
        if (!engine::isList(args) || list.size() != 3 || !engine::isString(list[0]))
            return argumentError(name + QStringLiteral(" expects [label, x, y]"));
        const bool floats = engine::kindOf(list[1]) == engine::Kind::Double && engine::kindOf(list[2]) == engine::Kind::Double;
        if (name == u"dragUpdated" ? !floats : !(engine::isCoordinate(list[1]) && engine::isCoordinate(list[2])))
            return argumentError(name + QStringLiteral(" expects [label, x, y]"));
        DragDropListener *listener = listenerFor(list[0].toString());
        if (!listener)
            return argumentError(QStringLiteral("No drop target labelled ") + list[0].toString());
        if (name == u"dragEnter")
            listener->onDragEnter(QPointF(list[1].toDouble(), list[2].toDouble()));
        else
            listener->onDraggingUpdated();
        return MethodResult::success();
    }
    if (name == u"dragExited") {
        if (!engine::isString(args))
            return argumentError(QStringLiteral("dragExited expects a label"));
        DragDropListener *listener = listenerFor(args.toString());
        if (!listener)
            return argumentError(QStringLiteral("No drop target labelled ") + args.toString());
        listener->onDragExited();
        return MethodResult::success();
    }
    if (name == u"dragPerform") {
        const ValueList list = args.toList();
        if (!engine::isList(args) || list.size() != 2 || !engine::isString(list[0]) || !engine::isStringList(list[1]))
            return argumentError(QStringLiteral("dragPerform expects [label, [paths]]"));
        DragDropListener *listener = listenerFor(list[0].toString());
        if (!listener)
            return argumentError(QStringLiteral("No drop target labelled ") + list[0].toString());
        listener->onDragPerform(list[1].toStringList());
        return MethodResult::success();
    }

    logger().log(QStringLiteral("DropChannel: unknown method ") + name);
    return MethodResult::success();
}

DropChannel &dropChannel()
{
    // Never destroyed: the transport it is registered on goes away with the host's window, before exit.
    static auto *instance = new DropChannel(appContext::messenger());
    return *instance;
}
