#pragma once

#include <QObject>
#include <QProcessEnvironment>

#include <functional>

class QProcess;
class QTimer;

// The environment that command lines run with: the user's login shell's own, read through that shell with
// `env -0` (which every shell runs alike), so that whatever the user's profile sets, the search path above all,
// holds for the tools too. A shell that fails or hangs leaves the program's own environment in place.
class LoginEnvironment : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 10000;

    explicit LoginEnvironment(QString shell, int timeoutMs = defaultTimeoutMs, QObject *parent = nullptr);
    ~LoginEnvironment() override;

    // Reads the environment again; `done` is called once the outcome is in place. Asked while a read is under way,
    // it reads once more after that one, since the profile may have changed after that read began.
    void reload(std::function<void()> done = {});
    // Calls `ready` at once when an environment is in place, otherwise once the first read has ended.
    void whenReady(std::function<void()> ready);

    bool isReady() const { return _ready; }
    const QProcessEnvironment &environment() const { return _environment; }
    // False while the program's own environment stands in for the login shell's.
    bool isFromLoginShell() const { return _fromLoginShell; }

    // The variables of `env -0` output. Lines a profile printed before it are skipped, and so are the variables
    // that describe the reading shell itself rather than the user's setup.
    static QProcessEnvironment parse(const QByteArray &output);

private:
    void startAttempt();
    void attemptEnded(bool timedOut);
    void settle(const QProcessEnvironment &environment, bool fromLoginShell);

    QString _shell;
    int _timeoutMs;
    QProcessEnvironment _environment;
    bool _ready = false;
    bool _fromLoginShell = false;
    int _attempt = 0;
    QProcess *_reader = nullptr;
    QTimer *_deadline = nullptr;
    bool _readAgain = false;
    QList<std::function<void()>> _readyWaiters; // for the first environment
    QList<std::function<void()>> _thisRead;     // for the read under way
    QList<std::function<void()>> _nextRead;     // for the read after it
};
