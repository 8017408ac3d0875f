// Batched execution on SQLite: the statement stays prepared across batches
// and each row has the outcome it would have had alone.
#include "tests/db_access/SqliteFixture.h"

#include "db/access/ZExceptions.h"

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

} // namespace
