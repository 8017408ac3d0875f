#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/QtPrinters.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

// A connection to a new SQLite database file in a private folder.
class SqliteFixture : public FileSessionFixture
{
protected:
    void SetUp() override
    {
        placeFile(QStringLiteral("test.db"));
        conn = std::make_unique<TZConnection>();
        conn->setProtocol(QStringLiteral("sqlite"));
        conn->setDatabase(path);
        conn->connect();
        // Tests need no durability; a sync per statement makes them slow.
        exec(QStringLiteral("PRAGMA synchronous = OFF"));
        setUpSession();
    }
};
