#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/QtPrinters.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// The MariaDB test server that scripts/test starts (scripts/lib/servers.sh)
// and names in OL_TEST_MY_* variables. A test that cannot reach it fails.
struct MySQLServer
{
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;

    // Empty host when the variables are missing.
    static MySQLServer fromEnvironment()
    {
        MySQLServer s;
        s.host = qEnvironmentVariable("OL_TEST_MY_HOST");
        s.port = qEnvironmentVariableIntValue("OL_TEST_MY_PORT");
        s.database = qEnvironmentVariable("OL_TEST_MY_DATABASE");
        s.user = qEnvironmentVariable("OL_TEST_MY_USER");
        s.password = qEnvironmentVariable("OL_TEST_MY_PASSWORD");
        return s;
    }

    // A connection with the server's details, not yet connected.
    std::unique_ptr<TZConnection> connection(const QString &databaseName = QString()) const
    {
        auto c = std::make_unique<TZConnection>();
        c->setProtocol(QStringLiteral("mysql"));
        c->setHostName(host);
        c->setPort(port);
        c->setDatabase(databaseName.isEmpty() ? database : databaseName);
        c->setUser(user);
        c->setPassword(password);
        return c;
    }
};

// A connected session with the test server, working in a database of its
// own (test cases run side by side on one server): "ol_test_p" and the
// process id, made at the start and dropped at the end.
class MySQLFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = MySQLServer::fromEnvironment();
        ASSERT_FALSE(server.host.isEmpty())
            << "The MariaDB test server is not running: run the tests through scripts/test "
               "(or scripts/with-servers), which starts it and sets OL_TEST_MY_*.";
        own = server.database + QStringLiteral("_p") + QString::number(QCoreApplication::applicationPid());
        conn = server.connection();
        try {
            conn->connect();
            exec(QStringLiteral("drop database if exists %1").arg(own));
            exec(QStringLiteral("create database %1 character set utf8mb4").arg(own));
            exec(QStringLiteral("use %1").arg(own));
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot reach the MariaDB test server: " << e.message().toStdString();
        }
    }

    void TearDown() override
    {
        if (conn && conn->connected()) {
            try {
                exec(QStringLiteral("drop database if exists %1").arg(own));
            } catch (const EZDatabaseError &) {
            }
        }
        conn.reset();
    }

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

    MySQLServer server;
    QString own;
    std::unique_ptr<TZConnection> conn;
};
