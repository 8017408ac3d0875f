#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A test server that scripts/test and scripts/with-servers start
// (scripts/lib/servers.sh) and name in OL_TEST_<prefix>_* variables. A test
// that cannot reach it fails.
struct TestServer
{
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;

    // Passes when the server's variables are set; otherwise fails with the
    // way to start it.
    ::testing::AssertionResult running() const
    {
        if (!host.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "The " << product << " test server is not running: run the tests through scripts/test "
               << "(or scripts/with-servers), which starts it and sets OL_TEST_" << prefix << "_*.";
    }

    // The server as a login profile's database field names it.
    QString address() const { return QStringLiteral("//%1:%2/%3").arg(host).arg(port).arg(database); }

    // A connection with the server's details, not yet connected.
    std::unique_ptr<TZConnection> connection(const QString &databaseName = QString()) const
    {
        auto c = std::make_unique<TZConnection>();
        c->setProtocol(protocol);
        c->setHostName(host);
        c->setPort(port);
        c->setDatabase(databaseName.isEmpty() ? database : databaseName);
        c->setUser(user);
        c->setPassword(password);
        return c;
    }

    // A connected session with the server, or none when it cannot be reached
    // (the test fails with the server's message).
    std::unique_ptr<TZConnection> session() const
    {
        try {
            return connect();
        } catch (const EZDatabaseError &e) {
            ADD_FAILURE() << "cannot reach the " << product << " test server: " << e.message().toStdString();
            return nullptr;
        }
    }

    // A connected session with the server.
    std::unique_ptr<TZConnection> connect(const QString &databaseName = QString()) const
    {
        auto c = connection(databaseName);
        c->connect();
        return c;
    }

protected:
    // Empty host when the variables are missing.
    static TestServer fromEnvironment(const char *product, const char *prefix, const char *protocol)
    {
        TestServer s;
        s.product = product;
        s.prefix = prefix;
        s.protocol = QString::fromLatin1(protocol);
        const QString p = QStringLiteral("OL_TEST_%1_").arg(QString::fromLatin1(prefix));
        s.host = qEnvironmentVariable(qPrintable(p + QStringLiteral("HOST")));
        s.port = qEnvironmentVariableIntValue(qPrintable(p + QStringLiteral("PORT")));
        s.database = qEnvironmentVariable(qPrintable(p + QStringLiteral("DATABASE")));
        s.user = qEnvironmentVariable(qPrintable(p + QStringLiteral("USER")));
        s.password = qEnvironmentVariable(qPrintable(p + QStringLiteral("PASSWORD")));
        return s;
    }

private:
    const char *product = "";
    const char *prefix = "";
    QString protocol;
};

// The PostgreSQL test server (OL_TEST_PG_*).
struct PostgresServer : TestServer
{
    static PostgresServer fromEnvironment() { return {TestServer::fromEnvironment("PostgreSQL", "PG", "postgresql")}; }
};

// The MariaDB test server (OL_TEST_MY_*).
struct MySQLServer : TestServer
{
    static MySQLServer fromEnvironment() { return {TestServer::fromEnvironment("MariaDB", "MY", "mysql")}; }
};

// The running test's name in lower case: part of the names of what a test
// makes on a shared server (runs in parallel must not meet).
inline QString ownTestName()
{
    return QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
}

// Schemas of the test's own on a server, made by a session of their own
// (`admin`, which goes on to fill them) and dropped with all they hold when
// the test ends. What an earlier, killed run left is dropped first.
class OwnSchemas
{
public:
    OwnSchemas() = default;
    OwnSchemas(const OwnSchemas &) = delete;
    OwnSchemas &operator=(const OwnSchemas &) = delete;
    ~OwnSchemas()
    {
        try {
            drop();
        } catch (const EZDatabaseError &) {
        }
    }

    void make(const TestServer &server, const QStringList &schemas)
    {
        names = schemas;
        admin = server.connect();
        drop();
        for (const QString &name : names)
            admin->executeDirect(QStringLiteral("create schema %1").arg(name));
    }

    void drop()
    {
        if (admin && admin->connected()) {
            for (const QString &name : names)
                admin->executeDirect(QStringLiteral("drop schema if exists %1 cascade").arg(name));
        }
    }

    std::unique_ptr<TZConnection> admin;
    QStringList names;
};

// A fixture `Base` with the test server of `Server` as `server`, set up after
// `Base`; a test fails when the server is not running. What a test needs on
// the server it makes in setUpOnServer().
template <typename Base, typename Server>
class WithServer : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        server = Server::fromEnvironment();
        ASSERT_TRUE(server.running());
        setUpOnServer();
    }

    virtual void setUpOnServer() {}

    Server server;
};
