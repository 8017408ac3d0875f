#pragma once

#include "db/access/ZConnection.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// The kinds of column the conformance cases store and read back.
enum class ColumnKind { Integer, BigInteger, Double, Decimal, Timestamp, Time, Date, Text, Binary };

// An engine the conformance cases run on: a place of the test's own on it (a
// database file, a schema or a database), sessions in that place, and the
// spelling of each column kind. A server-backed engine whose server is not
// running fails the test with the way to start it.
class ConformanceEngine
{
public:
    virtual ~ConformanceEngine() = default;

    // Makes the test's place. Raises EZDatabaseError, or fails the test.
    virtual void setUp() = 0;
    // Drops what setUp made; the sessions are closed by then.
    virtual void tearDown() {}
    // A new session, connected and working in the test's place.
    std::unique_ptr<TZConnection> connect() { return session(false); }
    // The same, opened read-only.
    std::unique_ptr<TZConnection> connectReadOnly() { return session(true); }

    // The column type that holds `kind` whole: an 8-byte floating-point
    // number, a decimal of 18 digits with 6 after the point, time stamps and
    // times with microseconds, texts and binary values of any length.
    QString columnType(ColumnKind kind) const { return QString::fromLatin1(columnTypes()[size_t(kind)]); }

protected:
    // The spellings of the column kinds, in the order of ColumnKind.
    using ColumnTypes = std::array<const char *, size_t(ColumnKind::Binary) + 1>;
    virtual const ColumnTypes &columnTypes() const = 0;
    virtual std::unique_ptr<TZConnection> session(bool readOnly) = 0;
};

// Every engine the cases run on, by name ("sqlite", "postgres", "mysql",
// "firebird", "duckdb", "odbc_postgres", "odbc_sqlite").
struct ConformanceEngineEntry
{
    const char *name;
    std::function<std::unique_ptr<ConformanceEngine>()> make;
};
const std::vector<ConformanceEngineEntry> &conformanceEngines();

inline void PrintTo(const ConformanceEngineEntry &engine, std::ostream *os) { *os << engine.name; }
