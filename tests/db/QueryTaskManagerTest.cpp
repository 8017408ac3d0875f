#include "db/QueryTaskManager.h"

#include "db/QueryWorkProcs.h"
#include "db/access/ZExceptions.h"
#include "platform/ThreadId.h"
#include "tests/db/TaskFixture.h"

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

class QueryTasks : public TaskFixture
{
protected:
    TWorkItemPtr runQuery(TZAbstractRODataset &q, int recLimit, int fetchSize, TCancelEvent event = {})
    {
        return run([&](TDoneMethod d) { return manager->QueueQuery(&q, recLimit, d, event, fetchSize); });
    }

    int executes() const
    {
        int n = 0;
        for (const QString &entry : server->journal())
            n += entry.startsWith(QLatin1String("execute ")) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(QueryTasks, QueryWalksUpToFetchSizeAndRecordLimit)
{
    struct Case
    {
        int rows;
        int recLimit;
        int fetchSize;
        int walked;
        int heldAfterFetchingAll;
    };
    const Case cases[] = {
        {250, 0, 100, 100, 250}, {250, 50, 100, 50, 50}, {250, 0, 0, 250, 250},
        {0, 0, 100, 0, 0},       {250, 120, 0, 120, 120}, {30, 0, 100, 30, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, limit " << c.recLimit << ", fetch " << c.fetchSize);
        const QString sql = QStringLiteral("select %1").arg(c.rows);
        server->setResult(sql, TZFakeServer::numbers(c.rows));
        TZQuery &q = query(sql);
        const TWorkItemPtr item = runQuery(q, c.recLimit, c.fetchSize);
        TTaskResult &r = item->TaskResult();
        EXPECT_EQ(r.FeedbackType, fbComplete) << qPrintable(r.ErrorMessage);
        EXPECT_EQ(r.Action, taQuery);
        EXPECT_EQ(r.DataSet, &q);
        EXPECT_EQ(r.RecordsWalked, c.walked);
        EXPECT_EQ(q.recNo(), c.walked);
        EXPECT_TRUE(r.ErrorMessage.isEmpty());
        EXPECT_NE(r.TaskThreadID, 0u);
        EXPECT_GE(r.RunTime, 0);
        // A record limit cuts the result itself; otherwise the rest stays to fetch.
        EXPECT_EQ(q.fetchUpTo(-1), c.heldAfterFetchingAll);
    }
}

// A query object run again keeps no record limit of an earlier run.
TEST_F(QueryTasks, EachRunSetsItsOwnRecordLimit)
{
    const QString sql = QStringLiteral("select 250");
    server->setResult(sql, TZFakeServer::numbers(250));
    TZQuery &q = query(sql);
    struct Run
    {
        int recLimit;
        int held;
    };
    for (const Run run : {Run{50, 50}, Run{0, 250}, Run{120, 120}, Run{-1, 250}}) {
        SCOPED_TRACE(testing::Message() << "limit " << run.recLimit);
        q.close();
        const TWorkItemPtr item = runQuery(q, run.recLimit, 0);
        EXPECT_EQ(item->TaskResult().FeedbackType, fbComplete) << qPrintable(item->TaskResult().ErrorMessage);
        EXPECT_EQ(item->TaskResult().RecordsWalked, run.held);
        EXPECT_EQ(q.fetchUpTo(-1), run.held);
    }
}

TEST_F(QueryTasks, CancelEventSetBeforeTheStartOpensNothing)
{
    server->setResult(QStringLiteral("select 250"), TZFakeServer::numbers(250));
    TZQuery &q = query(QStringLiteral("select 250"));
    auto event = std::make_shared<TManualResetEvent>(true);
    const TWorkItemPtr item = runQuery(q, 0, 100, event);
    const TTaskResult &r = item->TaskResult();
    EXPECT_EQ(r.FeedbackType, fbCanceled);
    EXPECT_EQ(r.RunTime, 0);
    EXPECT_EQ(r.RecordsWalked, 0);
    EXPECT_FALSE(q.active());
    EXPECT_EQ(executes(), 0);
    EXPECT_TRUE(item->IsCanceled());
}

TEST_F(QueryTasks, CancelDuringTheWalkKeepsTheRowsWalked)
{
    server->setResult(QStringLiteral("select 250"), TZFakeServer::numbers(250));
    auto event = std::make_shared<TManualResetEvent>();
    server->fetchHook = [event](int row) {
        if (row == 30)
            event->SetEvent();
    };
    TZQuery &q = query(QStringLiteral("select 250"));
    const TWorkItemPtr item = runQuery(q, 0, 0, event);
    const TTaskResult &r = item->TaskResult();
    EXPECT_EQ(r.FeedbackType, fbCanceled);
    EXPECT_EQ(r.RecordsWalked, 30);
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.recordCount(), 30);
    EXPECT_EQ(q.recNo(), 30);
}

TEST_F(QueryTasks, CommandReportsAffectedRowsAndLastsTheMinimum)
{
    TZFakeResult three;
    three.rowsAffected = 3;
    server->handler = [three](const QString &sql, const QList<TZBindValue> &) {
        if (sql.startsWith(QLatin1String("update")))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return QList<TZFakeResult>{three};
    };
    TZQuery &q = query(QStringLiteral("update t set a = 1"));
    QElapsedTimer timer;
    timer.start();
    const TWorkItemPtr item = run([&](TDoneMethod d) { return manager->QueueCommand(&q, d, {}); });
    const qint64 elapsed = timer.elapsed();
    const TTaskResult &r = item->TaskResult();
    EXPECT_EQ(r.FeedbackType, fbComplete) << qPrintable(r.ErrorMessage);
    EXPECT_EQ(r.Action, taCommand);
    EXPECT_EQ(r.Name.left(6), QStringLiteral("Query "));
    EXPECT_EQ(r.RecordsWalked, 3);
    EXPECT_EQ(r.FetchTime, 0);
    EXPECT_GE(r.RunTime, 2);
    EXPECT_GE(elapsed, MinimumTaskDurationMs);
}

TEST_F(QueryTasks, FetchItemsWalkAHundredMoreRows)
{
    server->setResult(QStringLiteral("select 250"), TZFakeServer::numbers(250));
    TZQuery &q = query(QStringLiteral("select 250"));
    q.open();
    q.fetchUpTo(50);
    auto fetch = [&] { return run([&](TDoneMethod d) { return manager->QueueFetch(&q, d, {}, 10); }); };

    TWorkItemPtr item = fetch();
    EXPECT_EQ(item->TaskResult().FeedbackType, fbComplete) << qPrintable(item->TaskResult().ErrorMessage);
    EXPECT_EQ(item->TaskResult().Action, taFetch);
    EXPECT_EQ(item->TaskResult().Name.left(6), QStringLiteral("Fetch "));
    EXPECT_EQ(item->TaskResult().RecordsWalked, 100);
    EXPECT_EQ(item->TaskResult().RunTime, item->TaskResult().FetchTime);
    EXPECT_EQ(q.recordCount(), 150);
    EXPECT_EQ(q.recNo(), 150);

    EXPECT_EQ(fetch()->TaskResult().RecordsWalked, 100);
    EXPECT_EQ(q.recordCount(), 250);
    // The last row is held, but its end is found only now: nothing is walked.
    EXPECT_EQ(fetch()->TaskResult().RecordsWalked, 0);
    EXPECT_TRUE(q.lastRowFetched());
    EXPECT_EQ(fetch()->TaskResult().RecordsWalked, 0);
}

TEST_F(QueryTasks, FetchItemStopsAtItsCancelEvent)
{
    server->setResult(QStringLiteral("select 250"), TZFakeServer::numbers(250));
    TZQuery &q = query(QStringLiteral("select 250"));
    q.open();
    auto event = std::make_shared<TManualResetEvent>();
    server->fetchHook = [event](int row) {
        if (row == 11)
            event->SetEvent();
    };
    const TWorkItemPtr item = run([&](TDoneMethod d) { return manager->QueueFetch(&q, d, event, 0); });
    EXPECT_EQ(item->TaskResult().FeedbackType, fbCanceled);
    EXPECT_EQ(item->TaskResult().RecordsWalked, 10);
    EXPECT_EQ(q.recordCount(), 11);
}

TEST_F(QueryTasks, ErrorsBecomeResultsWithTheirStatusCode)
{
    ScopedFakeProtocol postgres(QStringLiteral("postgresql"));
    const QString twoLines = QStringLiteral("relation \"x\" does not exist\r\nsource file: parse_relation.c");
    const QString rollback = QStringLiteral("\r\nYou must use rollback to start a new transaction.");
    struct Case
    {
        const char *protocol;
        QString message;
        const char *state;
        QString expected;
    };
    const Case cases[] = {
        {"fake", QStringLiteral("boom"), "42000", QStringLiteral("boom")},
        {"postgresql", twoLines, "42P01", QStringLiteral("relation \"x\" does not exist")},
        {"postgresql", twoLines, "25P02", QStringLiteral("relation \"x\" does not exist") + rollback},
        {"postgresql", QStringLiteral("current transaction is aborted"), "25P02",
         QStringLiteral("current transaction is aborted") + rollback},
        {"postgresql", QStringLiteral("source file: at the start"), "XX000",
         QStringLiteral("source file: at the start")},
        {"PostgreSQL", QStringLiteral("a\nsource file: b"), "", QStringLiteral("a")},
        {"fake", twoLines, "25P02", twoLines},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.protocol + (u' ' + c.message).toStdString());
        manager->ZConn().disconnect();
        manager->ZConn().setProtocol(QString::fromLatin1(c.protocol));
        manager->ZConn().connect();
        TZFakeResult failure;
        failure.error = c.message;
        failure.sqlState = QString::fromLatin1(c.state);
        server->setResult(QStringLiteral("select broken"), failure);
        TZQuery &q = query(QStringLiteral("select broken"));
        const TWorkItemPtr item = runQuery(q, 0, 100);
        const TTaskResult &r = item->TaskResult();
        EXPECT_EQ(r.FeedbackType, fbError);
        EXPECT_EQ(r.ErrorMessage, c.expected);
        EXPECT_EQ(r.ErrorMessageShort, QString::fromLatin1(c.state));
    }
}

TEST_F(QueryTasks, EveryKindOfFailureEndsTheItem)
{
    server->setResult(QStringLiteral("select 250"), TZFakeServer::numbers(250));
    TZQuery noConnection;
    noConnection.setSQL(QStringLiteral("select 250"));
    TWorkItemPtr item = runQuery(noConnection, 0, 100);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbError);
    EXPECT_EQ(item->TaskResult().ErrorMessage, QStringLiteral("Database connection component is not assigned."));
    EXPECT_TRUE(item->TaskResult().ErrorMessageShort.isEmpty());

    server->fetchHook = [](int row) {
        if (row == 5)
            throw std::runtime_error("driver fell over");
    };
    item = runQuery(query(QStringLiteral("select 250")), 0, 100);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbError);
    EXPECT_EQ(item->TaskResult().ErrorMessage, QStringLiteral("driver fell over"));

    server->fetchHook = [](int row) {
        if (row == 5)
            throw 42;
    };
    item = runQuery(query(QStringLiteral("select 250")), 0, 100);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbError);
    EXPECT_FALSE(item->TaskResult().ErrorMessage.isEmpty());

    // The worker is still there for the next item.
    server->fetchHook = nullptr;
    item = runQuery(query(QStringLiteral("select 250")), 0, 100);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbComplete);
}

TEST_F(QueryTasks, DisconnectedDataSetConnectionIsConnectedOnTheWorker)
{
    server->setResult(QStringLiteral("select 5"), TZFakeServer::numbers(5));
    TZQuery &q = query(QStringLiteral("select 5"));
    manager->ZConn().disconnect();
    const TWorkItemPtr item = runQuery(q, 0, 0);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbComplete) << qPrintable(item->TaskResult().ErrorMessage);
    EXPECT_TRUE(manager->ZConn().connected());

    // After a logout the password is gone and the server refuses.
    server->password = QStringLiteral("secret");
    manager->ZConn().disconnect();
    const TWorkItemPtr refused = runQuery(q, 0, 0);
    EXPECT_EQ(refused->TaskResult().FeedbackType, fbError);
    EXPECT_EQ(refused->TaskResult().ErrorMessageShort, QStringLiteral("28P01"));
}

TEST_F(QueryTasks, ItemsRunOneAtATimeInQueueOrderAndReportOnTheUiThread)
{
    server->setResult(QStringLiteral("select 3"), TZFakeServer::numbers(3));
    TZQuery &q1 = query(QStringLiteral("select 3"));
    TZQuery &q2 = query(QStringLiteral("update a"));
    TZQuery &q3 = query(QStringLiteral("select 3"));
    QList<TWorkItemPtr> items;
    items << manager->QueueQuery(&q1, 0, recorder(), {}, 100);
    items << manager->QueueCommand(&q2, recorder(), {});
    items << manager->QueueMetaData(zolCatalogs, {}, {}, {}, recorder(), {});
    TSProcInfo call;
    call.ProcName = QStringLiteral("p");
    items << manager->QueueSProc(&call, recorder(), {}, 0);
    q3.open();
    items << manager->QueueFetch(&q3, recorder(), {}, 0);
    bool procRan = false;
    manager->QueueAProc([&] { procRan = true; });
    waitForDone(items.size());

    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(done.at(i), items.at(i)->UniqueID()) << i;
        EXPECT_EQ(doneOnThread.at(i), QCoreApplication::instance()->thread());
    }
    EXPECT_EQ(items[0]->TaskResult().Name, QStringLiteral("Query 1"));
    EXPECT_EQ(items[1]->TaskResult().Name, QStringLiteral("Query 2"));
    EXPECT_TRUE(items[2]->HasMetaDataResult());
    EXPECT_EQ(items[3]->TaskResult().Name, QStringLiteral("SProc 3"));
    EXPECT_EQ(items[4]->TaskResult().Name, QStringLiteral("Fetch 4"));
    EXPECT_NE(items[0]->TaskResult().TaskThreadID, CurrentThreadId());
    EXPECT_EQ(items[0]->TaskResult().TaskThreadID, items[4]->TaskResult().TaskThreadID);
    manager->StartQueue(false);
    EXPECT_TRUE(procRan);
    EXPECT_EQ(server->overlappingCalls(), 0);
}

TEST_F(QueryTasks, StopWithCancelEndsQueuedItemsAndStartMakesANewWorker)
{
    server->setResult(QStringLiteral("select 5"), TZFakeServer::numbers(5));
    server->setHold(true);
    TZQuery &q1 = query(QStringLiteral("select 5"));
    TZQuery &q2 = query(QStringLiteral("select 5"));
    TZQuery &q3 = query(QStringLiteral("select 5"));
    const TWorkItemPtr i1 = manager->QueueQuery(&q1, 0, recorder(), {}, 0);
    const TWorkItemPtr i2 = manager->QueueQuery(&q2, 0, recorder(), {}, 0);
    const TWorkItemPtr i3 = manager->QueueQuery(&q3, 0, recorder(), {}, 0);
    server->waitUntilHeld();
    // The held statement goes on once the queue is cancelled.
    std::thread releaser([&] {
        while (!i3->IsCanceled())
            std::this_thread::yield();
        server->setHold(false);
    });
    EXPECT_TRUE(manager->StopQueue(true));
    releaser.join();
    EXPECT_FALSE(manager->IsQueueRunning());
    waitForDone(3);
    EXPECT_EQ(i1->TaskResult().FeedbackType, fbCanceled);
    EXPECT_TRUE(q1.active());
    EXPECT_EQ(i2->TaskResult().FeedbackType, fbCanceled);
    EXPECT_EQ(i3->TaskResult().FeedbackType, fbCanceled);
    EXPECT_FALSE(q2.active());
    EXPECT_EQ(executes(), 1);

    // A stopped queue ends new items at once.
    TWorkItemPtr item = runQuery(q2, 0, 0);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbError);
    EXPECT_EQ(item->TaskResult().ErrorMessage, QStringLiteral("The query queue is not running."));

    EXPECT_TRUE(manager->StartQueue(false));
    item = runQuery(q2, 0, 0);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbComplete);
    EXPECT_EQ(item->TaskResult().RecordsWalked, 5);
}

TEST_F(QueryTasks, AWorkerThatDoesNotStopInTimeIsReplacedOnceItEnds)
{
    server->setResult(QStringLiteral("select 5"), TZFakeServer::numbers(5));
    server->setHold(true);
    TZQuery &q1 = query(QStringLiteral("select 5"));
    TZQuery &q2 = query(QStringLiteral("select 5"));
    const TWorkItemPtr held = manager->QueueQuery(&q1, 0, recorder(), {}, 0);
    server->waitUntilHeld();
    TQueryManager::TWaits shortWaits;
    shortWaits.StopDrainMs = 20;
    shortWaits.StopTerminateMs = 20;
    manager->SetWaits(shortWaits);

    EXPECT_FALSE(manager->StopQueue(false));
    EXPECT_FALSE(manager->StartQueue(false));
    EXPECT_FALSE(manager->IsQueueRunning());
    EXPECT_EQ(runQuery(q2, 0, 0)->TaskResult().FeedbackType, fbError);

    server->setHold(false);
    manager->SetWaits(TQueryManager::TWaits());
    EXPECT_TRUE(manager->StartQueue(false));
    EXPECT_TRUE(manager->IsQueueRunning());
    waitForDone(2);
    // Only the queue was closed: the running item went on to its end.
    EXPECT_EQ(held->TaskResult().FeedbackType, fbComplete);
    const TWorkItemPtr next = runQuery(q2, 0, 0);
    EXPECT_EQ(next->TaskResult().FeedbackType, fbComplete);
}

TEST_F(QueryTasks, DestroyingTheManagerEndsItsItems)
{
    server->setResult(QStringLiteral("select 5"), TZFakeServer::numbers(5));
    server->setHold(true);
    TZQuery &q1 = query(QStringLiteral("select 5"));
    TZQuery &q2 = query(QStringLiteral("select 5"));
    const TWorkItemPtr running = manager->QueueQuery(&q1, 0, recorder(), {}, 0);
    const TWorkItemPtr queued = manager->QueueQuery(&q2, 0, recorder(), {}, 0);
    server->waitUntilHeld();
    TQueryManager::TWaits waits;
    waits.DestroyDrainMs = 0;
    manager->SetWaits(waits);
    manager.reset();

    // The running statement was stopped in the server, the queued one never ran.
    EXPECT_TRUE(server->journal().contains(QStringLiteral("cancel")));
    EXPECT_EQ(running->TaskResult().FeedbackType, fbError);
    EXPECT_EQ(running->TaskResult().ErrorMessageShort, QStringLiteral("57014"));
    EXPECT_EQ(queued->TaskResult().FeedbackType, fbCanceled);
    EXPECT_EQ(executes(), 1);
    // Their receivers are gone with the manager: nothing is delivered.
    processEvents();
    EXPECT_TRUE(done.isEmpty());
}

TEST_F(QueryTasks, TheCriticalSectionWaitsForARunningItem)
{
    server->setResult(QStringLiteral("select 5"), TZFakeServer::numbers(5));
    server->setHold(true);
    TZQuery &q = query(QStringLiteral("select 5"));
    manager->QueueQuery(&q, 0, recorder(), {}, 0);
    server->waitUntilHeld();
    EXPECT_FALSE(manager->ZCrit().try_lock());
    server->setHold(false);
    waitForDone(1);
    ASSERT_TRUE(manager->ZCrit().try_lock());
    // The UI thread may nest it.
    {
        std::lock_guard again(manager->ZCrit());
        EXPECT_TRUE(manager->ZCrit().heldByCurrentThread());
    }
    manager->ZCrit().unlock();
    EXPECT_FALSE(manager->ZCrit().heldByCurrentThread());
    EXPECT_EQ(runQuery(q, 0, 0)->TaskResult().FeedbackType, fbComplete);
}

TEST_F(QueryTasks, DoneDelegateOfAGoneReceiverIsNotCalled)
{
    server->setResult(QStringLiteral("select 5"), TZFakeServer::numbers(5));
    TZQuery &q = query(QStringLiteral("select 5"));
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    server->setHold(true);
    manager->QueueQuery(&q, 0, TDoneMethod(receiver.get(), [&](TWorkItem &) { called = true; }), {}, 0);
    server->waitUntilHeld();
    receiver.reset();
    server->setHold(false);
    // A later item's delivery shows the earlier one had its turn.
    run([&](TDoneMethod d) { return manager->QueueQuery(&q, 0, d, {}, 0); });
    EXPECT_FALSE(called);
}

TEST_F(QueryTasks, FreeingADataSetWaitsForTheRunningItem)
{
    server->setResult(QStringLiteral("select 5"), TZFakeServer::numbers(5));
    auto owned = std::make_unique<TZQuery>();
    owned->setConnection(&manager->ZConn());
    owned->setSQL(QStringLiteral("select 5"));
    owned->open();
    TZQuery &q = query(QStringLiteral("select 5"));
    const TWorkItemPtr item = manager->QueueQuery(&q, 0, recorder(), {}, 0);
    manager->QueueFreeDataSet(std::move(owned));
    waitForDone(1);
    EXPECT_TRUE(manager->StartQueue(false));
    EXPECT_EQ(item->TaskResult().FeedbackType, fbComplete);

    // With the queue stopped the data set is freed at once.
    manager->StopQueue(false);
    auto late = std::make_unique<TZQuery>();
    late->setConnection(&manager->ZConn());
    manager->QueueFreeDataSet(std::move(late));
    bool ran = false;
    manager->QueueAProc([&] { ran = manager->ZCrit().heldByCurrentThread(); });
    EXPECT_TRUE(ran);
}
