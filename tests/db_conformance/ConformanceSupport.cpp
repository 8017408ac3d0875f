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
    {{"sqlite", "StoredFunctions"},
     "SQLite has no functions written in SQL; its functions are the calling program's own."},
    {{"odbc_sqlite", "StoredFunctions"}, "As on SQLite."},
    {{"firebird", "InOutParameters"},
     "A Firebird procedure takes inputs and returns outputs; no parameter is both."},
    {{"postgres", "SeveralResults"},
     "A PostgreSQL routine gives one result; more come only as cursors the caller fetches by name."},
    {{"odbc_postgres", "SeveralResults"}, "As on PostgreSQL."},
    {{"firebird", "SeveralResults"}, "A Firebird procedure gives one result: the rows it suspends."},
    {{"sqlite", "Booleans"}, "SQLite has no boolean type: a boolean is kept as the integer 1 or 0."},
    {{"odbc_sqlite", "Booleans"}, "As on SQLite."},
    {{"mysql", "Booleans"}, "MariaDB's boolean is tinyint(1): a boolean is kept as the integer 1 or 0."},
    {{"sqlite", "Sequences"}, "SQLite has no sequences (AUTOINCREMENT keeps its counters in the table sqlite_sequence)."},
    {{"sqlite", "Uuid"}, "SQLite has no UUID kind; a column so declared holds text or blobs as given."},
    {{"sqlite", "Interval"}, "SQLite has no interval kind."},
    {{"sqlite", "Json"}, "SQLite keeps JSON in text columns; it has no JSON kind of column."},
    {{"sqlite", "Enumeration"}, "SQLite has no enumerations."},
    {{"sqlite", "Set"}, "SQLite has no sets."},
    {{"sqlite", "Array"}, "SQLite has no arrays."},
    {{"sqlite", "Decimal38Digits"}, "SQLite has no exact decimals (see DecimalColumns)."},
    {{"sqlite", "UnsignedBigInteger"}, "SQLite's integers are signed 8-byte numbers."},
    {{"sqlite", "TimestampWithTimeZone"}, "SQLite has no time stamps with a time zone."},
    {{"odbc_sqlite", "Sequences"}, "As on SQLite."},
    {{"odbc_sqlite", "Uuid"}, "As on SQLite."},
    {{"odbc_sqlite", "Interval"}, "As on SQLite."},
    {{"odbc_sqlite", "Json"}, "As on SQLite."},
    {{"odbc_sqlite", "Enumeration"}, "As on SQLite."},
    {{"odbc_sqlite", "Set"}, "As on SQLite."},
    {{"odbc_sqlite", "Array"}, "As on SQLite."},
    {{"odbc_sqlite", "Decimal38Digits"}, "As on SQLite."},
    {{"odbc_sqlite", "UnsignedBigInteger"}, "As on SQLite."},
    {{"odbc_sqlite", "TimestampWithTimeZone"}, "As on SQLite."},
    {{"mysql", "Interval"}, "MariaDB has no interval kind of column."},
    {{"mysql", "Array"}, "MariaDB has no arrays."},
    {{"mysql", "TimestampWithTimeZone"}, "MariaDB keeps no time zone with a time stamp (TIMESTAMP is converted to and from the session's zone)."},
    {{"firebird", "Catalogs"}, "Firebird has no catalogs: a connection reaches one database."},
    {{"firebird", "Uuid"}, "Firebird has no UUID kind (UUIDs are kept as CHAR(16) CHARACTER SET OCTETS)."},
    {{"firebird", "Interval"}, "Firebird has no interval kind."},
    {{"firebird", "Json"}, "Firebird has no JSON kind."},
    {{"firebird", "Enumeration"}, "Firebird has no enumerations."},
    {{"firebird", "Set"}, "Firebird has no sets."},
    {{"firebird", "Array"}, "Firebird's arrays cannot be written or read in SQL, only through slices of its interface."},
    {{"firebird", "Decimal38Digits"}, "Firebird 3 keeps at most 18 digits in an exact decimal."},
    {{"firebird", "UnsignedBigInteger"}, "Firebird's integers are signed."},
    {{"firebird", "TimestampWithTimeZone"}, "Firebird 3 has no time stamps with a time zone."},
    {{"postgres", "Set"}, "PostgreSQL has no sets."},
    {{"postgres", "UnsignedBigInteger"}, "PostgreSQL's integers are signed."},
    {{"odbc_postgres", "Set"}, "As on PostgreSQL."},
    {{"odbc_postgres", "UnsignedBigInteger"}, "As on PostgreSQL."},
    {{"duckdb", "Set"}, "DuckDB has no sets."},
    {{"odbc_sqlite", "ColumnTypes"},
     "Known fault: the SQLite ODBC driver describes declared types loosely (decimal(12, 2) as text of size 2, ten "
     "decimal digits for every column, a default without its quotes and the word NULL for none)."},
    {{"odbc_sqlite", "MixedCaseNames"},
     "Known fault: the SQLite ODBC driver says names that differ in case are different (SQL_IC_SENSITIVE); SQLite "
     "takes them as one."},
    {{"odbc_postgres", "Sequences"},
     "ODBC has no catalog function for sequences, and the PostgreSQL ODBC driver lists none among the tables."},
    {{"odbc_postgres", "SystemObjects"},
     "The PostgreSQL ODBC driver leaves the server's own tables out unless the data source sets ShowSystemTables."},
    {{"odbc_sqlite", "SystemObjects"},
     "Known fault: the SQLite ODBC driver lists SQLite's own tables (sqlite_sequence) as TABLE and names no SYSTEM "
     "TABLE type."},
    {{"odbc_sqlite", "Catalogs"},
     "The SQLite ODBC driver lists no catalogs (it names the database file as the current one)."},
    {{"duckdb", "ReferentialActions"}, "DuckDB refuses ON DELETE actions of a foreign key; its keys only restrict."},
    {{"firebird", "SeveralStatementsInOneText"},
     "Firebird runs one statement per request; the query tab's script runner splits a text into its "
     "statements before they reach the driver."},
    {{"odbc_sqlite", "SeveralStatementsInOneText"},
     "The SQLite ODBC driver takes one statement per request (\"only one SQL statement allowed\")."},
    {{"firebird", "DecimalPrecision"},
     "Firebird describes a result's decimal by its storage: 18 digits for one held in 64 bits, whatever "
     "precision the column was declared with."},
    {{"duckdb", "TextColumnSize"}, "DuckDB keeps no length of a text column: varchar(20) is varchar."},
    {{"odbc_sqlite", "ReturnedRows"},
     "Known fault: the SQLite ODBC driver describes no result columns for a data change with RETURNING, so "
     "its rows never reach the caller (inside that driver)."},
    {{"postgres", "StatementsBeforeAFailureInOneText"},
     "PostgreSQL runs a text of several statements sent at once as one transaction: a failing statement "
     "undoes those before it."},
    {{"odbc_postgres", "StatementsBeforeAFailureInOneText"}, "As on PostgreSQL."},
};

} // namespace

// Answers from the table `capabilities`, looked up by the pair of engine and case. The callers use
// the result both as a condition and as the text to print: cannot("firebird", "TimeMicroseconds")
// gives the sentence about tenths of a millisecond, cannot("sqlite", "TimeMicroseconds") gives
// nullptr and the case runs. A name the table does not hold also gives nullptr, so renaming a case
// or a value means renaming its key here too, or its exemption no longer applies.
const char *cannot(const char *engine, const std::string &name)
{
    // The braces build a pair of std::string from both arguments, so the keys are compared by
    // their characters, case included, and not by address. `engine` must not be null, as a
    // std::string is made from it.
    const auto found = capabilities.find({engine, name});
    // The reasons are string literals, so the pointer handed out stays valid for the whole run and
    // the caller has nothing to free.
    return found == capabilities.end() ? nullptr : found->second;
}

// Returns a reference into a table that is built on the first call and kept until the program
// ends, so a case may hold the reference as long as it likes. The strings and routine sets
// declared before the table serve only to fill it; two engines that reach the same server or
// library share them. An engine added to the list the cases run on needs an entry here, as the
// lookup at the end raises an exception for a name it does not find.
const EngineFacts &facts(const std::string &engine)
{
    // Sleeps for 60 seconds, well beyond the 20 seconds the abort case allows, so a stop that did
    // not reach the server shows as a failure of the time limit as well as of the state. Used for
    // both ways of reaching PostgreSQL.
    const QString pgSleep = QStringLiteral("select pg_sleep(60)");
    // A function with two out parameters stands in for the procedure on PostgreSQL: its single row
    // carries both outputs. Inputs 6 and 7 give total 13 and product 42. It is not declared
    // strict, so with a NULL input the body still runs, and the sum and the product become NULL by
    // the rules of SQL arithmetic. The parameter names and their order are what the procedure case
    // expects from the metadata.
    const QString pgProcedure = QStringLiteral("create function add_mul(a integer, b integer, out total integer, out product integer) "
                                               "language sql as $$ select a + b, a * b $$");
    // The count(*) around the recursion matters: without it the first row would be ready at once
    // and the statement could return before anyone stops it, while the count has to wait for all
    // 100000000000 rows. With "union all" no row is compared with the earlier ones, so the
    // recursion does not gather a growing set of rows in memory while it runs.
    const QString endlessSqlite = QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                                 "where x < 100000000000) select count(*) from c");
    // The routines and kinds of the procedure and parameter cases.
    const RoutineFacts pgRoutines = {
        .inOut = QStringLiteral("create procedure bump(step integer, inout total numeric(18, 6), out note varchar(20)) "
                                "language plpgsql as $$ begin total := total + step; note := 'added ' || step; end $$"),
        .function = QStringLiteral("create function twice(x numeric(18, 6)) returns numeric(18, 6) language sql "
                                   "as 'select x * 2'"),
        .overload = QStringLiteral("create function twice(x numeric(18, 6), y numeric(18, 6)) returns numeric(18, 6) "
                                   "language sql as 'select (x + y) * 2'"),
        .series = QStringLiteral("create function series(n integer) returns table (i integer) language sql "
                                 "as 'select pg_catalog.generate_series(1, n)'"),
        .readSeries = QStringLiteral("select * from series(%1)"),
        .quoted = QStringLiteral("create procedure %1(%2 integer, out %3 integer) language plpgsql "
                                 "as $$ begin %3 := %2 * 10; end $$"),
        .boolean = QStringLiteral("boolean"), .uuid = QStringLiteral("uuid"), .interval = QStringLiteral("interval")};
    // Members are named in the order RoutineFacts declares them, as C++ demands of designated
    // initializers; those left out (`boolean`, `interval`) keep their empty string. Functions and
    // procedures have separate names on this engine, so `overload` is a procedure twice beside the
    // function twice, with its result in r. In `series` the test n > 0 on the first row makes
    // series(0) give no rows, while series(3) gives 1, 2, 3 and stops because 3 < 3 fails. In
    // `twoResults` an acc of 4 comes back as 40, and total sums the whole of r, not just the rows
    // up to lim.
    const RoutineFacts mysqlRoutines = {
        .inOut = QStringLiteral("create procedure bump(in step int, inout total decimal(18, 6), out note varchar(20)) "
                                "begin set total = total + step; set note = concat('added ', step); end"),
        .function = QStringLiteral("create function twice(x decimal(18, 6)) returns decimal(18, 6) deterministic "
                                   "return x * 2"),
        .overload = QStringLiteral("create procedure twice(in x decimal(18, 6), in y decimal(18, 6), "
                                   "out r decimal(18, 6)) begin set r = (x + y) * 2; end"),
        .series = QStringLiteral("create procedure series(in n int) with recursive s (i) as "
                                 "(select 1 from dual where n > 0 union all select i + 1 from s where i < n) "
                                 "select i from s"),
        .readSeries = QStringLiteral("call series(%1)"),
        .twoResults = QStringLiteral("create procedure two_results(in lim int, inout acc int, out total int) begin "
                                     "select x from r where x <= lim order by x; select 'second' as s; "
                                     "set acc = acc * 10; select sum(x) into total from r; end"),
        .quoted = QStringLiteral("create procedure %1(in %2 int, out %3 int) begin set %3 = %2 * 10; end"),
        .uuid = QStringLiteral("uuid")};
    // `inOut`, `twoResults`, `uuid` and `interval` stay empty, in step with the Firebird entries
    // InOutParameters, SeveralResults, Uuid and Interval of the capability table. The routine
    // `series` is a selectable procedure: each suspend hands one row to the select that reads it,
    // so n = 3 gives 1, 2, 3, and n = 0 never enters the loop and gives none. The `overload` is a
    // procedure with the output r, as on MariaDB.
    const RoutineFacts firebirdRoutines = {
        .function = QStringLiteral("create function twice(x numeric(18, 6)) returns numeric(18, 6) as "
                                   "begin return x * 2; end"),
        .overload = QStringLiteral("create procedure twice(x numeric(18, 6), y numeric(18, 6)) "
                                   "returns (r numeric(18, 6)) as begin r = (x + y) * 2; end"),
        .series = QStringLiteral("create procedure series(n integer) returns (i integer) as begin i = 1; "
                                 "while (i <= n) do begin suspend; i = i + 1; end end"),
        .readSeries = QStringLiteral("select * from series(%1)"),
        .quoted = QStringLiteral("create procedure %1(%2 integer) returns (%3 integer) as begin %3 = %2 * 10; end"),
        .boolean = QStringLiteral("boolean")};
    // Macros take the place of routines here. A macro's parameters have no types, so the type of
    // twice(x) follows from the argument it is called with. The function range(n) counts from 0 to
    // n - 1, hence the + 1: series(3) reads 0, 1, 2 and gives 1, 2, 3. The members for in-out
    // parameters, the overload, several results and quoted names stay empty.
    const RoutineFacts duckdbRoutines = {.function = QStringLiteral("create macro twice(x) as x * 2"),
                                         .series = QStringLiteral("create macro series(n) as table "
                                                                  "select range + 1 as i from range(n)"),
                                         .readSeries = QStringLiteral("select * from series(%1)"),
                                         .boolean = QStringLiteral("boolean"),
                                         .uuid = QStringLiteral("uuid"),
                                         .interval = QStringLiteral("interval")};
    // Built once, by the first call, which C++ also guarantees when several threads arrive
    // together. The members not named in an entry stay empty: SQLite, for one, has no `sessionId`,
    // and the case that would need it is skipped there by the capability table. The same fault
    // looks different by the way it is reached: a missing column has the code 0 on "postgres" and
    // 1 on "odbc_postgres", and "odbc_sqlite" gives the state HY000 for all three faults, so only
    // the codes 1, 9 and 8 tell them apart. The 5000 in pg_terminate_backend makes the call wait
    // up to that many milliseconds for the session to end, so the next statement on it meets a
    // session already gone.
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
          .streaming = QStringLiteral("Streaming"),
          .routines = pgRoutines}},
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
          .streaming = QStringLiteral("UseResult"),
          .routines = mysqlRoutines}},
        {"firebird",
         {.longStatement = QStringLiteral("execute block as declare i bigint = 0; begin "
                                          "while (i < 100000000000) do i = i + 1; end"),
          .noColumnState = QStringLiteral("42S22"), .noColumnCode = 335544569,
          .cancelState = QStringLiteral("HY008"), .cancelCode = 335544794,
          .readOnlyState = QStringLiteral("42000"), .readOnlyCode = 335544361,
          .procedure = QStringLiteral("create procedure add_mul(a integer, b integer) "
                                      "returns (total integer, product integer) as "
                                      "begin total = a + b; product = a * b; end"),
          .fromDual = QStringLiteral(" from rdb$database"),
          .routines = firebirdRoutines}},
        {"duckdb",
         {.longStatement = QStringLiteral("select count(*) from range(1000000000000) t(a) where a % 7 = 3"),
          .noColumnState = QStringLiteral("BINDER"), .noColumnCode = 0,
          .cancelState = QStringLiteral("INTERRUPT"), .cancelCode = 0,
          .readOnlyState = QStringLiteral("INVALID_INPUT"), .readOnlyCode = 0,
          .streaming = QStringLiteral("Streaming"),
          .routines = duckdbRoutines}},
        {"odbc_postgres",
         {.longStatement = pgSleep,
          .noColumnState = QStringLiteral("42703"), .noColumnCode = 1,
          .cancelState = QStringLiteral("57014"), .cancelCode = 1,
          .readOnlyState = QStringLiteral("25006"), .readOnlyCode = 1,
          .sessionId = QStringLiteral("select pg_backend_pid()"),
          .endSession = QStringLiteral("select pg_terminate_backend(%1, 5000)"),
          .procedure = pgProcedure,
          .routines = pgRoutines}},
        {"odbc_sqlite",
         {.longStatement = endlessSqlite,
          .noColumnState = QStringLiteral("HY000"), .noColumnCode = 1,
          .cancelState = QStringLiteral("HY000"), .cancelCode = 9,
          .readOnlyState = QStringLiteral("HY000"), .readOnlyCode = 8}},
    };
    // The lookup with at() raises std::out_of_range for an unknown engine, which ends the case as
    // a failure instead of letting it compare against blank facts.
    return all.at(engine);
}

} // namespace conformance

namespace conformance {

namespace {

// Builds the table in a function because two of its entries are derived: the ones for ODBC start
// as copies of the native engines' entries and then have the few members replaced in which the
// driver answers differently. A change to the "sqlite" or "postgres" entry therefore reaches the
// ODBC entry too, except in the members replaced below.
std::map<std::string, MetadataFacts> metadataFactsOfEngines()
{
    // Rows of the column case: name, then DATA_TYPE as a number, and the rest.
    const auto row = [](const char *name, TZSQLType type, const char *rest) {
        // The first two arguments fill %1 and %2 in turn and `rest` is put in last, so `rest` must
        // already hold the type name, size, digits and nullability parted by single blanks.
        // Writing the type as int(type) keeps the expected number tied to the enumeration:
        // row("amount", stBigDecimal, "numeric 12 2 yes") gives "amount", the number of
        // stBigDecimal, then "numeric 12 2 yes".
        return QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(int(type)).arg(QLatin1String(rest));
    };
    // SQLite makes its table sqlite_sequence only once a table with AUTOINCREMENT exists, and the
    // insert gives it a row. Both statements have to run, in this order, before the system table
    // can be looked for; the other native engines need no such preparation and leave
    // `systemPrepare` empty.
    const QStringList sqliteCounted = {QStringLiteral("create table counted (id integer primary key autoincrement)"),
                                       QStringLiteral("insert into counted default values")};
    // In each entry `defaults` runs parallel to `columns`, one string per column in the same
    // order, empty where the column has no default; a column added to one list needs its place in
    // the other. The texts are the engine's own spelling, so the default of label is 'none' on
    // most and 'none'::character varying on PostgreSQL. In `importedKeys` the first number is the
    // delete rule: fk_a deletes in cascade and gives 0, fk_b sets null and gives 2. DuckDB shows 3
    // for both, as it refuses such actions.
    std::map<std::string, MetadataFacts> all = {
        {"sqlite",
         {.columns = {row("id", stLong, "integer 0 0 yes"), row("amount", stBigDecimal, "decimal(12, 2) 12 2 yes"),
                      row("label", stUnicodeString, "varchar(30) 30 0 no"), row("qty", stLong, "integer 0 0 yes"),
                      row("born", stDate, "date 0 0 yes")},
          .defaults = {"", "", "'none'", "7", ""},
          .systemPrepare = sqliteCounted, .systemCatalog = QStringLiteral("main"),
          .systemTable = QStringLiteral("sqlite_sequence"),
          .systemType = QStringLiteral("SYSTEM TABLE"),
          .productName = QStringLiteral("SQLite"), .quote = QStringLiteral("\""), .mixedCaseNamesDiffer = false,
          .importedKeys = {"a parent fk_a 0 3", "b parent fk_b 2 3"}}},
        {"postgres",
         {.columns = {row("id", stInteger, "int4 0 0 no"), row("amount", stBigDecimal, "numeric 12 2 yes"),
                      row("label", stUnicodeString, "varchar 30 0 no"), row("qty", stInteger, "int4 0 0 yes"),
                      row("born", stDate, "date 0 0 yes")},
          .defaults = {"nextval('m_id_seq'::regclass)", "", "'none'::character varying", "7", ""},
          .systemSchema = QStringLiteral("pg_catalog"), .systemTable = QStringLiteral("pg_class"),
          .systemType = QStringLiteral("SYSTEM TABLE"),
          .productName = QStringLiteral("PostgreSQL"), .quote = QStringLiteral("\""), .mixedCaseNamesDiffer = false,
          .importedKeys = {"a parent fk_a 0 3", "b parent fk_b 2 3"}}},
        {"mysql",
         {.columns = {row("id", stInteger, "int 10 0 no"), row("amount", stBigDecimal, "decimal 12 2 yes"),
                      row("label", stUnicodeString, "varchar 30 0 no"), row("qty", stInteger, "int 10 0 yes"),
                      row("born", stDate, "date 0 0 yes")},
          .defaults = {"", "", "'none'", "7", ""},
          .systemCatalog = QStringLiteral("information_schema"), .systemTable = QStringLiteral("TABLES"),
          .systemType = QStringLiteral("SYSTEM VIEW"),
          .productName = QStringLiteral("MariaDB"), .quote = QStringLiteral("`"), .mixedCaseNamesDiffer = true,
          .importedKeys = {"a parent fk_a 0 1", "b parent fk_b 2 1"}}},
        {"firebird",
         {.columns = {row("id", stInteger, "integer 10 0 no"), row("amount", stBigDecimal, "decimal 12 2 yes"),
                      row("label", stUnicodeString, "varchar 30 0 no"), row("qty", stInteger, "integer 10 0 yes"),
                      row("born", stDate, "date 0 0 yes")},
          .defaults = {"", "", "'none'", "7", ""},
          .systemTable = QStringLiteral("RDB$RELATIONS"), .systemType = QStringLiteral("SYSTEM TABLE"),
          .productName = QStringLiteral("Firebird"), .quote = QStringLiteral("\""), .mixedCaseNamesDiffer = false,
          .importedKeys = {"a parent fk_a 0 1", "b parent fk_b 2 1"}}},
        {"duckdb",
         {.columns = {row("id", stInteger, "integer 0 0 no"), row("amount", stBigDecimal, "decimal(12,2) 12 2 yes"),
                      row("label", stUnicodeString, "varchar 0 0 no"), row("qty", stInteger, "integer 0 0 yes"),
                      row("born", stDate, "date 0 0 yes")},
          .defaults = {"nextval('m_ids')", "", "'none'", "7", ""},
          .systemSchema = QStringLiteral("main"), .systemTable = QStringLiteral("duckdb_tables"),
          .systemType = QStringLiteral("SYSTEM VIEW"),
          .productName = QStringLiteral("DuckDB"), .quote = QStringLiteral("\""), .mixedCaseNamesDiffer = false,
          // DuckDB keeps no names of constraints; it names them after the table and the column.
          .importedKeys = {"a parent child_a_id_fkey 3 3", "b parent child_b_id_fkey 3 3"}}},
    };
    // As the PostgreSQL ODBC driver answers: sizes of the values as text, no digits where they do not apply.
    all["odbc_postgres"] = all["postgres"];
    // Replaces the columns only; defaults, system objects, quote and keys stay as copied from
    // "postgres", so this has to follow the copy. The two blanks in "varchar 30  no" and "date 10
    // yes" are meant: the number of digits is empty there, and an empty field between two blanks
    // leaves both of them. The 10 of the date is the length of a text such as 2024-02-29.
    all["odbc_postgres"].columns = {row("id", stInteger, "int4 10 0 no"),
                                    row("amount", stBigDecimal, "numeric 12 2 yes"),
                                    row("label", stUnicodeString, "varchar 30  no"),
                                    row("qty", stInteger, "int4 10 0 yes"), row("born", stDate, "date 10  yes")};
    // The subscript on the left may insert the new entry while the one on the right is being read.
    // That holds with std::map, whose elements stay where they are when others are added; a
    // container that moves its elements would not do here. A misspelt key on the right would not
    // be reported either: the subscript would make a blank entry and copy that.
    all["odbc_sqlite"] = all["sqlite"];
    // The native entry looks for the system table in the catalog main. Over ODBC the driver lists
    // no catalogs, as the entry Catalogs of the capability table says, so the name must be empty
    // here.
    all["odbc_sqlite"].systemCatalog.clear();
    // The driver gives no names for foreign keys, so the field between the table and the rules is
    // empty and leaves two blanks in a row. The rules themselves, 0 3 and 2 3, are those of the
    // native entry.
    all["odbc_sqlite"].importedKeys = {"a parent  0 3", "b parent  2 3"};
    // The local map is handed over without copying its strings, and the caller makes it constant;
    // changes to single entries belong above this point.
    return all;
}

} // namespace

// Works as facts() does: the reference points into a table that lives until the program ends, and
// a name without an entry raises an exception. An engine added to the cases needs an entry in both
// tables.
const MetadataFacts &metadataFacts(const std::string &engine)
{
    // The function runs once, on the first call, and later calls only look up. As the table is
    // constant from then on, one case cannot change what the next one expects.
    static const std::map<std::string, MetadataFacts> all = metadataFactsOfEngines();
    // With at() an unknown engine raises std::out_of_range; a subscript would not compile on a
    // constant map.
    return all.at(engine);
}

} // namespace conformance
