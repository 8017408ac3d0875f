// Batched execution on PostgreSQL: inside a transaction the rows go in one
// pipeline, outside one row after row; either way each row keeps the outcome
// it would have had alone.
#include "tests/db_access_postgres/PostgresFixture.h"

namespace {

class PostgresBatch : public PostgresFixture
{
protected:
    void SetUp() override
    {
        PostgresFixture::SetUp();
        if (HasFatalFailure())
            return;
        table = QStringLiteral("batch_")
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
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

} // namespace
