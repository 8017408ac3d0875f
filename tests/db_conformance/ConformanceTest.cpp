// One table of cases run on every engine: values of every column kind bound
// as parameters and read back exactly, errors with their codes, transactions.
// What an engine cannot do, or does wrong today, is said in `capabilities`
// below, with the reason; nothing is left out without one.

#include "tests/support/TestEngines.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"
#include "db/access/ZStoredProc.h"
#include "tests/db_access/QtPrinters.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <thread>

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
};

const char *cannot(const char *engine, const std::string &name)
{
    const auto found = capabilities.find({engine, name});
    return found == capabilities.end() ? nullptr : found->second;
}

QString timeText(qint64 us)
{
    return QTime::fromMSecsSinceStartOfDay(int(us / 1000)).toString(QStringLiteral("hh:mm:ss"))
        + QStringLiteral(".%1").arg(us % 1000000, 6, 10, QLatin1Char('0'));
}

// A held value as text, at full precision: NULL, bytes in hex, dates, times
// and time stamps with microseconds, decimals as their digits.
QString cellText(const TZCell &cell)
{
    switch (cell.kind()) {
    case TZCellKind::Null:
        return QStringLiteral("NULL");
    case TZCellKind::Bytes:
        return QString::fromLatin1(cell.bytes().toHex());
    case TZCellKind::Date:
        return QDate::fromJulianDay(cell.julianDay()).toString(Qt::ISODate);
    case TZCellKind::Time:
        return timeText(cell.microsecondsOfDay());
    case TZCellKind::Timestamp:
        return QDate::fromJulianDay(cell.julianDay()).toString(Qt::ISODate) + u' '
            + timeText(cell.microsecondsOfDay());
    case TZCellKind::Int64:
        return QString::number(cell.toInt64());
    case TZCellKind::Double:
        return QString::number(cell.toDouble(), 'g', 17);
    default:
        return cell.toVariant().toString();
    }
}

QString everyByteHex(int times)
{
    QByteArray bytes;
    for (int i = 0; i < 256 * times; ++i)
        bytes.append(char(i));
    return QString::fromLatin1(bytes.toHex());
}

QByteArray everyByte(int times) { return QByteArray::fromHex(everyByteHex(times).toLatin1()); }

QString longText()
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("line %1 Grüße 😀;\n").arg(i);
    return text;
}

// A value bound as a parameter, and its read-back as cellText gives it.
// Decimals, times and time stamps with microseconds go in as text, as a user
// types them.
struct ValueCase
{
    const char *name;
    ColumnKind kind;
    QVariant bound;
    QString readBack;
};

std::vector<ValueCase> valueCases()
{
    const qint64 min64 = std::numeric_limits<qint64>::min(), max64 = std::numeric_limits<qint64>::max();
    const QString beyondBmp = QStringLiteral("Grüße 😀 𝄞 中文 \U0001F468\u200D\U0001F469");
    return {
        {"NullInteger", ColumnKind::Integer, QVariant(), QStringLiteral("NULL")},
        {"NullText", ColumnKind::Text, QVariant(), QStringLiteral("NULL")},
        {"NullTimestamp", ColumnKind::Timestamp, QVariant(), QStringLiteral("NULL")},
        {"NullBinary", ColumnKind::Binary, QVariant(), QStringLiteral("NULL")},
        {"NullDouble", ColumnKind::Double, QVariant(), QStringLiteral("NULL")},
        {"EmptyTextIsNotNull", ColumnKind::Text, QString(u""_qs), QString(u""_qs)},
        {"IntegerMinimum", ColumnKind::Integer, qlonglong(std::numeric_limits<qint32>::min()),
         QStringLiteral("-2147483648")},
        {"IntegerMaximum", ColumnKind::Integer, qlonglong(std::numeric_limits<qint32>::max()),
         QStringLiteral("2147483647")},
        {"BigIntegerMinimum", ColumnKind::BigInteger, qlonglong(min64), QString::number(min64)},
        {"BigIntegerMaximum", ColumnKind::BigInteger, qlonglong(max64), QString::number(max64)},
        {"DoubleTenth", ColumnKind::Double, 0.1, QString::number(0.1, 'g', 17)},
        {"DoubleLargest", ColumnKind::Double, std::numeric_limits<double>::max(),
         QString::number(std::numeric_limits<double>::max(), 'g', 17)},
        {"DoubleSmallestNormal", ColumnKind::Double, -std::numeric_limits<double>::min(),
         QString::number(-std::numeric_limits<double>::min(), 'g', 17)},
        {"DecimalEveryDigit", ColumnKind::Decimal, QStringLiteral("123456789012.345678"),
         QStringLiteral("123456789012.345678")},
        {"DecimalSmallestStep", ColumnKind::Decimal, QStringLiteral("-0.000001"), QStringLiteral("-0.000001")},
        {"Date", ColumnKind::Date, QDate(2024, 2, 29), QStringLiteral("2024-02-29")},
        {"TimestampMicroseconds", ColumnKind::Timestamp, QStringLiteral("2024-02-29 23:59:58.123456"),
         QStringLiteral("2024-02-29 23:59:58.123456")},
        {"TimestampTenthsOfMilliseconds", ColumnKind::Timestamp, QStringLiteral("1969-12-31 23:59:59.9999"),
         QStringLiteral("1969-12-31 23:59:59.999900")},
        {"TimeMicroseconds", ColumnKind::Time, QStringLiteral("23:59:58.123456"), QStringLiteral("23:59:58.123456")},
        {"LongText", ColumnKind::Text, longText(), longText()},
        {"TextBeyondTheBasicPlane", ColumnKind::Text, beyondBmp, beyondBmp},
        {"BinaryEveryByte", ColumnKind::Binary, everyByte(1), everyByteHex(1)},
        {"LongBinary", ColumnKind::Binary, everyByte(400), everyByteHex(400)},
    };
}

// The kind a value of a column kind is held as.
TZCellKind heldKind(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::BigInteger:
        return TZCellKind::Int64;
    case ColumnKind::Double:
        return TZCellKind::Double;
    case ColumnKind::Decimal:
        return TZCellKind::Decimal;
    case ColumnKind::Timestamp:
        return TZCellKind::Timestamp;
    case ColumnKind::Time:
        return TZCellKind::Time;
    case ColumnKind::Date:
        return TZCellKind::Date;
    case ColumnKind::Text:
        return TZCellKind::Text;
    case ColumnKind::Binary:
        return TZCellKind::Bytes;
    }
    return TZCellKind::Null;
}

class Conformance : public TestEngineCase
{
protected:
    // The first column of every row of `sql`, as cellText gives it.
    QStringList column(const QString &sql)
    {
        TZReadOnlyQuery q;
        q.setConnection(conn.get());
        q.setSQL(sql);
        q.open();
        QStringList values;
        for (; !q.eof(); q.next())
            values.append(cellText(q.field(0).cell()));
        return values;
    }

};

TEST_P(Conformance, ValuesOfEveryKindReadBackExactly)
{
    int n = 0;
    for (const ValueCase &c : valueCases()) {
        SCOPED_TRACE(c.name);
        if (const char *reason = cannot(GetParam().name, c.name)) {
            std::cout << "[ cannot   ] " << c.name << ": " << reason << "\n";
            continue;
        }
        const QString table = QStringLiteral("v%1").arg(++n);
        try {
            exec(QStringLiteral("create table %1 (v %2)").arg(table, engine->columnType(c.kind)));
            TZQuery insert;
            insert.setConnection(conn.get());
            insert.setSQL(QStringLiteral("insert into %1 (v) values (:v)").arg(table));
            insert.params().paramByName(QStringLiteral("v")).setValue(c.bound);
            EXPECT_EQ(insert.execSQL(), 1);
            TZReadOnlyQuery q;
            q.setConnection(conn.get());
            q.setSQL(QStringLiteral("select v from %1").arg(table));
            q.open();
            ASSERT_FALSE(q.eof());
            const TZCell cell = q.field(0).cell();
            if (!cell.isNull() && !(c.kind == ColumnKind::Decimal && cannot(GetParam().name, "DecimalColumns"))) {
                EXPECT_EQ(int(cell.kind()), int(heldKind(c.kind))) << "held as another kind";
            }
            const QString back = cellText(cell);
            if (back.size() > 200 || c.readBack.size() > 200) {
                EXPECT_EQ(back.size(), c.readBack.size());
                EXPECT_TRUE(back == c.readBack) << "long value differs";
            } else {
                EXPECT_EQ(back, c.readBack);
            }
        } catch (const EZDatabaseError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// What each engine says for the same faults, and a statement that runs long
// enough to be stopped. A code of 0: the engine gives none.
struct EngineFacts
{
    QString longStatement;
    QString noColumnState;
    int noColumnCode;
    QString cancelState;
    int cancelCode;
    QString readOnlyState;
    int readOnlyCode;
    // The session's number, and a statement of another session that ends it (%1).
    QString sessionId = {};
    QString endSession = {};
    // Makes a procedure add_mul of two integer inputs a and b whose outputs
    // total and product are a + b and a * b; empty where the engine has none.
    QString procedure = {};
    // What a select of constants needs after them.
    QString fromDual = {};
    // The data set property that has the server send rows as they are read
    // instead of the whole result at once; empty where the driver has none.
    QString streaming = {};
};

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

TEST_P(Conformance, AnErrorCarriesItsStateCodeAndPosition)
{
    const EngineFacts &f = facts(GetParam().name);
    exec(QStringLiteral("create table t (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    const QString sql = cannot(GetParam().name, "StatementTextBeyondTheBasicPlane")
        ? QStringLiteral("select 'Grüße', no_such_column from t")
        : QStringLiteral("select 'Grüße 😀', no_such_column from t");
    try {
        exec(sql);
        FAIL() << "no error";
    } catch (const EZSQLException &e) {
        SCOPED_TRACE(e.message().toStdString());
        EXPECT_EQ(e.sqlState(), f.noColumnState);
        EXPECT_EQ(e.errorCode(), f.noColumnCode);
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_column"), Qt::CaseInsensitive))
            << e.message().toStdString();
        // The position counts UTF-16 units of the caller's text.
        if (const char *reason = cannot(GetParam().name, "ErrorPosition"))
            std::cout << "[ cannot   ] ErrorPosition: " << reason << "\n";
        else
            EXPECT_EQ(e.position(), sql.indexOf(QStringLiteral("no_such_column")));
    }
    // The session goes on.
    exec(QStringLiteral("insert into t (v) values (7)"));
    EXPECT_EQ(column(QStringLiteral("select v from t")), QStringList{QStringLiteral("7")});
}

TEST_P(Conformance, CommitKeepsAndRollbackUndoes)
{
    exec(QStringLiteral("create table t (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    conn->startTransaction();
    exec(QStringLiteral("insert into t (v) values (1)"));
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(column(QStringLiteral("select v from t")), QStringList());

    conn->setAutoCommit(false);
    exec(QStringLiteral("insert into t (v) values (2)"));
    EXPECT_TRUE(conn->inTransaction());
    conn->commit();
    EXPECT_FALSE(conn->inTransaction());
    exec(QStringLiteral("insert into t (v) values (3)"));
    conn->rollback();
    conn->setAutoCommit(true);
    // What was committed is there for a new session.
    conn.reset();
    conn = engine->connect();
    EXPECT_EQ(column(QStringLiteral("select v from t")), QStringList{QStringLiteral("2")});
}

TEST_P(Conformance, AReadOnlySessionReadsAndRefusesWrites)
{
    exec(QStringLiteral("create table t (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    exec(QStringLiteral("insert into t (v) values (1)"));
    conn.reset();
    conn = engine->connectReadOnly();
    try {
        exec(QStringLiteral("insert into t (v) values (2)"));
        ADD_FAILURE() << "write accepted";
    } catch (const EZSQLException &e) {
        SCOPED_TRACE(e.message().toStdString());
        EXPECT_EQ(e.sqlState(), facts(GetParam().name).readOnlyState);
        EXPECT_EQ(e.errorCode(), facts(GetParam().name).readOnlyCode);
    }
    EXPECT_EQ(column(QStringLiteral("select v from t")), QStringList{QStringLiteral("1")});
}

TEST_P(Conformance, ASessionTheServerEndsIsReportedLostOnceAndReconnects)
{
    if (const char *reason = cannot(GetParam().name, "LostConnection"))
        GTEST_SKIP() << reason;
    const EngineFacts &f = facts(GetParam().name);
    int lost = 0;
    conn->events().connectionLost = [&] { ++lost; };
    exec(QStringLiteral("create table t (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    exec(QStringLiteral("insert into t (v) values (1)"));
    const QStringList id = column(f.sessionId);
    ASSERT_EQ(id.size(), 1);
    TZQuery held;
    held.setConnection(conn.get());
    held.setKeepDataOnDisconnect(true);
    held.setSQL(QStringLiteral("select v from t"));
    held.open();

    engine->connect()->executeDirect(f.endSession.arg(id[0]));

    EXPECT_THROW(exec(QStringLiteral("insert into t (v) values (2)")), EZSQLConnectionLost);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(conn->connected());
    // The rows held stay readable.
    EXPECT_TRUE(held.lastRowFetched());
    EXPECT_EQ(cellText(held.field(0).cell()), QStringLiteral("1"));
    EXPECT_THROW(exec(QStringLiteral("insert into t (v) values (3)")), EZDatabaseError);
    EXPECT_EQ(lost, 1);
    conn->reconnect();
    EXPECT_TRUE(conn->connected());
    EXPECT_NE(column(f.sessionId), id);
}

TEST_P(Conformance, AbortStopsALongStatementAndTheNextOneRuns)
{
    const EngineFacts &f = facts(GetParam().name);
    EXPECT_FALSE(conn->abortOperation());   // nothing runs
    exec(QStringLiteral("create table t (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    TZQuery q;
    q.setConnection(conn.get());
    q.setSQL(f.longStatement);
    QString state = QStringLiteral("not run");
    int code = 0;
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] {
        try {
            q.execSQL();
            state = QStringLiteral("finished");
        } catch (const EZSQLException &e) {
            state = e.sqlState();
            code = e.errorCode();
        }
    });
    // Abort does nothing until the statement runs; then it stops it.
    bool sent = false;
    for (int i = 0; i < 2000 && !sent; ++i) {
        QThread::msleep(5);
        sent = i > 20 && conn->abortOperation();
    }
    worker.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(state, f.cancelState);
    EXPECT_EQ(code, f.cancelCode);
    EXPECT_LT(timer.elapsed(), 20000);
    // The connection goes on, and a stop when idle reaches nothing.
    EXPECT_TRUE(conn->connected());
    EXPECT_FALSE(conn->abortOperation());
    conn->ping();
    exec(QStringLiteral("insert into t (v) values (5)"));
    EXPECT_EQ(column(QStringLiteral("select v from t")), QStringList{QStringLiteral("5")});
}

// The named columns of every row of a metadata answer, joined by blanks,
// identifiers in lower case (engines store unquoted names in either case).
QStringList metaRows(const TZResultTablePtr &table, const QStringList &columns)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (const QString &column : columns)
            row.append(table->text(r, column).toLower());
        rows.append(row.join(u' '));
    }
    return rows;
}

TEST_P(Conformance, MetadataListsSchemasTablesColumnsAndKeys)
{
    const QString cat = engine->catalog(), sch = engine->schema();
    exec(QStringLiteral("create table parent (id integer not null primary key, name varchar(30) not null)"));
    exec(QStringLiteral("create table child (id integer not null primary key, parent_id integer references "
                        "parent (id), note varchar(20))"));
    exec(QStringLiteral("create view child_notes as select id, note from child"));
    exec(QStringLiteral("create table childxnotes (v integer)"));
    conn.reset();
    conn = engine->connect();   // a new session sees the new objects whatever it caches
    IZDatabaseMetadata &meta = conn->metadata();

    if (const char *reason = cannot(GetParam().name, "Schemas"))
        std::cout << "[ cannot   ] Schemas: " << reason << "\n";
    else
        EXPECT_TRUE(metaRows(meta.getSchemas(), {QStringLiteral("TABLE_SCHEM")}).contains(sch.toLower()));

    QStringList tables = metaRows(meta.getTables(cat, sch, QStringLiteral("%")),
                                  {QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_TYPE")});
    tables = tables.filter(QRegularExpression(QStringLiteral("^(parent|child|child_notes|childxnotes) ")));
    tables.sort();
    EXPECT_EQ(tables, QStringList({"child table", "child_notes view", "childxnotes table", "parent table"}));
    // "_" is a wildcard; a backslash makes it literal.
    EXPECT_EQ(metaRows(meta.getTables(cat, sch, engine->stored(QStringLiteral("child_notes"))),
                       {QStringLiteral("TABLE_NAME")}).size(), 2);
    EXPECT_EQ(metaRows(meta.getTables(cat, sch, engine->stored(QStringLiteral("child\\_notes"))),
                       {QStringLiteral("TABLE_NAME")}),
              QStringList{QStringLiteral("child_notes")});

    const TZResultTablePtr columns = meta.getColumns(cat, sch, engine->stored(QStringLiteral("child")));
    EXPECT_EQ(metaRows(columns, {QStringLiteral("COLUMN_NAME"), QStringLiteral("ORDINAL_POSITION"),
                                 QStringLiteral("IS_NULLABLE")}),
              QStringList({"id 1 no", "parent_id 2 yes", "note 3 yes"}));
    EXPECT_EQ(metaRows(meta.getColumns(cat, sch, engine->stored(QStringLiteral("child_notes"))),
                       {QStringLiteral("COLUMN_NAME")}),
              QStringList({"id", "note"}));
    // Columns take an exact name, no pattern.
    EXPECT_EQ(meta.getColumns(cat, sch, engine->stored(QStringLiteral("chil%")))->rowCount(), 0);

    EXPECT_EQ(metaRows(meta.getPrimaryKeys(cat, sch, engine->stored(QStringLiteral("parent"))),
                       {QStringLiteral("COLUMN_NAME"), QStringLiteral("KEY_SEQ")}),
              QStringList{QStringLiteral("id 1")});
    EXPECT_EQ(metaRows(meta.getImportedKeys(cat, sch, engine->stored(QStringLiteral("child"))),
                       {QStringLiteral("FKCOLUMN_NAME"), QStringLiteral("PKTABLE_NAME"),
                        QStringLiteral("PKCOLUMN_NAME"), QStringLiteral("KEY_SEQ")}),
              QStringList{QStringLiteral("parent_id parent id 1")});
}

// A result longer than one fetch batch, read in parts, while other
// statements run on the same session in between, gives every row once, in
// order; so does reading it forward once. Where the driver can have the
// server stream the rows, the same holds streamed.
TEST_P(Conformance, AResultReadInPartsGivesEveryRowOnce)
{
    const int total = 5000;   // beyond one fetch batch, and beyond one of DuckDB's chunks (2048 rows)
    exec(QStringLiteral("create table t (n %1 not null primary key)").arg(engine->columnType(ColumnKind::Integer)));
    exec(QStringLiteral("create table other (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("insert into t (n) values (:n)"));
    QList<QVariantList> rows;
    for (int n = 1; n <= total; ++n)
        rows.append(QVariantList{n});
    conn->startTransaction();
    EXPECT_EQ(insert.execBatch(rows).done, total);
    conn->commit();

    const QString streaming = facts(GetParam().name).streaming;
    for (const bool streamed : {false, true}) {
        if (streamed && streaming.isEmpty())
            continue;
        SCOPED_TRACE(streamed ? "streamed" : "default");
        TZReadOnlyQuery q;
        q.setConnection(conn.get());
        if (streamed)
            q.properties().setValue(streaming, QStringLiteral("True"));
        q.setSQL(QStringLiteral("select n from t order by n"));
        q.open();
        EXPECT_EQ(q.fetchUpTo(10), 10);
        EXPECT_FALSE(q.lastRowFetched());
        exec(QStringLiteral("insert into other (v) values (1)"));
        EXPECT_EQ(column(QStringLiteral("select count(*) from other")).size(), 1);
        EXPECT_EQ(q.fetchUpTo(300), 300);
        exec(QStringLiteral("delete from other"));
        QStringList seen;
        for (q.first(); !q.eof(); q.next())
            seen.append(cellText(q.field(0).cell()));
        ASSERT_EQ(seen.size(), total);
        for (int n = 1; n <= total; ++n)
            ASSERT_EQ(seen[n - 1], QString::number(n));
        EXPECT_TRUE(q.lastRowFetched());

        q.close();
        q.open();
        EXPECT_EQ(q.fetchUpTo(5), 5);
        qint64 expected = 0, outOfOrder = 0, largestHeld = 0;
        const int read = q.readForward([&](const TZRowCache &held, int row) {
            if (held.cell(row, 0).toInt64() != ++expected)
                ++outOfOrder;
            largestHeld = qMax(largestHeld, qint64(held.rowCount()));
            return true;
        });
        EXPECT_EQ(read, total);
        EXPECT_EQ(outOfOrder, 0);
        EXPECT_LE(largestHeld, 256);
        EXPECT_EQ(q.recordCount(), 0);

        // A result closed part-way leaves the session in step.
        q.close();
        q.open();
        EXPECT_EQ(q.fetchUpTo(3), 3);
        q.close();
        EXPECT_EQ(column(QStringLiteral("select n from t where n = 8")), QStringList{QStringLiteral("8")});
    }
    EXPECT_EQ(column(QStringLiteral("select count(*) from t")), QStringList{QString::number(total)});
}

// A procedure's description gives its parameters, and a call fills the
// outputs; the procedure appears in the metadata lists.
TEST_P(Conformance, AStoredProcedureCallFillsItsOutputs)
{
    const QString cat = engine->catalog(), sch = engine->schema();
    IZDatabaseMetadata &meta = conn->metadata();
    if (const char *reason = cannot(GetParam().name, "StoredProcedures")) {
        // Nothing in the test's place is listed as a procedure.
        EXPECT_EQ(meta.getProcedures(cat, sch, QStringLiteral("%"))->rowCount(), 0);
        GTEST_SKIP() << reason;
    }
    exec(facts(GetParam().name).procedure);
    EXPECT_EQ(metaRows(meta.getProcedures(cat, sch, engine->stored(QStringLiteral("add%"))),
                       {QStringLiteral("PROCEDURE_NAME")}),
              QStringList{QStringLiteral("add_mul")});
    EXPECT_EQ(metaRows(meta.getProcedureColumns(cat, sch, engine->stored(QStringLiteral("add_mul"))),
                       {QStringLiteral("COLUMN_NAME"), QStringLiteral("COLUMN_TYPE")}),
              QStringList({QStringLiteral("a %1").arg(pctIn), QStringLiteral("b %1").arg(pctIn),
                           QStringLiteral("total %1").arg(pctOut), QStringLiteral("product %1").arg(pctOut)}));

    TZStoredProc proc;
    proc.setConnection(conn.get());
    proc.setStoredProcName(engine->stored(QStringLiteral("add_mul")));
    proc.prepare();
    ASSERT_EQ(proc.params().count(), 4);
    EXPECT_EQ(proc.params()[0].paramType(), ptInput);
    EXPECT_EQ(proc.params()[1].paramType(), ptInput);
    EXPECT_EQ(proc.params()[2].paramType(), ptOutput);
    EXPECT_EQ(proc.params()[3].paramType(), ptOutput);
    proc.params()[0].setValue(6);
    proc.params()[1].setValue(7);
    proc.execProc();
    EXPECT_EQ(proc.params()[2].value().toLongLong(), 13);
    EXPECT_EQ(proc.params()[3].value().toLongLong(), 42);
    // Again with other values, and NULL in: NULL out.
    proc.params()[0].setValue(-2);
    proc.params()[1].setValue(QVariant());
    proc.execProc();
    EXPECT_TRUE(proc.params()[2].value().isNull()) << proc.params()[2].value().toString().toStdString();
    EXPECT_TRUE(proc.params()[3].value().isNull());
    // The session goes on.
    EXPECT_EQ(column(QStringLiteral("select 5") + facts(GetParam().name).fromDual), QStringList{QStringLiteral("5")});
}

INSTANTIATE_TEST_SUITE_P(Engines, Conformance, ::testing::ValuesIn(testEngines()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
