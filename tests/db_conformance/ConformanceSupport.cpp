// What each engine cannot do, with the reason, and the facts the cases need
// of each engine.

#include "tests/db_conformance/ConformanceSupport.h"

#include <QDate>
#include <QTime>

#include <map>

namespace conformance {

namespace {

// What an engine cannot do, by engine and case, with the reason. A reason
// that begins "Known fault" is a fault of the driver still to mend.
const std::map<std::pair<std::string, std::string>, const char *> capabilities = {
    {{"firebird", "TimestampMicroseconds"}, "Firebird keeps time stamps to a tenth of a millisecond."},
    {{"firebird", "TimeMicroseconds"}, "Firebird keeps times to a tenth of a millisecond."},
    {{"sqlite", "DecimalColumns"},
     "SQLite has no exact decimals: a column declared decimal holds floating-point numbers, so decimals are "
     "kept in a text column and read back as text."},
    {{"odbc_sqlite", "DecimalColumns"}, "As on SQLite."},
    {{"mysql", "ErrorPosition"}, "MariaDB's errors name a line at most, never a column."},
    {{"odbc_postgres", "ErrorPosition"},
     "ODBC has no field for a position, and the PostgreSQL ODBC driver leaves the server's position out of its "
     "message."},
    {{"odbc_sqlite", "ErrorPosition"}, "ODBC has no field for a position, and the SQLite ODBC driver names none."},
    {{"duckdb", "ErrorPosition"},
     "Known fault: the library's C interface gives no position; the driver does not read the caret under "
     "\"LINE n:\" of the message either."},
    {{"sqlite", "Schemas"}, "SQLite has catalogs (the attached databases), no schemas."},
    {{"odbc_sqlite", "Schemas"}, "As on SQLite."},
    {{"mysql", "Schemas"}, "MariaDB's databases are catalogs; it has no schemas."},
    {{"firebird", "Schemas"}, "Firebird has no schemas."},
    {{"sqlite", "StoredProcedures"}, "SQLite has no stored procedures."},
    {{"odbc_sqlite", "StoredProcedures"}, "As on SQLite."},
    {{"duckdb", "StoredProcedures"}, "DuckDB has no stored procedures (its macros have no outputs)."},
    {{"sqlite", "LostConnection"}, "An embedded engine has no server that could end the session."},
    {{"firebird", "LostConnection"}, "The cases reach Firebird embedded: no server could end the session."},
    {{"duckdb", "LostConnection"}, "An embedded engine has no server that could end the session."},
    {{"odbc_sqlite", "LostConnection"}, "An embedded engine has no server that could end the session."},
    {{"odbc_sqlite", "DoubleLargest"},
     "Known fault: the SQLite ODBC driver does not keep every digit of a double; the largest comes back as "
     "infinity."},
    {{"odbc_sqlite", "DoubleSmallestNormal"},
     "Known fault: the SQLite ODBC driver does not keep every digit of a double (-2.2250738585072014e-308 "
     "comes back as -2.2250738585071999e-308)."},
    {{"odbc_sqlite", "StatementTextBeyondTheBasicPlane"},
     "Known fault: the SQLite ODBC driver cuts a statement's text at a character beyond the basic plane "
     "(\"unrecognized token\"); such values bound as parameters are kept whole."},
    {{"firebird", "SeveralStatementsInOneText"},
     "Firebird runs one statement per request; the query tab's script runner splits a text into its "
     "statements before they reach the driver."},
    {{"odbc_sqlite", "SeveralStatementsInOneText"},
     "The SQLite ODBC driver takes one statement per request (\"only one SQL statement allowed\")."},
    {{"firebird", "DecimalPrecision"},
     "Firebird describes a result's decimal by its storage: 18 digits for one held in 64 bits, whatever "
     "precision the column was declared with."},
    {{"duckdb", "TextColumnSize"}, "DuckDB keeps no length of a text column: varchar(20) is varchar."},
    {{"sqlite", "RowsChangedWithReturnedRows"},
     "Known fault: a data change that returns rows reports no count of the rows it changed (-1); drivers give "
     "the count with the result, before its rows are read."},
    {{"mysql", "RowsChangedWithReturnedRows"}, "Known fault: as on SQLite."},
    {{"duckdb", "RowsChangedWithReturnedRows"}, "Known fault: as on SQLite."},
    {{"odbc_postgres", "RowsChangedWithReturnedRows"}, "Known fault: as on SQLite."},
    {{"odbc_sqlite", "RowsChangedWithReturnedRows"}, "Known fault: as on SQLite."},
    {{"odbc_sqlite", "ReturnedRows"},
     "Known fault: the SQLite ODBC driver describes no result columns for a data change with RETURNING, so "
     "its rows never reach the caller (inside that driver)."},
    {{"postgres", "StatementsBeforeAFailureInOneText"},
     "PostgreSQL runs a text of several statements sent at once as one transaction: a failing statement "
     "undoes those before it."},
    {{"odbc_postgres", "StatementsBeforeAFailureInOneText"}, "As on PostgreSQL."},
};

} // namespace

const char *cannot(const char *engine, const std::string &name)
{
    const auto found = capabilities.find({engine, name});
    return found == capabilities.end() ? nullptr : found->second;
}

const EngineFacts &facts(const std::string &engine)
{
    const QString pgSleep = QStringLiteral("select pg_sleep(60)");
    const QString pgProcedure = QStringLiteral("create function add_mul(a integer, b integer, out total integer, out product integer) "
                                               "language sql as $$ select a + b, a * b $$");
    const QString endlessSqlite = QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                                 "where x < 100000000000) select count(*) from c");
    static const std::map<std::string, EngineFacts> all = {
        {"sqlite",
         {.longStatement = endlessSqlite,
          .noColumnState = QStringLiteral("1"), .noColumnCode = 1,
          .cancelState = QStringLiteral("9"), .cancelCode = 9,
          .readOnlyState = QStringLiteral("8"), .readOnlyCode = 8}},
        {"postgres",
         {.longStatement = pgSleep,
          .noColumnState = QStringLiteral("42703"), .noColumnCode = 0,
          .cancelState = QStringLiteral("57014"), .cancelCode = 0,
          .readOnlyState = QStringLiteral("25006"), .readOnlyCode = 0,
          .sessionId = QStringLiteral("select pg_backend_pid()"),
          .endSession = QStringLiteral("select pg_terminate_backend(%1, 5000)"),
          .procedure = pgProcedure,
          .streaming = QStringLiteral("Streaming")}},
        // An interrupted SLEEP or BENCHMARK ends as if done; a long join is stopped with an error.
        {"mysql",
         {.longStatement = QStringLiteral("select count(*) from information_schema.columns a, "
                                          "information_schema.columns b, information_schema.columns c"),
          .noColumnState = QStringLiteral("42S22"), .noColumnCode = 1054,
          .cancelState = QStringLiteral("70100"), .cancelCode = 1317,
          .readOnlyState = QStringLiteral("25006"), .readOnlyCode = 1792,
          .sessionId = QStringLiteral("select connection_id()"),
          .endSession = QStringLiteral("kill %1"),
          .procedure = QStringLiteral("create procedure add_mul(in a int, in b int, out total int, out product int) "
                                      "begin set total = a + b; set product = a * b; end"),
          .streaming = QStringLiteral("UseResult")}},
        {"firebird",
         {.longStatement = QStringLiteral("execute block as declare i bigint = 0; begin "
                                          "while (i < 100000000000) do i = i + 1; end"),
          .noColumnState = QStringLiteral("42S22"), .noColumnCode = 335544569,
          .cancelState = QStringLiteral("HY008"), .cancelCode = 335544794,
          .readOnlyState = QStringLiteral("42000"), .readOnlyCode = 335544361,
          .procedure = QStringLiteral("create procedure add_mul(a integer, b integer) "
                                      "returns (total integer, product integer) as "
                                      "begin total = a + b; product = a * b; end"),
          .fromDual = QStringLiteral(" from rdb$database")}},
        {"duckdb",
         {.longStatement = QStringLiteral("select count(*) from range(1000000000000) t(a) where a % 7 = 3"),
          .noColumnState = QStringLiteral("BINDER"), .noColumnCode = 0,
          .cancelState = QStringLiteral("INTERRUPT"), .cancelCode = 0,
          .readOnlyState = QStringLiteral("INVALID_INPUT"), .readOnlyCode = 0,
          .streaming = QStringLiteral("Streaming")}},
        {"odbc_postgres",
         {.longStatement = pgSleep,
          .noColumnState = QStringLiteral("42703"), .noColumnCode = 1,
          .cancelState = QStringLiteral("57014"), .cancelCode = 1,
          .readOnlyState = QStringLiteral("25006"), .readOnlyCode = 1,
          .sessionId = QStringLiteral("select pg_backend_pid()"),
          .endSession = QStringLiteral("select pg_terminate_backend(%1, 5000)"),
          .procedure = pgProcedure}},
        {"odbc_sqlite",
         {.longStatement = endlessSqlite,
          .noColumnState = QStringLiteral("HY000"), .noColumnCode = 1,
          .cancelState = QStringLiteral("HY000"), .cancelCode = 9,
          .readOnlyState = QStringLiteral("HY000"), .readOnlyCode = 8}},
    };
    return all.at(engine);
}

} // namespace conformance
