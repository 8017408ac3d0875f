// Batched execution on SQLite: the statement stays prepared across batches
// and each row has the outcome it would have had alone.
#include "tests/db_access/SqliteFixture.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowCache.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <functional>

namespace {

class SqliteBatch : public SqliteFixture
{
};

TEST_F(SqliteBatch, RowsRunInOrderUpToTheFirstFailure)
{
    exec(QStringLiteral("create table t (n integer primary key, s text)"));
    TZQuery q;
    q.setConnection(conn.get());
    q.setSQL(QStringLiteral("insert into t values (:n, :s)"));
    q.params().paramByName(QStringLiteral("n")).setDataType(ftInteger);
    q.params().paramByName(QStringLiteral("s")).setDataType(ftWideString);

    TZBatchResult result = q.execBatch({{1, QStringLiteral("a")}, {2, QVariant()}});
    EXPECT_EQ(result.done, 2);
    EXPECT_EQ(result.rowsAffected, 2);
    EXPECT_FALSE(result.error);

    result = q.execBatch({{3, QStringLiteral("c")}, {1, QStringLiteral("dup")}, {4, QStringLiteral("d")}});
    EXPECT_EQ(result.done, 1);
    ASSERT_TRUE(result.error);
    EXPECT_THROW(std::rethrow_exception(result.error), EZSQLException);

    // A new text is prepared anew.
    q.setSQL(QStringLiteral("update t set s = :s where n = :n"));
    q.params().paramByName(QStringLiteral("n")).setDataType(ftInteger);
    q.params().paramByName(QStringLiteral("s")).setDataType(ftWideString);
    result = q.execBatch({{QStringLiteral("z"), 2}});
    EXPECT_EQ(result.done, 1);

    auto rows = open(QStringLiteral("select n, coalesce(s, '-') from t order by n"));
    QStringList seen;
    for (rows->first(); !rows->eof(); rows->next())
        seen << rows->field(0).value().toString() + rows->field(1).value().toString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1a"), QStringLiteral("2z"), QStringLiteral("3c")}));
}

TEST_F(SqliteBatch, ReadsForwardHoldingOneBatchAtATime)
{
    exec(QStringLiteral("create table t (n integer)"));
    exec(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000) "
                        "insert into t select x from c"));
    auto q = open(QStringLiteral("select n from t order by n"));
    qint64 sum = 0;
    int largestHeld = 0;
    const int seen = q->readForward([&](const TZRowCache &rows, int row) {
        sum += rows.cell(row, 0).toInt64();
        largestHeld = qMax(largestHeld, rows.rowCount());
        return true;
    });
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(sum, 500500);
    EXPECT_LE(largestHeld, 256);
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->recordCount(), 0);

    // Stopping early reads no further.
    auto again = open(QStringLiteral("select n from t order by n"));
    EXPECT_EQ(again->readForward([](const TZRowCache &, int) { return false; }), 1);
}

// One value of each kind, as a QVariant and as the cell a row writer makes.
struct KindCase
{
    QVariant variant;
    std::function<void(IZRowWriter &, int)> write;
};

QList<KindCase> kindCases()
{
    const QString wide = QStringLiteral("日本語のテキスト");
    return {
        {QVariant(), [](IZRowWriter &w, int c) { w.setNull(c); }},
        {true, [](IZRowWriter &w, int c) { w.setBoolean(c, true); }},
        {qlonglong(-5), [](IZRowWriter &w, int c) { w.setInt64(c, -5); }},
        {qulonglong(18446744073709551615ULL), [](IZRowWriter &w, int c) { w.setUInt64(c, 18446744073709551615ULL); }},
        {2.5, [](IZRowWriter &w, int c) { w.setDouble(c, 2.5); }},
        {QStringLiteral("-12.3400"), [](IZRowWriter &w, int c) { w.setDecimalText(c, "-12.3400", 8); }},
        {QStringLiteral("abc"), [](IZRowWriter &w, int c) { w.setUtf8(c, "abc", 3); }},
        {QString(""), [](IZRowWriter &w, int c) { w.setUtf16(c, u"", 0); }},
        {wide, [wide](IZRowWriter &w, int c) {
             w.setUtf16(c, reinterpret_cast<const char16_t *>(wide.utf16()), wide.size());
         }},
        {QByteArray("\x00\x01", 2), [](IZRowWriter &w, int c) { w.setBytes(c, "\x00\x01", 2); }},
        {QDate(2024, 12, 31), [](IZRowWriter &w, int c) { w.setDate(c, QDate(2024, 12, 31).toJulianDay()); }},
        {QDate(99, 1, 2), [](IZRowWriter &w, int c) { w.setDate(c, QDate(99, 1, 2).toJulianDay()); }},
        {QDate(-5, 3, 4), [](IZRowWriter &w, int c) { w.setDate(c, QDate(-5, 3, 4).toJulianDay()); }},
        {QTime(23, 59, 58), [](IZRowWriter &w, int c) { w.setTime(c, qint64(QTime(23, 59, 58).msecsSinceStartOfDay()) * 1000); }},
        {QTime(7, 0, 1, 5), [](IZRowWriter &w, int c) { w.setTime(c, qint64(QTime(7, 0, 1, 5).msecsSinceStartOfDay()) * 1000); }},
        {QDateTime(QDate(2024, 1, 5), QTime(10, 30, 15, 500), Qt::UTC), [](IZRowWriter &w, int c) {
             w.setTimestamp(c, QDate(2024, 1, 5).toJulianDay(), qint64(QTime(10, 30, 15, 500).msecsSinceStartOfDay()) * 1000);
         }},
        {QDateTime(QDate(2024, 1, 5), QTime(0, 0), Qt::UTC), [](IZRowWriter &w, int c) {
             w.setTimestamp(c, QDate(2024, 1, 5).toJulianDay(), 0);
         }},
    };
}

// Rows held packed bind straight from their cells: each value lands as the
// same value given as a QVariant does, and a failing row stops the batch.
TEST_F(SqliteBatch, PackedRowsLandAsTheSameValuesAsVariants)
{
    exec(QStringLiteral("create table a (k integer primary key, v)"));
    exec(QStringLiteral("create table b (k integer primary key, v)"));
    const QList<KindCase> cases = kindCases();
    TZQuery viaVariants;
    viaVariants.setConnection(conn.get());
    viaVariants.setSQL(QStringLiteral("insert into a values (:k, :v)"));
    QList<QVariantList> variantRows;
    TZQuery viaCells;
    viaCells.setConnection(conn.get());
    viaCells.setSQL(QStringLiteral("insert into b values (:k, :v)"));
    TZRowCache cells;
    cells.reset(2);
    for (int k = 0; k < cases.size(); ++k) {
        variantRows.append({k, cases.at(k).variant});
        IZRowWriter &w = cells.beginRow();
        w.setInt64(0, k);
        cases.at(k).write(w, 1);
        cells.commitRow();
    }
    EXPECT_EQ(viaVariants.execBatch(variantRows).done, cases.size());
    const TZBatchResult result = viaCells.execBatch(cells);
    EXPECT_EQ(result.done, cases.size());
    EXPECT_EQ(result.rowsAffected, cases.size());
    EXPECT_FALSE(result.error);

    auto seen = [&](const QString &table) {
        QStringList lines;
        auto rows = open(QStringLiteral("select k, typeof(v), quote(v) from %1 order by k").arg(table));
        for (rows->first(); !rows->eof(); rows->next())
            lines << rows->field(0).value().toString() + u' ' + rows->field(1).value().toString() + u' '
                    + rows->field(2).value().toString();
        return lines;
    };
    const QStringList expected = seen(QStringLiteral("a"));
    EXPECT_EQ(expected.size(), cases.size());
    EXPECT_EQ(seen(QStringLiteral("b")), expected);

    // Rows from `first` on; key 3 is there already, so the second row fails
    // and the third does not run.
    TZRowCache more;
    more.reset(2);
    for (int k : {100, 3, 101}) {
        IZRowWriter &w = more.beginRow();
        w.setInt64(0, k);
        w.setUtf8(1, "x", 1);
        more.commitRow();
    }
    TZBatchResult failing = viaCells.execBatch(more);
    EXPECT_EQ(failing.done, 1);
    ASSERT_TRUE(failing.error);
    EXPECT_THROW(std::rethrow_exception(failing.error), EZSQLException);
    failing = viaCells.execBatch(more, 2);
    EXPECT_EQ(failing.done, 1);
    EXPECT_FALSE(failing.error);
    auto count = open(QStringLiteral("select count(*) from b where k >= 100"));
    EXPECT_EQ(count->field(0).value().toInt(), 2);
}

// A text of several statements runs each row through execute(), every
// statement of it once per row.
TEST_F(SqliteBatch, PackedRowsRunATextOfSeveralStatementsWhole)
{
    exec(QStringLiteral("create table a (k integer)"));
    TZQuery q;
    q.setConnection(conn.get());
    q.setSQL(QStringLiteral("insert into a values (:k); insert into a values (:k + 100)"));
    TZRowCache cells;
    cells.reset(1);
    for (int k : {1, 2}) {
        cells.beginRow().setInt64(0, k);
        cells.commitRow();
    }
    EXPECT_EQ(q.execBatch(cells).done, 2);
    auto rows = open(QStringLiteral("select group_concat(k) from (select k from a order by k)"));
    EXPECT_EQ(rows->field(0).value().toString(), QStringLiteral("1,2,101,102"));
}

} // namespace
