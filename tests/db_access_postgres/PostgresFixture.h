#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/QtPrinters.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

// The test server that scripts/test starts (scripts/lib/servers.sh) and
// names in OL_TEST_PG_* variables. A test that cannot reach it fails.
struct PostgresServer
{
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;

    // Empty host when the variables are missing.
    static PostgresServer fromEnvironment()
    {
        PostgresServer s;
        s.host = qEnvironmentVariable("OL_TEST_PG_HOST");
        s.port = qEnvironmentVariableIntValue("OL_TEST_PG_PORT");
        s.database = qEnvironmentVariable("OL_TEST_PG_DATABASE");
        s.user = qEnvironmentVariable("OL_TEST_PG_USER");
        s.password = qEnvironmentVariable("OL_TEST_PG_PASSWORD");
        return s;
    }

    // A connection with the server's details, not yet connected.
    std::unique_ptr<TZConnection> connection() const
    {
        auto c = std::make_unique<TZConnection>();
        c->setProtocol(QStringLiteral("postgresql"));
        c->setHostName(host);
        c->setPort(port);
        c->setDatabase(database);
        c->setUser(user);
        c->setPassword(password);
        return c;
    }
};

// A connected session with the test server.
class PostgresFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = PostgresServer::fromEnvironment();
        ASSERT_FALSE(server.host.isEmpty())
            << "The PostgreSQL test server is not running: run the tests through scripts/test "
               "(or scripts/with-servers), which starts it and sets OL_TEST_PG_*.";
        conn = server.connection();
        try {
            conn->connect();
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot reach the PostgreSQL test server: " << e.message().toStdString();
        }
    }

    void TearDown() override { conn.reset(); }

    qint64 exec(const QString &sql) { return conn->executeDirect(sql); }

    // A query on the connection, opened on `sql`.
    std::unique_ptr<TZQuery> open(const QString &sql)
    {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(conn.get());
        q->setSQL(sql);
        q->open();
        return q;
    }

    // The first value of `sql`.
    QVariant scalar(const QString &sql)
    {
        auto q = open(sql);
        return q->field(0).value();
    }

    PostgresServer server;
    std::unique_ptr<TZConnection> conn;
};
