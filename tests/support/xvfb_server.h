#pragma once

#include <QProcess>
#include <QString>

// A virtual X server of the test's own, on a free display number, stopped when the object goes.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Starts Xvfb with one screen of `size` ("1920x1080x24"); false when it does not come up.
    bool start(const QString &size = QStringLiteral("1920x1080x24"));
    void stop();

    // ":N", valid after start().
    QString display() const { return _display; }

private:
    QProcess _process;
    QString _display;
};
