#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZRowCache.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// The kinds of column the tables of cases store and read back whole.
enum class ColumnKind { Integer, BigInteger, Double, Decimal, Timestamp, Time, Date, Text, Binary };

// An engine a table of cases runs on: a place of the test's own on it (a
// database file, a schema or a database), sessions in that place, and the
// spellings of the column types the cases need. A server-backed engine whose
// server is not running fails the test with the way to start it.
class TestEngine
{
public:
    virtual ~TestEngine() = default;

    // Makes the test's place. Raises EZDatabaseError, or fails the test.
    virtual void setUp() = 0;
    // Drops what setUp made; the sessions are closed by then.
    virtual void tearDown() {}
    // A new session, connected and working in the test's place.
    std::unique_ptr<TZConnection> connect() { return session(false); }
    // The same, opened read-only.
    std::unique_ptr<TZConnection> connectReadOnly() { return session(true); }
    // False when a second session cannot see the first one's changes; the
    // cases then read back through the first.
    virtual bool secondSession() const { return true; }

    // The column type that holds `kind` whole: an 8-byte floating-point
    // number, a decimal of 18 digits with 6 after the point, time stamps and
    // times with microseconds, texts and binary values of any length.
    QString columnType(ColumnKind kind) const { return QString::fromLatin1(columnTypes()[size_t(kind)]); }

    // Statements that make a table `name` with an integer key `id` the server
    // makes, then the columns `rest` (a column list).
    virtual QStringList keyedTable(const QString &name, const QString &rest) const = 0;
    virtual QString text(int size) const { return QStringLiteral("varchar(%1)").arg(size); }
    // A time stamp with microseconds, a decimal of 18 digits with 6 after the
    // point, a binary value of up to 16 bytes, a 4-byte floating-point number.
    QString timestamp() const { return columnType(ColumnKind::Timestamp); }
    virtual QString decimal() const { return QStringLiteral("decimal(18, 6)"); }
    virtual QString binary() const = 0;
    virtual QString real() const { return QStringLiteral("real"); }
    // A column `name` the server computes as `expression` (an integer) and stores.
    virtual QString generated(const QString &name, const QString &expression) const
    {
        return QStringLiteral("%1 integer generated always as (%2) stored").arg(name, expression);
    }
    // An identifier in the engine's quotes.
    virtual QString quote(const QString &name) const { return u'"' + name + u'"'; }
    // The test's place as a qualifier of a table name ("schema."), empty
    // where the engine has none.
    virtual QString place() const = 0;
    // The test's place as metadata requests name it: a catalog and a schema,
    // each empty where the engine has none (empty means any).
    virtual QString catalog() const { return QString(); }
    virtual QString schema() const { return QString(); }
    // An unquoted identifier as the engine stores it.
    virtual QString stored(const QString &name) const { return name; }

protected:
    // The spellings of the column kinds, in the order of ColumnKind.
    using ColumnTypes = std::array<const char *, size_t(ColumnKind::Binary) + 1>;
    virtual const ColumnTypes &columnTypes() const = 0;
    virtual std::unique_ptr<TZConnection> session(bool readOnly) = 0;
};

// A held value as text, at full precision: NULL, bytes in hex, dates, times
// and time stamps with microseconds, doubles in the fewest digits that read
// back to the same double, decimals as their digits.
QString cellText(const TZCell &cell);

// Every engine the tables of cases run on, by name ("sqlite", "postgres",
// "mysql", "firebird", "duckdb", "odbc_postgres", "odbc_sqlite"); the names
// end the cases' names and their labels.
struct TestEngineEntry
{
    const char *name;
    std::function<std::unique_ptr<TestEngine>()> make;
};
const std::vector<TestEngineEntry> &testEngines();

inline void PrintTo(const TestEngineEntry &engine, std::ostream *os) { *os << engine.name; }

// A case of a table run on every engine: the engine's place is made before
// the case, with one session `conn` in it, and dropped after it. A place that
// cannot be made fails the case.
class TestEngineCase : public ::testing::TestWithParam<TestEngineEntry>
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Further sessions a case opens once `conn` is there.
    virtual void openMoreSessions() {}
    // Closes every session before the place is dropped.
    virtual void closeSessions() { conn.reset(); }

    void exec(const QString &sql) { conn->executeDirect(sql); }

    std::unique_ptr<TestEngine> engine;
    std::unique_ptr<TZConnection> conn;
};
