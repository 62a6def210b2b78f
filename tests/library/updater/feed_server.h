#pragma once

// A local update feed for the updater's tests: a real HTTP server on 127.0.0.1 that answers every request with
// what the test set, holds its answer until told, or never answers at all.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class FeedServer : public QObject
{
public:
    enum class Mode { answer, hold, silent };

    FeedServer()
    {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                _sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(_server.serverPort())); }
    int requestCount() const { return _requests; }

    void setMode(Mode mode) { _mode = mode; }
    void setBody(const QByteArray &body, const QByteArray &status = "200 OK")
    {
        _body = body;
        _status = status;
    }
    // Sends the held answers.
    void release()
    {
        const QList<QPointer<QTcpSocket>> held = std::exchange(_held, {});
        for (const QPointer<QTcpSocket> &socket : held) {
            if (socket)
                respond(socket);
        }
    }

    // A feed offering the given versions, each with a download address.
    static QByteArray feed(const QStringList &versions)
    {
        QByteArray items;
        for (const QString &version : versions) {
            items += "<item><title>Dropnest " + version.toUtf8() + "</title>"
                     "<enclosure url=\"https://example.com/Dropnest-" + version.toUtf8() +
                     ".tar.gz\" length=\"100\" type=\"application/octet-stream\" dn:version=\"" + version.toUtf8() +
                     "\" dn:shortVersionString=\"" + version.toUtf8() + "\"/></item>";
        }
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" "
               "xmlns:dn=\"https://example.com/xml-namespaces/feed\"><channel><title>Dropnest</title>" +
               items + "</channel></rss>";
    }

private:
    void onRequest(QTcpSocket *socket)
    {
        socket->readAll();
        if (socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        ++_requests;
        if (_mode == Mode::silent)
            return;
        if (_mode == Mode::hold) {
            _held.append(socket);
            return;
        }
        respond(socket);
    }
    void respond(QTcpSocket *socket)
    {
        socket->write("HTTP/1.1 " + _status + "\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                      QByteArray::number(_body.size()) + "\r\nConnection: close\r\n\r\n" + _body);
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QList<QPointer<QTcpSocket>> _sockets;
    QList<QPointer<QTcpSocket>> _held;
    Mode _mode = Mode::answer;
    QByteArray _body;
    QByteArray _status = "200 OK";
    int _requests = 0;
};
