#pragma once

#include "host/command_line/instance_request.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

// One running program per user and display. A later start hands its request (show the panel by default, or pin,
// hide, quit) to the running one and exits, which is the way in on desktops that show no tray and for scripts.
// The socket lives in the user's own runtime folder, which no other user can enter.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        first,       // this process runs the program and now listens for later starts
        handedOff,   // the running program took the request; this process should exit
        unreachable, // another process holds the lock but does not answer
        refused,     // the running program answered that it cannot take the request (see refusal())
    };

    // `name` keys the lock and the socket in the user's runtime directory; by default it names the display.
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running program, or hands `request` to the one that runs.
    Role claim(const InstanceRequest &request = {});
    QString socketPath() const { return _socketPath; }
    QString refusal() const { return _refusal; }

    static QString defaultName();

Q_SIGNALS:
    // A later start asked for the panel.
    void showRequested();
    void hideRequested();
    void quitRequested();
    // Absolute paths and web addresses to pin.
    void pinRequested(const QStringList &items);

private:
    static QString socketPathFor(const QString &name);
    Role handOff(const QByteArray &request);
    void serve(QLocalSocket *connection);
    void take(const InstanceRequest &request);

    QString _name;
    QString _socketPath;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer _server;
    QString _refusal;
};
