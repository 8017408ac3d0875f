#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

// A connection to a new SQLite database file in a private folder.
class SqliteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = OLTest::makeTempDir();
        path = QDir(dir).filePath(QStringLiteral("test.db"));
        conn = std::make_unique<TZConnection>();
        conn->setProtocol(QStringLiteral("sqlite"));
        conn->setDatabase(path);
        conn->connect();
        // Tests need no durability; a sync per statement makes them slow.
        exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }

    void TearDown() override { conn.reset(); }

    void exec(const QString &sql) { conn->executeDirect(sql); }

    // A query on the connection, opened on `sql`.
    std::unique_ptr<TZQuery> open(const QString &sql)
    {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(conn.get());
        q->setSQL(sql);
        q->open();
        return q;
    }

    QString dir;
    QString path;
    std::unique_ptr<TZConnection> conn;
};
