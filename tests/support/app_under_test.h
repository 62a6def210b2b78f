#pragma once

#include "tests/support/xvfb_server.h"

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

// An X window as the X server sees it.
struct WindowInfo {
    quint64 id = 0;
    QRect geometry; // absolute, in X's top-left space
    bool viewable = false;
};

// The real `dropnest` program on a virtual X server of its own, with a temporary home so that settings, logs and
// temporary files are the test's own. Reads the program's console lines and finds its windows. With
// DROPNEST_TEST_WINDOW_MANAGER set (to "openbox"), that window manager runs on the server before the program starts.
class AppUnderTest
{
public:
    AppUnderTest();
    ~AppUnderTest();

    // Starts the X server and then the program; false with a reason in `error()` when either fails.
    bool start(const QStringList &arguments = {});
    void stop();
    bool isRunning() const { return _program.state() == QProcess::Running; }

    QString display() const { return _xvfb.display(); }
    // The window manager the test runs under, empty on a bare X server.
    static QString windowManager() { return qEnvironmentVariable("DROPNEST_TEST_WINDOW_MANAGER"); }
    QString home() const { return _home.path(); }
    QString tempDir() const { return _home.filePath(QStringLiteral("tmp")); }
    QString error() const { return _error; }
    QProcessEnvironment environment() const;
    // Variables added to the program's environment (and the helpers'), e.g. a bus address; before start().
    void addEnvironment(const QString &name, const QString &value) { _extraEnvironment.insert(name, value); }
    // A variable left out of the program's environment (and the helpers'), e.g. to leave a choice to the program.
    void removeEnvironment(const QString &name) { _removedEnvironment << name; }
    // Writes a setting into the program's settings store, as an earlier run would have left it; before start().
    void storeSetting(const QString &key, const QString &value);
    qint64 pid() const { return _program.processId(); }

    // Console lines printed so far (standard output and error), read as they come.
    QStringList lines();
    // Waits until a line containing `text` appears; true when it did.
    bool waitForLine(const QString &text, int timeoutMs = 10000);
    // Lines containing `text`, in order.
    QStringList linesContaining(const QString &text);

    // Runs a helper program (xdotool, xwininfo, …) against this display; its standard output.
    QString runOnDisplay(const QString &program, const QStringList &arguments, int *exitCode = nullptr);
    // Starts another program on this display, e.g. a second `dropnest` or a test window.
    int execOnDisplay(const QString &program, const QStringList &arguments, int timeoutMs = 10000);

    // The panel: the program's top-level window titled "Dropnest".
    std::optional<WindowInfo> panelWindow();
    // Polls the panel until `predicate` holds; the last state seen goes to `last`.
    bool waitForPanel(const std::function<bool(const WindowInfo &)> &predicate, int timeoutMs = 10000,
                      WindowInfo *last = nullptr);

    static QString programPath();

private:
    void readOutput();

    bool startWindowManager();

    XvfbServer _xvfb;
    QProcess _windowManager;
    QTemporaryDir _home;
    QProcess _program;
    QByteArray _partial;
    QStringList _lines;
    QString _error;
    QProcessEnvironment _extraEnvironment;
    QStringList _removedEnvironment;
};
