#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP/1.1 server on loopback for the tests of the web requests. Each
// path has a canned reply; a path without one gets 404. A reply marked silent
// never answers (for time-outs). Requests are answered on the thread's event
// loop, so a synchronous request of the same thread is served by its own
// local loop.
class LocalHttpServer : public QObject
{
public:
    struct Reply
    {
        int Status = 200;
        QByteArray Reason = "OK";
        QByteArray Body;
        bool Silent = false;
        QByteArray Headers;   // more header lines, each ending in CR LF
        bool Unsized = false; // no Content-Length: the body ends with the connection
    };

    LocalHttpServer()
    {
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = FServer.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
        FServer.listen(QHostAddress::LocalHost);
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
    }

    void set(const QString &path, const Reply &reply) { FReplies[path] = reply; }
    void setPage(const QString &path, const QByteArray &body) { set(path, Reply{200, "OK", body, false}); }

    // The head of the last request (request line and headers).
    QByteArray LastRequest;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = FPending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        LastRequest = pending.left(end);
        const QList<QByteArray> requestLine = LastRequest.left(LastRequest.indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
        const Reply reply = FReplies.value(path, Reply{404, "Not Found", "no such page", false});
        if (reply.Silent)
            return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + reply.Reason + "\r\n";
        response += "Content-Type: text/html; charset=UTF-8\r\n";
        if (!reply.Unsized)
            response += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\n";
        response += reply.Headers;
        response += "Connection: close\r\n\r\n";
        response += reply.Body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer FServer;
    QMap<QString, Reply> FReplies;
    QMap<QTcpSocket *, QByteArray> FPending;
};
