#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

// One running program per user and display. A later start asks the running one to show its panel and exits,
// which is the way in on desktops that show no tray.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        first,       // this process runs the program and now listens for later starts
        handedOff,   // the running program was asked to show its panel; this process should exit
        unreachable, // another process holds the lock but does not answer
    };

    // `name` keys the lock and the socket in the user's runtime directory; by default it names the display.
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    Role claim();
    QString socketPath() const { return _socketPath; }

    static QString defaultName();

Q_SIGNALS:
    // A later start asked for the panel.
    void showRequested();

private:
    static QString socketPathFor(const QString &name);
    bool handOff();
    void serve(QLocalSocket *connection);

    QString _name;
    QString _socketPath;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer _server;
};
