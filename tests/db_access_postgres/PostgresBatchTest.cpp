// Batched execution on PostgreSQL: inside a transaction the rows go in one
// pipeline, outside one row after row; either way each row keeps the outcome
// it would have had alone.
#include "tests/db_access_postgres/PostgresFixture.h"

#include "db/access/ZRowCache.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

class PostgresBatch : public PostgresFixture
{
protected:
    void setUpSession() override
    {
        table = QStringLiteral("batch_") + ownTestName();
        exec(QStringLiteral("drop table if exists %1").arg(table));
        exec(QStringLiteral("create table %1 (n integer primary key, s text, b bytea)").arg(table));
        insert.setConnection(conn.get());
        insert.setSQL(QStringLiteral("insert into %1 (n, s, b) values (:n, :s, :b)").arg(table));
        insert.params().paramByName(QStringLiteral("n")).setDataType(ftInteger);
        insert.params().paramByName(QStringLiteral("s")).setDataType(ftWideString);
        insert.params().paramByName(QStringLiteral("b")).setDataType(ftBlob);
    }

    void TearDown() override
    {
        insert.close();
        if (conn && conn->connected()) {
            if (conn->inTransaction())
                conn->rollback();
            exec(QStringLiteral("drop table if exists %1").arg(table));
        }
        PostgresFixture::TearDown();
    }

    // Rows n = from .. to; `duplicate` repeats the key 1 instead.
    static QList<QVariantList> rows(int from, int to, int duplicate = 0)
    {
        QList<QVariantList> list;
        for (int n = from; n <= to; ++n)
            list.append({n == duplicate ? 1 : n, QStringLiteral("r%1").arg(n), QByteArray("\x00\x01", 2)});
        return list;
    }

    int count() { return scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(); }

    TZQuery insert;
    QString table;
};

TEST_F(PostgresBatch, RowsRunUpToTheFirstFailureInsideATransaction)
{
    conn->startTransaction();
    TZBatchResult result = insert.execBatch(rows(1, 500));
    EXPECT_EQ(result.done, 500);
    EXPECT_EQ(result.rowsAffected, 500);
    EXPECT_FALSE(result.error);

    // The same statement again: row 701 fails, the rows after it do not run.
    result = insert.execBatch(rows(501, 900, 701));
    EXPECT_EQ(result.done, 200);
    ASSERT_TRUE(result.error);
    try {
        std::rethrow_exception(result.error);
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
    }
    EXPECT_TRUE(conn->connected());
    conn->rollback();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select 1")).toInt(), 1);   // the connection is in step
}

TEST_F(PostgresBatch, OutsideATransactionEachRowCommitsOnItsOwn)
{
    const TZBatchResult result = insert.execBatch(rows(1, 50, 31));
    EXPECT_EQ(result.done, 30);
    EXPECT_TRUE(result.error);
    EXPECT_EQ(count(), 30);
    EXPECT_EQ(scalar(QStringLiteral("select encode(b, 'hex') from %1 where n = 7").arg(table)).toString(),
              QStringLiteral("0001"));
}

TEST_F(PostgresBatch, LostConnectionComesBackAsTheResultAndClosesTheConnection)
{
    auto killer = server.connection();
    killer->connect();
    const QString pid = scalar(QStringLiteral("select pg_backend_pid()")).toString();
    conn->startTransaction();
    EXPECT_EQ(insert.execBatch(rows(1, 10)).done, 10);
    killer->executeDirect(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    const TZBatchResult result = insert.execBatch(rows(11, 20));
    ASSERT_TRUE(result.error);
    EXPECT_THROW(std::rethrow_exception(result.error), EZSQLConnectionLost);
    EXPECT_FALSE(conn->connected());
}

// Rows held packed: one value of each kind lands as the same value given
// as a QVariant does, whether the rows go one to a statement or grouped.
TEST_F(PostgresBatch, PackedRowsLandAsTheSameValuesAsVariants)
{
    const QString columns = QStringLiteral(
        "k integer, i integer, l bigint, m numeric(14,4), d double precision, t text, b bytea, dt date, "
        "tm time, ts timestamp, f boolean");
    for (const char *name : {"kinds_v", "kinds_p", "kinds_g"}) {
        exec(QStringLiteral("drop table if exists %1").arg(QLatin1String(name)));
        exec(QStringLiteral("create table %1 (%2)").arg(QLatin1String(name), columns));
    }
    const QString values = QStringLiteral("(:k, :i, :l, :m, :d, :t, :b, :dt, :tm, :ts, :f)");
    auto query = [&](const char *name) {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(conn.get());
        q->setSQL(QStringLiteral("insert into %1 values %2").arg(QLatin1String(name), values));
        return q;
    };
    const QString wide = QStringLiteral("日本語, \"quoted\" and 'single'");
    QList<QVariantList> variantRows;
    TZRowCache cells;
    cells.reset(11);
    // 230 rows: two full groups and a rest; every seventh row all NULL.
    for (int k = 0; k < 230; ++k) {
        IZRowWriter &w = cells.beginRow();
        w.setInt64(0, k);
        if (k % 7 == 0) {
            variantRows.append({k, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                QVariant(), QVariant(), QVariant(), QVariant()});
            cells.commitRow();
            continue;
        }
        const QDate date = QDate(2024, 1, 1).addDays(k * 11 - 1200);
        const QTime time = QTime(0, 0).addMSecs(k * 3723001);
        const QString text = k % 2 ? wide : QStringLiteral("plain %1").arg(k);
        const QByteArray bytes("\x00\x01\xff", 3);
        const QByteArray decimal = QByteArray::number(-k * 1000 - 7) + ".25";
        variantRows.append({k, k * 1000, qlonglong(k) << 40, QString::fromLatin1(decimal), k / 8.0, text, bytes, date,
                            time, QDateTime(date, time, Qt::UTC), k % 3 == 0});
        w.setInt64(1, k * 1000);
        w.setInt64(2, qint64(k) << 40);
        w.setDecimalText(3, decimal.constData(), decimal.size());
        w.setDouble(4, k / 8.0);
        w.setUtf16(5, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        w.setBytes(6, bytes.constData(), bytes.size());
        w.setDate(7, date.toJulianDay());
        w.setTime(8, qint64(time.msecsSinceStartOfDay()) * 1000);
        w.setTimestamp(9, date.toJulianDay(), qint64(time.msecsSinceStartOfDay()) * 1000);
        w.setBoolean(10, k % 3 == 0);
        cells.commitRow();
    }
    conn->startTransaction();
    EXPECT_EQ(query("kinds_v")->execBatch(variantRows).done, 230);
    TZBatchResult result = query("kinds_p")->execBatch(cells);
    EXPECT_EQ(result.done, 230);
    EXPECT_EQ(result.rowsAffected, 230);
    EXPECT_FALSE(result.error);
    result = query("kinds_g")->execBatch(cells, 0, true);
    EXPECT_EQ(result.done, 230);
    EXPECT_EQ(result.rowsAffected, 230);
    EXPECT_FALSE(result.error);
    conn->commit();
    for (const char *name : {"kinds_p", "kinds_g"}) {
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ((select * from kinds_v except all select * from %1) "
                                        "union all (select * from %1 except all select * from kinds_v)) x")
                             .arg(QLatin1String(name)))
                      .toInt(),
                  0)
            << name;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(name))).toInt(), 230);
    }
    for (const char *name : {"kinds_v", "kinds_p", "kinds_g"})
        exec(QStringLiteral("drop table %1").arg(QLatin1String(name)));
}

// Grouped rows still give each row its own outcome: a failing row inside a
// group is found by running the batch again row by row, with what the
// transaction held before the batch, so that a row may also clash with an
// earlier row of its own batch.
TEST_F(PostgresBatch, GroupedRowsFailAtTheirOwnRow)
{
    TZRowCache cells;
    cells.reset(3);
    for (int n = 1; n <= 500; ++n) {
        IZRowWriter &w = cells.beginRow();
        w.setInt64(0, n == 260 ? 250 : n);   // row 260 repeats the key of row 250
        w.setUtf8(1, "x", 1);
        cells.commitRow();
    }
    conn->startTransaction();
    const TZBatchResult result = insert.execBatch(cells, 0, true);
    EXPECT_EQ(result.done, 259);
    ASSERT_TRUE(result.error);
    try {
        std::rethrow_exception(result.error);
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("(n)=(250)"))) << qPrintable(e.message());
    }
    conn->rollback();
    EXPECT_EQ(count(), 0);

    // Without a failure: every row lands, the transaction keeps no savepoint.
    conn->startTransaction();
    const TZBatchResult good = insert.execBatch(cells, 260, true);
    EXPECT_EQ(good.done, 240);
    EXPECT_FALSE(good.error);
    conn->commit();
    EXPECT_EQ(count(), 240);
}

// The grouped INSERT stays prepared on the connection, so that the server
// plans it once: one statement of the session's own, planned generically
// after its first runs; a statement of another text replaces it; one that the
// session let go (DEALLOCATE ALL) is prepared again. The rows land as they
// would have.
TEST_F(PostgresBatch, GroupedRowsKeepOnePreparedStatementAcrossBatches)
{
    auto batch = [&](int from, int to) {
        TZRowCache cells;
        cells.reset(3);
        for (int n = from; n <= to; ++n) {
            IZRowWriter &w = cells.beginRow();
            w.setInt64(0, n);
            w.setUtf8(1, "x", 1);
            cells.commitRow();
        }
        return insert.execBatch(cells, 0, true);
    };
    const QString kept = QStringLiteral("select count(*) || ' ' || coalesce(sum(generic_plans), 0) from "
                                        "pg_prepared_statements where name like 'ol\\_batch\\_group\\_%'");
    conn->startTransaction();
    for (int b = 0; b < 10; ++b) {
        const TZBatchResult r = batch(b * 250 + 1, b * 250 + 250);
        EXPECT_EQ(r.done, 250);
        EXPECT_FALSE(r.error);
    }
    const QStringList once = scalar(kept).toString().split(u' ');
    EXPECT_EQ(once.value(0), QStringLiteral("1"));
    EXPECT_GT(once.value(1).toInt(), 0);

    // The batch that finds its statement gone runs row by row; the next
    // prepares it again.
    exec(QStringLiteral("deallocate all"));
    for (const int from : {2501, 2626}) {
        const TZBatchResult again = batch(from, from + 124);
        EXPECT_EQ(again.done, 125);
        EXPECT_FALSE(again.error);
    }
    EXPECT_EQ(scalar(kept).toString().section(u' ', 0, 0), QStringLiteral("1"));

    TZQuery other;
    other.setConnection(conn.get());
    other.setSQL(QStringLiteral("insert into %1 (n, s) values (:n, :s)").arg(table));
    other.params().paramByName(QStringLiteral("n")).setDataType(ftInteger);
    other.params().paramByName(QStringLiteral("s")).setDataType(ftWideString);
    TZRowCache two;
    two.reset(2);
    for (int n = 2751; n <= 3000; ++n) {
        IZRowWriter &w = two.beginRow();
        w.setInt64(0, n);
        w.setUtf8(1, "y", 1);
        two.commitRow();
    }
    const TZBatchResult replaced = other.execBatch(two, 0, true);
    EXPECT_EQ(replaced.done, 250);
    EXPECT_FALSE(replaced.error);
    EXPECT_EQ(scalar(kept).toString().section(u' ', 0, 0), QStringLiteral("1"));
    conn->commit();
    EXPECT_EQ(count(), 3000);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where s = 'y'").arg(table)).toInt(), 250);
}

} // namespace
