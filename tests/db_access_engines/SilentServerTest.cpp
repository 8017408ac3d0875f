#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "tests/db_access/QtPrinters.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on loopback that nobody serves: the system completes the
// connections, and no byte ever comes back.
class SilentListener
{
public:
    SilentListener()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(FSocket, 16) != 0 || ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        FPort = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }
    int port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

// A server that takes the connection and never answers ends the connect
// with an error once the connection's own timeout ("connect_timeout", in
// seconds) has passed, on every server engine, instead of holding the
// program for the client library's own wait (minutes, or none at all).
TEST(SilentServer, TheConnectEndsWithAnErrorAfterTheConnectionsTimeout)
{
    SilentListener listener;
    ASSERT_GT(listener.port(), 0);
    const QString port = QString::number(listener.port());
    struct Case
    {
        const char *protocol;
        QString host, database;
    };
    const Case cases[] = {
        {"postgresql", QStringLiteral("127.0.0.1"), QStringLiteral("silent")},
        {"mysql", QStringLiteral("127.0.0.1"), QStringLiteral("silent")},
        {"firebird", QStringLiteral("127.0.0.1"), QStringLiteral("silent")},
        // The Firebird client's own "host/port:path" form in the database field.
        {"firebird", QString(), QStringLiteral("127.0.0.1/%1:silent").arg(port)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.protocol + (" " + c.database.toStdString()));
        TZConnection conn;
        conn.setProtocol(QString::fromLatin1(c.protocol));
        conn.setHostName(c.host);
        conn.setPort(c.host.isEmpty() ? 0 : listener.port());
        conn.setDatabase(c.database);
        conn.setUser(QStringLiteral("nobody"));
        conn.setPassword(QStringLiteral("none"));
        conn.properties().setValue(QStringLiteral("connect_timeout"), QStringLiteral("1"));
        QElapsedTimer waited;
        waited.start();
        EXPECT_THROW(conn.connect(), EZSQLException);
        EXPECT_FALSE(conn.connected());
        // The one-second timeout, with room for a slow machine; the
        // libraries' own waits are minutes.
        EXPECT_LT(waited.elapsed(), 60000);
    }
}

} // namespace
