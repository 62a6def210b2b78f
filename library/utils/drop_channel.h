#pragma once

#include "engine/method_channel.h"

#include <QCoroTask>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What a tool run is to the host: "cancelProcess" stops processing runs and "isProcessRunning" counts them; probes
// (short checks such as "which") are never stopped or counted.
enum class ProcessKind { probe, processing };

// The outcome of a drag out of the panel, as the host's drag-operation bits.
enum class DropOperation { copy = 1, move = 16 };

// Receives the host's drag events. Every operation does nothing unless overridden.
class DragDropListener
{
public:
    virtual ~DragDropListener() = default;

    virtual void shakeDetected(QPointF point) {}
    virtual void onDragSessionEnded(DropOperation operation) {}
    virtual void onDragConclude() {}
    virtual void onDragStart() {}
    virtual void onDragEnter(QPointF point) {}
    virtual void onDragExited() {}
    virtual void onDragPerform(const QStringList &paths) {}
    virtual void onDraggingUpdated() {}
    // Names this listener's drop target on the host.
    virtual QString label() const = 0;
};

// The app library's one client of the drop channel: sends the requests and dispatches the host's events.
class DropChannel
{
public:
    static constexpr auto channelName = "local.dropnest.macos/drop";
    using OutputCallback = std::function<void(const QString &text)>;
    using CallbackId = quint64;

    explicit DropChannel(engine::MessengerEndpoint *messenger);

    // Owners append and remove their listeners directly.
    QList<DragDropListener *> listeners;
    void removeListener(DragDropListener *listener);

    CallbackId addCliOutputCallback(OutputCallback callback);
    CallbackId addCliErrorCallback(OutputCallback callback);
    void removeCliOutputCallback(CallbackId id);
    void removeCliErrorCallback(CallbackId id);
    // "fileIconChanged": the host has a better icon for a path (a preview made after the icon was asked for).
    CallbackId addFileIconChangedCallback(OutputCallback callback);

    // Window requests. Rectangles are in screen space: (x, y) is the lower-left corner, y grows upwards.
    QCoro::Task<> setFrame(QRectF frame, bool animate);
    QCoro::Task<QPointF> center();
    QCoro::Task<> setMinimumSize(QSizeF size);
    QCoro::Task<> setVisible(bool visible);
    QCoro::Task<> startDragging();
    QCoro::Task<> setTrayIcon(QByteArray png);

    QCoro::Task<QString> getAppVersion();
    QCoro::Task<QByteArray> getFileIcon(QString path);

    // Drop targets, in the window's space: origin top-left, y downwards.
    QCoro::Task<> setDropTarget(QRectF rect, QString label);
    QCoro::Task<> removeDropTarget(QString label);

    // Starts a drag of files out of the panel; the host sends no reply.
    void performDragSession(const QStringList &paths);
    QCoro::Task<QString> shareXFiles(QStringList files);

    // Tool runs. The reply map holds "exitCode", "output" and "error", and "cancelled" true for a processing run
    // that "cancelProcess" stopped. `standardInput`, when given, is what the tool reads on its standard input
    // (a password, which then appears on no command line).
    QCoro::Task<engine::ValueMap> startProcess(QString command, QStringList arguments,
                                               ProcessKind kind = ProcessKind::probe,
                                               std::optional<QString> standardInput = std::nullopt);
    QCoro::Task<bool> cancelProcess();
    QCoro::Task<bool> isProcessRunning();

    // Any other request on this channel, for the clients that own it.
    QCoro::Task<engine::Value> invoke(QString method, engine::Value arguments = {});

    engine::MethodChannel &channel() { return *_channel; }

    // Event dispatch, exposed for tests: what the handler answers for one host event.
    engine::MethodResult handleEvent(const engine::MethodCall &call);

private:
    struct Callback {
        CallbackId id;
        OutputCallback callback;
    };
    engine::MethodResult broadcast(const std::function<void(DragDropListener *)> &call);
    engine::MethodResult callbacks(const QList<Callback> &list, const QString &text);
    DragDropListener *listenerFor(const QString &label) const;

    std::unique_ptr<engine::MethodChannel> _channel;
    QList<Callback> _outputCallbacks;
    QList<Callback> _errorCallbacks;
    QList<Callback> _fileIconCallbacks;
    CallbackId _nextCallbackId = 0;
};

// The global client, created on first use on the app library's transport.
DropChannel &dropChannel();
