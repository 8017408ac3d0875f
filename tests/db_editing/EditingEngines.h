#pragma once

#include "db/access/ZConnection.h"

#include <QString>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// An engine the editing cases run on: a place of the test's own on it (a
// database file, a schema or a database), sessions in that place, and the
// spellings of the column types the cases need. A server-backed engine whose
// server is not running fails the test with the way to start it.
class EditingEngine
{
public:
    virtual ~EditingEngine() = default;

    // Makes the test's place. Raises EZDatabaseError, or fails the test.
    virtual void setUp() = 0;
    // Drops what setUp made; the sessions are closed by then.
    virtual void tearDown() {}
    // A new session, connected and working in the test's place.
    virtual std::unique_ptr<TZConnection> connect() = 0;
    // False when a second session cannot see the first one's changes; the
    // cases then read back through the first.
    virtual bool secondSession() const { return true; }

    // Statements that make a table `name` with an integer key `id` the server
    // makes, then the columns `rest` (a column list).
    virtual QStringList keyedTable(const QString &name, const QString &rest) const = 0;
    virtual QString text(int size) const { return QStringLiteral("varchar(%1)").arg(size); }
    // A time stamp with microseconds, a decimal of 18 digits with 6 after the
    // point, a binary value of up to 16 bytes, a 4-byte floating-point number.
    virtual QString timestamp() const { return QStringLiteral("timestamp"); }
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
};

// Every engine the editing cases run on, by name ("sqlite", "postgres",
// "mysql", "firebird", "duckdb", "odbc_postgres", "odbc_sqlite").
struct EditingEngineEntry
{
    const char *name;
    std::function<std::unique_ptr<EditingEngine>()> make;
};
const std::vector<EditingEngineEntry> &editingEngines();

inline void PrintTo(const EditingEngineEntry &engine, std::ostream *os) { *os << engine.name; }
