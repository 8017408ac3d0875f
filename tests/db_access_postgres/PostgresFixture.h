#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/QtPrinters.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/TestServers.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A connected session with the PostgreSQL test server.
class PostgresFixture : public SessionFixture
{
protected:
    void SetUp() override
    {
        server = PostgresServer::fromEnvironment();
        ASSERT_TRUE(server.running());
        conn = server.connection();
        try {
            conn->connect();
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot reach the PostgreSQL test server: " << e.message().toStdString();
        }
        setUpSession();
    }

    void TearDown() override
    {
        if (conn && conn->connected() && !schema.isEmpty()) {
            if (conn->inTransaction())
                conn->rollback();
            exec(QStringLiteral("drop schema %1 cascade").arg(schema));
        }
        SessionFixture::TearDown();
    }

    // Makes a schema of the test's own, `prefix` with the process and a
    // number (tests run side by side on one database), as `schema`; it is
    // dropped at the end.
    void makeSchema(const QString &prefix)
    {
        static int count = 0;
        schema = QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++count);
        exec(QStringLiteral("create schema %1").arg(schema));
    }

    PostgresServer server;
    QString schema;
};
