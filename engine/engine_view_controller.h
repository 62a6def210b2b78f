#pragma once

#include "engine/messenger.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace engine {

// Owns the drawing surface and the transport, and runs the app library: loads it at run time from beside the
// executable and calls its entry point with the app side of the transport and the surface.
class EngineViewController : public QObject
{
    Q_OBJECT
public:
    explicit EngineViewController(QObject *parent = nullptr);
    ~EngineViewController() override;

    QWidget *view() const { return _view; }
    Messenger *messenger() { return &_messenger; }
    MessengerEndpoint *hostEndpoint() { return _messenger.hostEndpoint(); }

    // Loads the app library from `path` (default: libDropnestApp.so beside the executable) and starts it.
    // Returns false with `error` set when the library or its entry point cannot be loaded.
    bool runApp(QString *error, const QString &path = {});

    static QString defaultAppLibraryPath();

private:
    Messenger _messenger;
    QPointer<QWidget> _view;
    QLibrary _app;
};

} // namespace engine
