/*
 * Runs the dropnest binary on its own Xvfb display with a temporary home, optionally under a
 * window manager, then reads its console output and inspects its windows with X helper tools. The
 * constructor prepares folders in the home. start() brings up Xvfb, then the window manager, then
 * the program, and stop() takes them down in reverse order. environment() is built anew for the
 * program and for every helper, so all of them share the display and the home. Output is pulled on
 * demand by readOutput into complete lines, which lines(), linesContaining() and waitForLine() all
 * go through.
 */
#include "tests/support/app_under_test.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

AppUnderTest::AppUnderTest()
{
    // tmp backs TMPDIR in environment(). Documents gives the program a documents folder inside the
    // test home.
    QDir(_home.path()).mkpath(QStringLiteral("tmp"));
    QDir(_home.path()).mkpath(QStringLiteral("Documents"));
    // Qt insists on a private runtime folder.
    QDir(_home.path()).mkpath(QStringLiteral("runtime"));
    // Owner-only access (0700), as the comment above requires.
    QFile::setPermissions(_home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

AppUnderTest::~AppUnderTest()
{
    stop();
}

QString AppUnderTest::programPath()
{
    // DROPNEST_BIN_DIR takes precedence; without it the binary is looked for in ../bin next to the
    // test executable.
    const QString binDir = qEnvironmentVariable("DROPNEST_BIN_DIR");
    return QDir(binDir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin") : binDir)
        .filePath(QStringLiteral("dropnest"));
}

QProcessEnvironment AppUnderTest::environment() const
{
    // Starts from the system environment so that PATH and similar variables pass through, then
    // moves every per-user location into the temporary home.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = _home.path();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("DISPLAY"), _xvfb.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // WAYLAND_DISPLAY is removed and the xcb platform forced so that Qt connects to the Xvfb
    // display rather than a session display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Extra variables go in after the defaults and can override them. Removals come last, so they
    // win over both.
    env.insert(_extraEnvironment);
    for (const QString &name : _removedEnvironment)
        env.remove(name);
    return env;
}

void AppUnderTest::storeSetting(const QString &key, const QString &value)
{
    // The file sits under the .config folder that environment() sets as XDG_CONFIG_HOME. sync()
    // writes it to disk right away so it exists before the program starts.
    QSettings store(_home.filePath(QStringLiteral(".config/Dropnest/Dropnest.conf")), QSettings::IniFormat);
    store.setValue(key, value);
    store.sync();
}

bool AppUnderTest::start(const QStringList &arguments)
{
    // Xvfb must run first because both the window manager and the program connect to its display.
    if (!_xvfb.start()) {
        _error = QStringLiteral("Xvfb did not start");
        return false;
    }
    if (!windowManager().isEmpty() && !startWindowManager()) {
        _error = windowManager() + QStringLiteral(" did not take the screen");
        return false;
    }
    _program.setProcessEnvironment(environment());
    _program.setWorkingDirectory(_home.path());
    // Merged channels put standard output and error into one stream in the order printed, which
    // readOutput splits into lines.
    _program.setProcessChannelMode(QProcess::MergedChannels);
    _program.start(programPath(), arguments);
    // Waits only for the process to launch, not for the program to be ready.
    if (!_program.waitForStarted(10000)) {
        _error = QStringLiteral("dropnest did not start: ") + _program.errorString();
        return false;
    }
    return true;
}

bool AppUnderTest::startWindowManager()
{
    // The window manager's output is discarded because nothing reads it.
    _windowManager.setProcessEnvironment(environment());
    _windowManager.setStandardOutputFile(QProcess::nullDevice());
    _windowManager.setStandardErrorFile(QProcess::nullDevice());
    _windowManager.start(windowManager(), {});
    if (!_windowManager.waitForStarted(5000))
        return false;
    // A window manager names itself on the root window once it manages the screen.
    QDeadlineTimer deadline(10000);
    // Polls xprop every 50 ms for up to 10 s. Until a window manager sets this root property, the
    // program could map its windows unmanaged.
    while (!deadline.hasExpired()) {
        if (runOnDisplay(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id")))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void AppUnderTest::stop()
{
    // terminate() lets the program exit cleanly; kill() follows if it has not ended within 5 s.
    if (_program.state() != QProcess::NotRunning) {
        _program.terminate();
        if (!_program.waitForFinished(5000)) {
            _program.kill();
            _program.waitForFinished(5000);
        }
    }
    // Collects the last lines the program printed before it ended, so lines() still has them after
    // stop().
    readOutput();
    if (_windowManager.state() != QProcess::NotRunning) {
        _windowManager.terminate();
        if (!_windowManager.waitForFinished(3000)) {
            _windowManager.kill();
            _windowManager.waitForFinished(3000);
        }
    }
    // Xvfb goes last because the program and the window manager are its clients.
    _xvfb.stop();
}

void AppUnderTest::readOutput()
{
    // No event loop runs while a test waits, so the pipe is read here; a full pipe would stall the program.
    if (_program.state() == QProcess::Running)
        _program.waitForReadyRead(0);
    // Bytes after the last newline wait in _partial for the rest of their line. For example,
    // "ab\ncd" yields the line "ab" and keeps "cd".
    _partial += _program.readAll();
    qsizetype newline;
    while ((newline = _partial.indexOf('\n')) >= 0) {
        _lines << QString::fromUtf8(_partial.left(newline));
        _partial.remove(0, newline + 1);
    }
}

QStringList AppUnderTest::lines()
{
    readOutput();
    return _lines;
}

QStringList AppUnderTest::linesContaining(const QString &text)
{
    QStringList found;
    for (const QString &line : lines()) {
        if (line.contains(text))
            found << line;
    }
    return found;
}

bool AppUnderTest::waitForLine(const QString &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The index starts at 0, so lines printed before the call also count. It then only moves
    // forward, so each pass scans only lines that are new.
    qsizetype checked = 0;
    while (true) {
        readOutput();
        for (; checked < _lines.size(); ++checked) {
            if (_lines[checked].contains(text))
                return true;
        }
        // Gives up early once the program has exited, since no further output can arrive.
        if (deadline.hasExpired() || _program.state() == QProcess::NotRunning)
            return false;
        // Sleeps at most 100 ms at a time, so the deadline and the program's state are checked
        // often.
        _program.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
}

QString AppUnderTest::runOnDisplay(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    // The output is read only after the helper finishes or 15 s pass. The exit code is -1 when the
    // helper crashed.
    process.waitForFinished(15000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

int AppUnderTest::execOnDisplay(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    // The helper's output goes straight to the test's console, not into this class.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // On timeout the helper is killed and -1 returned; a crash also gives -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::optional<WindowInfo> AppUnderTest::panelWindow()
{
    // xdotool prints one window id per line for windows of this process whose name is exactly
    // "Dropnest".
    const QString ids = runOnDisplay(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--pid"),
                                      QString::number(_program.processId()), QStringLiteral("--name"),
                                      QStringLiteral("^Dropnest$")});
    // Captures a field name and the first token of its value from xwininfo's output. It is static
    // so it is compiled once.
    static const QRegularExpression field(QStringLiteral(R"(^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height|Map State):\s*(\S+))"),
                                          QRegularExpression::MultilineOption);
    for (const QString &id : ids.split(u'\n', Qt::SkipEmptyParts)) {
        const QString info = runOnDisplay(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id.trimmed()});
        WindowInfo window;
        window.id = id.trimmed().toULongLong();
        int x = 0, y = 0, w = 0, h = 0;
        for (auto it = field.globalMatch(info); it.hasNext();) {
            const auto m = it.next();
            const QString key = m.captured(1), value = m.captured(2);
            // Fields left unmatched keep 0. The final branch can only be "Map State", since the
            // pattern allows nothing else.
            if (key == u"Absolute upper-left X") x = value.toInt();
            else if (key == u"Absolute upper-left Y") y = value.toInt();
            else if (key == u"Width") w = value.toInt();
            else if (key == u"Height") h = value.toInt();
            else window.viewable = value == u"IsViewable";
        }
        window.geometry = QRect(x, y, w, h);
        // Qt's hidden group leader window carries the same name; the panel is the one with a real size.
        if (w > 10 && h > 10)
            return window;
    }
    // Returned when xdotool finds nothing or when every match is too small.
    return std::nullopt;
}

bool AppUnderTest::waitForPanel(const std::function<bool(const WindowInfo &)> &predicate, int timeoutMs,
                                WindowInfo *last)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const auto panel = panelWindow();
        // last is updated even when the predicate fails, so a caller can report the final state it
        // saw after a timeout.
        if (panel && last)
            *last = *panel;
        if (panel && predicate(*panel))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
        // Draining the output between polls keeps the pipe from filling while the test waits on
        // the panel.
        readOutput();
    }
}
