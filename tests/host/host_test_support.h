#pragma once

// Helpers for the host's tests: each test program runs the real panel window, which loads the real app library,
// on a virtual X server of its own.

#include "engine/codec.h"
#include "host/app_delegate.h"
#include "host/main_panel_window.h"
#include "library/app/main_app.h"
#include "library/app/main_drop_app.h"
#include "library/utils/app_context.h"
#include "library/utils/drop_channel.h"
#include "library/utils/platform_exception.h"
#include "tests/support/await_task.h"

#include <QCoroTask>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace hostTest {

inline QString binDir()
{
    return QString::fromLocal8Bit(qgetenv("DROPNEST_BIN_DIR"));
}

inline QString appLibraryPath()
{
    return QDir(binDir()).filePath(QStringLiteral("libDropnestApp.so"));
}

// The program's delegate and window, started as the program starts them, once the app library has placed the
// panel for the first time (so that no start-up step of the app library races a test's requests).
inline std::unique_ptr<AppDelegate> startProgram()
{
    auto delegate = std::make_unique<AppDelegate>(appLibraryPath());
    QSignalSpy placed(delegate->mainWindow(), &MainPanelWindow::frameAnimationFinished);
    if (!placed.wait(20000))
        qWarning("The app library did not place the panel at start");
    return delegate;
}

using testAwait::await;

// The app library's screens on `window`'s drawing surface, talking over its messenger, without the rest of the
// app library's start-up; returns the screen that stacks the drop, About, setup and crop screens.
inline MainDropApp *startScreensOn(MainPanelWindow &window)
{
    QWidget *surface = window.engineViewController()->view();
    appContext::set(window.engineViewController()->messenger()->appEndpoint(), surface);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MainApp(surface));
    return surface->findChild<MainDropApp *>();
}

// The outcome of one request sent by the app library's own drop-channel client.
struct Outcome {
    std::optional<engine::Value> value;
    QString errorCode;
    QString errorMessage;
    bool notImplemented = false;
};

inline Outcome request(const QString &method, const engine::Value &arguments = {})
{
    Outcome outcome;
    try {
        outcome.value = await(dropChannel().invoke(method, arguments));
    } catch (const PlatformException &error) {
        outcome.errorCode = error.code;
        outcome.errorMessage = error.message;
    } catch (const MissingPluginException &) {
        outcome.notImplemented = true;
    }
    return outcome;
}

// Events the host sends on the drop channel, recorded on their way to the app library, which still handles them.
class DropEventRecorder
{
public:
    explicit DropEventRecorder(MainPanelWindow &window)
    {
        window.engineViewController()->messenger()->appEndpoint()->setMessageHandler(
            QString::fromLatin1(MainPanelWindow::dropChannelName),
            [this](const QByteArray &message, engine::MessengerEndpoint::Reply reply) {
                const engine::MethodCall call = engine::codec::decodeMethodCall(message);
                events.append(call);
                reply(engine::codec::encodeResult(dropChannel().handleEvent(call)));
            });
    }

    QList<engine::MethodCall> events;
};

// Runs an X client for the test's duration, e.g. a tray host.
inline QProcess *startX11Client(QObject *parent, const QString &program, const QStringList &arguments)
{
    auto *process = new QProcess(parent);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    if (!process->waitForStarted())
        qWarning("Cannot start %s", qPrintable(program));
    return process;
}

inline void stopProcess(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished();
    }
}

// Presses and releases a pointer button at a point of the virtual screen (Qt's coordinates).
inline bool clickAt(QPoint point, int button = 1)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                              QStringLiteral("click"), QString::number(button)}) == 0;
}

inline bool movePointerTo(QPoint point)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(point.x()),
                                                          QString::number(point.y())}) == 0;
}

} // namespace hostTest
