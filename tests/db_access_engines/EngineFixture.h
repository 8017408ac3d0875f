#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/QtPrinters.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

// One engine of a table of cases run over every engine the layer drives:
// SQLite, DuckDB and Firebird embedded on files of the test, ODBC with the
// SQLite and the PostgreSQL drivers, PostgreSQL and MariaDB on the test
// servers that scripts/with-servers starts.
struct TestEngine
{
    const char *name;
};

extern const TestEngine kTestEngines[7];

void PrintTo(const TestEngine &engine, std::ostream *out);

// A connection to the engine of the case, and a table name of the process's
// own (cases of one server run side by side), dropped at the end.
class EngineFixture : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString engine() const { return QString::fromLatin1(GetParam().name); }
    qint64 exec(const QString &sql) { return conn->executeDirect(sql); }
    // A query on the connection, opened on `sql`.
    std::unique_ptr<TZQuery> open(const QString &sql);
    // "create table <Table> (<columns>)", the table dropped at the end.
    void createTable(const QString &columns);

    QString Dir;
    QString Table;
    std::unique_ptr<TZConnection> conn;

private:
    void writeFile(const QString &name, const QString &text);
    bool FCreated = false;
};
