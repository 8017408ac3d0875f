#include "platform/InstanceChannel.h"

#include "platform/Exception.h"
#include "platform/PrivatePaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The user id of the process at the other end of a connected local socket,
// or -1 when the system cannot tell.
qint64 peerUid(const QLocalSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return -1;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return -1;
    return qint64(cred.uid);
}

int remainingMs(const QElapsedTimer &timer, int timeoutMs)
{
    return int(qMax<qint64>(0, timeoutMs - timer.elapsed()));
}

} // namespace

namespace InstanceChannel {

QString socketPath(const QString &name)
{
    return PrivatePaths::runtimeDir() + u'/' + name;
}

namespace {

// Connects `socket` to the receiver of `name`; false when nothing listens.
bool connectTo(QLocalSocket &socket, const QString &name, int timeoutMs)
{
    QString path;
    try {
        path = socketPath(name);
    } catch (const Exception &) {
        return false;
    }
    if (!QFile::exists(path))
        return false;
    socket.connectToServer(path);
    return socket.waitForConnected(timeoutMs);
}

} // namespace

bool IsListening(const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    if (!connectTo(socket, name, timeoutMs))
        return false;
    const bool ours = peerUid(socket) == qint64(::getuid());
    socket.abort();
    return ours;
}

TSendResult Send(const QString &name, const QString &text, int timeoutMs, int answerTimeoutMs)
{
    QLocalSocket socket;
    if (!connectTo(socket, name, timeoutMs))
        return TSendResult::NoReceiver;
    // A receiver of another user could only be there if the private folder
    // were not private; it gets nothing.
    if (peerUid(socket) != qint64(::getuid()))
        return TSendResult::Failed;
    const QByteArray payload = text.toUtf8();
    if (payload.size() > MaxMessageBytes)
        return TSendResult::Failed;
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), message.data());
    message += payload;
    socket.write(message);
    QElapsedTimer timer;
    timer.start();
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(timer, timeoutMs)))
            return TSendResult::Failed;
    }
    timer.restart();
    while (socket.bytesAvailable() < 1) {
        const int wait = answerTimeoutMs < 0 ? -1 : remainingMs(timer, answerTimeoutMs);
        if (socket.state() != QLocalSocket::ConnectedState || !socket.waitForReadyRead(wait))
            break;
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1)
        return TSendResult::Failed;
    return answer == 1 ? TSendResult::Handled : TSendResult::NotHandled;
}

} // namespace InstanceChannel

TInstanceServer::TInstanceServer(const QString &name, THandler handler, QObject *parent)
    : QObject(parent)
    , FName(name)
    , FHandler(std::move(handler))
    , FServer(new QLocalServer(this))
    , FAdmittedUid(::getuid())
{
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TInstanceServer::accept);
}

TInstanceServer::~TInstanceServer() = default;

void TInstanceServer::listen()
{
    FPath = InstanceChannel::socketPath(FName);
    QLocalServer::removeServer(FPath);
    if (!FServer->listen(FPath)) {
        throw Exception(QStringLiteral("Cannot listen on \"%1\": %2").arg(FPath, FServer->errorString()));
    }
    // UserAccessOption already makes the socket 0600 on this platform; make
    // sure no later Qt change silently widens it.
    QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner);
}

bool TInstanceServer::isListening() const
{
    return FServer->isListening();
}

void TInstanceServer::accept()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUid(*socket) != qint64(FAdmittedUid)) {
            refuse(socket);
            continue;
        }
        // A peer that connects and then says nothing is dropped.
        QTimer::singleShot(FReceiveTimeoutMs, socket, [this, socket] { refuse(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void TInstanceServer::readFrom(QLocalSocket *socket)
{
    if (socket->property("olDone").toBool())
        return;
    if (socket->bytesAvailable() < 4)
        return;
    char head[4];
    socket->peek(head, 4);
    const quint32 count = qFromBigEndian<quint32>(head);
    if (count > quint32(InstanceChannel::MaxMessageBytes)) {
        refuse(socket);
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + count))
        return;
    socket->skip(4);
    const QByteArray payload = socket->read(count);
    socket->setProperty("olDone", true);
    // The handler may wait for the user in a nested event loop, in which a
    // peer that gave up is closed and freed.
    const QPointer<QLocalSocket> guard(socket);
    bool handled = false;
    try {
        handled = FHandler && FHandler(QString::fromUtf8(payload));
    } catch (const std::exception &) {
        // The handler reports its own failures to the user; the sender learns
        // only that nothing was handled and starts on its own.
        handled = false;
    }
    if (!guard)
        return;
    const char answer = handled ? 1 : 0;
    socket->write(&answer, 1);
    socket->flush();
    socket->disconnectFromServer();
}

void TInstanceServer::refuse(QLocalSocket *socket)
{
    if (socket->property("olDone").toBool())
        return;
    socket->setProperty("olDone", true);
    ++FRefused;
    socket->abort();
    socket->deleteLater();
}
