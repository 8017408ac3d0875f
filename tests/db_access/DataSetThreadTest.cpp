#include "tests/db_access/FakeFixture.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"

#include <thread>

namespace {

class DataSetThreads : public FakeFixture
{
protected:
    void SetUp() override
    {
        FakeFixture::SetUp();
        server->setResult(QStringLiteral("select 250"), TZFakeServer::numbers(250));
    }

    void openPartly(TZQuery &query)
    {
        query.setConnection(conn.get());
        query.setSQL(QStringLiteral("select 250"));
        query.open();
        query.fetchUpTo(100);
    }

    static void expectAllRows(TZQuery &query)
    {
        ASSERT_EQ(query.fetchUpTo(-1), 250);
        for (int r = 1; r <= 250; ++r) {
            query.setRecNo(r);
            ASSERT_EQ(query.field(0).value().toInt(), r);
        }
    }
};

TEST_F(DataSetThreads, BlockingCursorIsDrainedBeforeAnotherThreadsStatement)
{
    server->blockingCursors = true;
    conn->connect();
    TZQuery ui;
    openPartly(ui);
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            TZQuery other;
            other.setConnection(conn.get());
            other.setSQL(QStringLiteral("select 250"));
            other.open();
            other.fetchUpTo(-1);
            conn->executeDirect(QStringLiteral("update t"));
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    EXPECT_FALSE(failure) << "the worker's statements ran into an unread cursor";
    EXPECT_FALSE(ui.lastRowFetched());   // drained rows still join on the next fetch
    expectAllRows(ui);
    EXPECT_TRUE(ui.lastRowFetched());
    EXPECT_EQ(server->overlappingCalls(), 0);
}

TEST_F(DataSetThreads, PaintingNeverWaitsForAnotherThreadsStatement)
{
    conn->connect();
    TZQuery ui;
    openPartly(ui);
    server->setHold(true);
    std::thread worker([&] { conn->executeDirect(QStringLiteral("select slow")); });
    server->waitUntilHeld();
    EXPECT_EQ(ui.tryFetchUpTo(200), -1);
    EXPECT_EQ(ui.recordCount(), 100);
    // Held rows stay readable without the connection.
    ui.setRecNo(100);
    EXPECT_EQ(ui.field(0).value().toInt(), 100);
    server->setHold(false);
    worker.join();
    EXPECT_EQ(ui.tryFetchUpTo(200), 200);
}

TEST_F(DataSetThreads, FetchesAndStatementsOfTwoThreadsInterleaveOnlyBetweenCalls)
{
    conn->connect();
    TZQuery ui;
    openPartly(ui);
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            conn->executeDirect(QStringLiteral("select %1").arg(i));
    });
    for (int r = 101; r <= 250; ++r)
        ui.setRecNo(r);
    worker.join();
    EXPECT_EQ(server->overlappingCalls(), 0);
    expectAllRows(ui);
}

TEST_F(DataSetThreads, CursorsThatDieWithTheTransactionAreReadBeforeCommit)
{
    server->cursorsEndWithTransaction = true;
    conn->setAutoCommit(false);
    conn->connect();
    TZQuery ui;
    openPartly(ui);
    EXPECT_TRUE(conn->inTransaction());
    std::thread worker([&] { conn->commit(); });
    worker.join();
    EXPECT_FALSE(conn->inTransaction());
    expectAllRows(ui);
}

TEST_F(DataSetThreads, FailureWhileDrainingReachesTheDataSetAfterItsRows)
{
    server->blockingCursors = true;
    TZFakeResult broken = TZFakeServer::numbers(250);
    broken.fetchError = QStringLiteral("division by zero");
    broken.sqlState = QStringLiteral("22012");
    server->setResult(QStringLiteral("select broken"), broken);
    conn->connect();
    TZQuery ui;
    ui.setConnection(conn.get());
    ui.setSQL(QStringLiteral("select broken"));
    ui.open();
    ui.fetchUpTo(100);
    std::thread worker([&] { conn->executeDirect(QStringLiteral("update t")); });
    worker.join();
    // The result was cut short: it must not look complete.
    EXPECT_FALSE(ui.lastRowFetched());
    QString state;
    try {
        ui.fetchUpTo(-1);
    } catch (const EZSQLException &e) {
        state = e.sqlState();
    }
    EXPECT_EQ(state, QStringLiteral("22012"));
    EXPECT_EQ(ui.recordCount(), 250);
    EXPECT_TRUE(ui.lastRowFetched());
    EXPECT_EQ(ui.fetchUpTo(-1), 250);
}

TEST_F(DataSetThreads, AbortStopsAnOpenRunningOnTheWorker)
{
    conn->connect();
    server->setHold(true);
    TZQuery query;
    query.setConnection(conn.get());
    query.setSQL(QStringLiteral("select 250"));
    QString state;
    std::thread worker([&] {
        try {
            query.open();
            state = QStringLiteral("opened");
        } catch (const EZSQLException &e) {
            state = e.sqlState();
        }
    });
    server->waitUntilHeld();
    EXPECT_TRUE(conn->abortOperation());
    worker.join();
    EXPECT_EQ(state, QStringLiteral("57014"));
    EXPECT_FALSE(query.active());
    server->setHold(false);
    query.open();
    EXPECT_EQ(query.fetchUpTo(-1), 250);
}

} // namespace
