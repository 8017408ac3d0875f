// One table of cases run on every engine: values of every column kind bound
// as parameters and read back exactly, errors with their codes, transactions.
// What an engine cannot do, or does wrong today, is said in `capabilities`
// (ConformanceSupport.cpp), with the reason; nothing is left out without one.

#include "tests/db_conformance/ConformanceSupport.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"
#include "db/access/ZStoredProc.h"
#include "tests/db_access/QtPrinters.h"
#include "tests/support/SessionFixture.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

namespace {

using namespace conformance;

// Gives the bytes 00 to ff, `times` over, as lower-case hexadecimal digits, the form in which the
// read-back of a binary value is expected. One round is 512 digits, from 000102 to fdfeff; 400
// rounds are 102400 bytes and 204800 digits.
QString everyByteHex(int times)
{
    QByteArray bytes;
    // The conversion to char keeps the low eight bits, so i = 256 starts again at byte 0 and each
    // round is the same.
    for (int i = 0; i < 256 * times; ++i)
        bytes.append(char(i));
    return QString::fromLatin1(bytes.toHex());
}

// Decodes the expected text itself, so the value bound and the value expected cannot drift apart.
QByteArray everyByte(int times) { return QByteArray::fromHex(everyByteHex(times).toLatin1()); }

// Builds 5000 numbered lines, 98890 UTF-16 units or 118890 bytes of UTF-8, which is more than a
// 16-bit length can count. The numbers make a lost or repeated piece change the text, and the
// characters of two and four bytes can fall across the edge of a buffer.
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
    // Also the key under which cannot() looks the value up, so it must match the capability table
    // letter for letter.
    const char *name;
    ColumnKind kind;
    // An invalid QVariant stands for NULL; an empty string is a value of its own.
    QVariant bound;
    QString readBack;
};

// Each entry is stored in a table of its own, so the entries do not depend on their order.
std::vector<ValueCase> valueCases()
{
    // The two ends of the signed 64-bit range, -9223372036854775808 and 9223372036854775807. A
    // driver that passed them through a double would lose their last digits.
    const qint64 min64 = std::numeric_limits<qint64>::min(), max64 = std::numeric_limits<qint64>::max();
    // Characters beyond the basic plane take two UTF-16 units and four bytes of UTF-8. The last
    // three code points are two such characters held together by a zero-width joiner, which has to
    // come back in its place.
    const QString beyondBmp = QStringLiteral("Grüße 😀 𝄞 中文 \U0001F468\u200D\U0001F469");
    // The min() of a double is its smallest positive normal value, not the most negative one,
    // hence the minus sign to get a tiny negative number. FloatingPointShortest writes the fewest
    // digits that still read back as the same double. The decimal with every digit has 12 before
    // the point and 6 after it, the full 18 of the column. The time stamp ending in .9999 lies 100
    // microseconds before 1970, so a driver counting from there meets a negative number, and its
    // four digits are read back as six: .999900.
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
        {"DoubleTenth", ColumnKind::Double, 0.1, QStringLiteral("0.1")},
        {"DoubleLargest", ColumnKind::Double, std::numeric_limits<double>::max(),
         QString::number(std::numeric_limits<double>::max(), 'g', QLocale::FloatingPointShortest)},
        {"DoubleSmallestNormal", ColumnKind::Double, -std::numeric_limits<double>::min(),
         QString::number(-std::numeric_limits<double>::min(), 'g', QLocale::FloatingPointShortest)},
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
    // Without a default branch a compiler can warn when a column kind is added and forgotten here.
    switch (kind) {
    // Both integer widths are held in 64 bits, so a cell does not tell which of the two columns it
    // came from.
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
    // Reached only by a number outside the enumeration. The caller compares non-null values alone,
    // so Null makes that comparison fail.
    return TZCellKind::Null;
}

// The whole list runs within one test per engine; the trace names the value at fault, and a
// failure does not stop those after it.
TEST_P(Conformance, ValuesOfEveryKindReadBackExactly)
{
    int n = 0;
    for (const ValueCase &c : valueCases()) {
        SCOPED_TRACE(c.name);
        // Asked before the table is numbered and made, so a value the engine cannot keep leaves
        // nothing behind but the printed reason.
        if (const char *reason = cannot(GetParam().name, c.name)) {
            std::cout << "[ cannot   ] " << c.name << ": " << reason << "\n";
            continue;
        }
        const QString table = QStringLiteral("v%1").arg(++n);
        // The try stands inside the loop: an error raised for one value is noted as its failure
        // and the next value still runs.
        try {
            exec(QStringLiteral("create table %1 (v %2)").arg(table, engine->columnType(c.kind)));
            TZQuery insert;
            insert.setConnection(conn.get());
            insert.setSQL(QStringLiteral("insert into %1 (v) values (:v)").arg(table));
            // Bound, not written into the statement, so the quoting and the literals of the
            // engine's SQL play no part in the result.
            insert.params().paramByName(QStringLiteral("v")).setValue(c.bound);
            EXPECT_EQ(insert.execSQL(), 1);
            const auto [held, back] = firstValue(QStringLiteral("select v from %1").arg(table));
            // A NULL has no kind to compare. Where decimals live in a text column, as on SQLite,
            // their kind cannot be Decimal either, but their digits are still compared below.
            if (held != TZCellKind::Null
                && !(c.kind == ColumnKind::Decimal && cannot(GetParam().name, "DecimalColumns"))) {
                EXPECT_EQ(int(held), int(heldKind(c.kind))) << "held as another kind";
            }
            // For long values only the lengths and a yes or no are reported; a plain comparison
            // would print up to 204800 digits twice.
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

TEST_P(Conformance, AnErrorCarriesItsStateCodeAndPosition)
{
    const EngineFacts &f = facts(GetParam().name);
    exec(QStringLiteral("create table t (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    // The accented letters and the sign before the faulty name tell the ways of counting apart:
    // no_such_column starts at 19 in UTF-16 units, but at 18 in code points and at 23 in bytes of
    // UTF-8, all counted from 0. Where the driver cuts the text at the sign, the shorter literal
    // is used so that the state and code can still be checked.
    const QString sql = cannot(GetParam().name, "StatementTextBeyondTheBasicPlane")
        ? QStringLiteral("select 'Grüße', no_such_column from t")
        : QStringLiteral("select 'Grüße 😀', no_such_column from t");
    try {
        exec(sql);
        // Leaves the test at once, as there is no error to examine.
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

// Goes through both ways of opening a transaction, by an explicit start and by turning automatic
// commit off.
TEST_P(Conformance, CommitKeepsAndRollbackUndoes)
{
    exec(QStringLiteral("create table t (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    // Started after the table is made, so that the rollback takes back the row alone and the table
    // is there to be read.
    conn->startTransaction();
    exec(QStringLiteral("insert into t (v) values (1)"));
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(column(QStringLiteral("select v from t")), QStringList());

    // From here the first statement opens a transaction by itself. The commit keeps 2 and ends it,
    // the insert of 3 opens another, and the rollback undoes that one only.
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
    // The old session is closed before this one opens, so the row 2 must come from the database
    // and not from what the first session held.
    conn = engine->connect();
    EXPECT_EQ(column(QStringLiteral("select v from t")), QStringList{QStringLiteral("2")});
}

TEST_P(Conformance, AReadOnlySessionReadsAndRefusesWrites)
{
    exec(QStringLiteral("create table t (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    exec(QStringLiteral("insert into t (v) values (1)"));
    // The table and its row had to be made by a session that may write; it ends here, before the
    // read-only one begins.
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
    // Read in the same session that was just refused: the refusal must leave it usable and the
    // table with its one row.
    EXPECT_EQ(column(QStringLiteral("select v from t")), QStringList{QStringLiteral("1")});
}

TEST_P(Conformance, ASessionTheServerEndsIsReportedLostOnceAndReconnects)
{
    if (const char *reason = cannot(GetParam().name, "LostConnection"))
        GTEST_SKIP() << reason;
    const EngineFacts &f = facts(GetParam().name);
    int lost = 0;
    // Counts the reports, so that a second failing statement can be shown to raise no second one.
    conn->events().connectionLost = [&] { ++lost; };
    exec(QStringLiteral("create table t (v %1)").arg(engine->columnType(ColumnKind::Integer)));
    exec(QStringLiteral("insert into t (v) values (1)"));
    const QStringList id = column(f.sessionId);
    // An ASSERT, as id[0] is used below and must exist.
    ASSERT_EQ(id.size(), 1);
    TZQuery held;
    held.setConnection(conn.get());
    // Set before the connection is lost, so the rows fetched by then outlive it; they are read
    // again after the loss.
    held.setKeepDataOnDisconnect(true);
    held.setSQL(QStringLiteral("select v from t"));
    held.open();

    // A second session ends the first, by the number read above. It is a temporary and closes at
    // the end of this statement.
    engine->connect()->executeDirect(f.endSession.arg(id[0]));

    // The loss comes to light at the next statement, which raises the error of its own kind and
    // leaves the connection marked as closed.
    EXPECT_THROW(exec(QStringLiteral("insert into t (v) values (2)")), EZSQLConnectionLost);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(conn->connected());
    // The rows held stay readable.
    EXPECT_TRUE(held.lastRowFetched());
    EXPECT_EQ(cellText(held.field(0).cell()), QStringLiteral("1"));
    // The connection is known to be closed by now, so the statement fails with a database error
    // and the count stays at 1.
    EXPECT_THROW(exec(QStringLiteral("insert into t (v) values (3)")), EZDatabaseError);
    EXPECT_EQ(lost, 1);
    conn->reconnect();
    EXPECT_TRUE(conn->connected());
    // A different number proves that the server opened a new session.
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
    // Neither this text nor "finished" is a state any engine gives, so a failed comparison shows
    // whether the statement was never run, ran to its end or stopped with another error.
    QString state = QStringLiteral("not run");
    int code = 0;
    QElapsedTimer timer;
    timer.start();
    // Abort does nothing until the statement runs; then it stops it.
    EXPECT_TRUE(abortWhileRunning(*conn, [&] {
        try {
            q.execSQL();
            state = QStringLiteral("finished");
        } catch (const EZSQLException &e) {
            // Kept in variables outside the function and compared only after abortWhileRunning has
            // returned.
            state = e.sqlState();
            code = e.errorCode();
        }
    }));
    EXPECT_EQ(state, f.cancelState);
    EXPECT_EQ(code, f.cancelCode);
    // Guards against a statement that ended by itself: PostgreSQL's would sleep for 60 seconds.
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
    // A table named CHILD of type TABLE becomes "child table". An empty field still takes its
    // place and leaves two blanks, and the rows keep the order of the answer, so a comparison with
    // a list checks the order too.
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
    // Differs from child_notes only where that name has its underscore, so it is found exactly
    // when "_" is taken as a wildcard.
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
    // The blank at the end of the pattern closes the name, so only these four pass and an engine's
    // own objects drop out. The sort makes the comparison independent of the engine's order.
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
    // Each inner list is one run of the insert, with one value per parameter, here the single :n.
    QList<QVariantList> rows;
    for (int n = 1; n <= total; ++n)
        rows.append(QVariantList{n});
    // One transaction for the 5000 rows spares the engine a commit for each.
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
        // Runs while most of the first result is still unread. On MariaDB an unbuffered result
        // occupies the connection until it is read to its end, so the driver has to see to that
        // result before it can send another statement.
        exec(QStringLiteral("insert into other (v) values (1)"));
        EXPECT_EQ(column(QStringLiteral("select count(*) from other")).size(), 1);
        EXPECT_EQ(q.fetchUpTo(300), 300);
        exec(QStringLiteral("delete from other"));
        QStringList seen;
        // Goes back to the first row, so the rows already fetched in parts are checked together
        // with the rest.
        for (q.first(); !q.eof(); q.next())
            seen.append(cellText(q.field(0).cell()));
        // An ASSERT, since the loop below reads seen[n - 1] for each n up to `total`.
        ASSERT_EQ(seen.size(), total);
        for (int n = 1; n <= total; ++n)
            ASSERT_EQ(seen[n - 1], QString::number(n));
        EXPECT_TRUE(q.lastRowFetched());

        q.close();
        q.open();
        // These five rows are held already when the forward reading starts, and they must still be
        // handed over: the count below starts at 1 and has to reach `total`.
        EXPECT_EQ(q.fetchUpTo(5), 5);
        qint64 expected = 0, outOfOrder = 0, largestHeld = 0;
        const int read = q.readForward([&](const TZRowCache &held, int row) {
            // The expected number grows with each row whatever was read, so one lost row shows in
            // all that follow: without row 7 the rows 8 to 5000 would count as 4993 out of order.
            if (held.cell(row, 0).toInt64() != ++expected)
                ++outOfOrder;
            largestHeld = qMax(largestHeld, qint64(held.rowCount()));
            return true;
        });
        EXPECT_EQ(read, total);
        EXPECT_EQ(outOfOrder, 0);
        // At most 256 rows were held at a time, so the reading let go of rows as it went, and none
        // are left afterwards.
        EXPECT_LE(largestHeld, 256);
        EXPECT_EQ(q.recordCount(), 0);

        // A result closed part-way leaves the session in step.
        q.close();
        q.open();
        // Closed with 4997 rows unread; none of them may turn up as the answer to the next query.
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
    // Even without procedures the metadata must answer, with an empty list, so that is checked
    // before the skip.
    if (const char *reason = cannot(GetParam().name, "StoredProcedures")) {
        // Nothing in the test's place is listed as a procedure.
        EXPECT_EQ(meta.getProcedures(cat, sch, QStringLiteral("%"))->rowCount(), 0);
        GTEST_SKIP() << reason;
    }
    exec(facts(GetParam().name).procedure);
    EXPECT_EQ(metaRows(meta.getProcedures(cat, sch, engine->stored(QStringLiteral("add%"))),
                       {QStringLiteral("PROCEDURE_NAME")}),
              QStringList{QStringLiteral("add_mul")});
    // The parameters come in the order of their declaration, inputs first, each with its direction
    // as a number.
    EXPECT_EQ(metaRows(meta.getProcedureColumns(cat, sch, engine->stored(QStringLiteral("add_mul"))),
                       {QStringLiteral("COLUMN_NAME"), QStringLiteral("COLUMN_TYPE")}),
              QStringList({QStringLiteral("a %1").arg(pctIn), QStringLiteral("b %1").arg(pctIn),
                           QStringLiteral("total %1").arg(pctOut), QStringLiteral("product %1").arg(pctOut)}));

    TZStoredProc proc;
    proc.setConnection(conn.get());
    proc.setStoredProcName(engine->stored(QStringLiteral("add_mul")));
    // Fills the parameters from the procedure's description; until then there are none to set by
    // index.
    proc.prepare();
    ASSERT_EQ(proc.params().count(), 4);
    EXPECT_EQ(proc.params()[0].paramType(), ptInput);
    EXPECT_EQ(proc.params()[1].paramType(), ptInput);
    EXPECT_EQ(proc.params()[2].paramType(), ptOutput);
    EXPECT_EQ(proc.params()[3].paramType(), ptOutput);
    proc.params()[0].setValue(6);
    proc.params()[1].setValue(7);
    proc.execProc();
    // 6 + 7 is 13 and 6 * 7 is 42, so exchanged outputs would show.
    EXPECT_EQ(proc.params()[2].value().toLongLong(), 13);
    EXPECT_EQ(proc.params()[3].value().toLongLong(), 42);
    // Again with other values, and NULL in: NULL out.
    proc.params()[0].setValue(-2);
    // With one input NULL both outputs must be NULL, which also shows that the 13 and 42 of the
    // first call do not linger.
    proc.params()[1].setValue(QVariant());
    proc.execProc();
    EXPECT_TRUE(proc.params()[2].value().isNull()) << proc.params()[2].value().toString().toStdString();
    EXPECT_TRUE(proc.params()[3].value().isNull());
    // The session goes on.
    EXPECT_EQ(column(QStringLiteral("select 5") + facts(GetParam().name).fromDual), QStringList{QStringLiteral("5")});
}

// Makes one instance of each case per engine and ends its name with the engine's, as in
// Engines/Conformance.CommitKeepsAndRollbackUndoes/sqlite, so a filter can pick one engine.
// GoogleTest takes only letters, digits and underscores in that part.
INSTANTIATE_TEST_SUITE_P(Engines, Conformance, ::testing::ValuesIn(testEngines()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
