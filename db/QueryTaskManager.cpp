#include "db/QueryTaskManager.h"

#include "core/log/Logger.h"
#include "db/QueryWorkProcs.h"
#include "db/access/ZConnection.h"
#include "platform/SoftAssert.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

TQueryManager::TQueryManager()
    : FZConn(std::make_shared<TZConnection>())
    , FContext(std::make_unique<QObject>())
{
    OL_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(), );
    StartQueue(false);
}

TQueryManager::~TQueryManager()
{
    OL_ASSERT(!FZConn->lock().heldByCurrentThread(), );
    if (FWorker) {
        FWorker->CloseQueue();
        FWorker->WaitForDrain(FWaits.DestroyDrainMs);
        FWorker->CancelAll();
        // A statement blocked in the server would hold the exit for as long
        // as the server takes; the cancelled item ends once it returns.
        FZConn->abortOperation();
        FWorker->Terminate(-1);
        FWorker.reset();
    }
    FZConn->disconnect();
    FContext.reset();
}

TZConnectionLock &TQueryManager::ZCrit() noexcept
{
    return FZConn->lock();
}

bool TQueryManager::StopQueue(bool ADoCancelAll)
{
    if (!FWorker)
        return true;
    OL_ASSERT(!FZConn->lock().heldByCurrentThread(), return false);
    FWorker->CloseQueue();
    if (ADoCancelAll)
        FWorker->CancelAll();
    FWorker->WaitForDrain(FWaits.StopDrainMs);
    if (FWorker->Terminate(FWaits.StopTerminateMs)) {
        FWorker.reset();
        return true;
    }
    Log(QStringLiteral("The query worker did not stop within %1 ms; its queue stays closed until it ends.")
            .arg(FWaits.StopDrainMs + FWaits.StopTerminateMs));
    return false;
}

bool TQueryManager::StartQueue(bool ADoCancelAll)
{
    StopQueue(ADoCancelAll);
    if (!FWorker)
        FWorker = std::make_unique<TBackgroundWorker>(FContext.get());
    return FWorker && !FWorker->IsQueueClosed();
}

bool TQueryManager::IsQueueRunning() const
{
    return FWorker && !FWorker->IsQueueClosed();
}

TWorkItemPtr TQueryManager::schedule(TTaskData data, TWorkItem::TExecute execute, TDoneMethod done)
{
    auto item = std::make_shared<TWorkItem>(std::move(data), std::move(execute), std::move(done));
    if (FWorker && FWorker->Schedule(item))
        return item;
    // The item never reaches a worker: it ends here, and its receiver hears
    // so in turn with the others.
    item->StoreError(QStringLiteral("The query queue is not running."));
    QMetaObject::invokeMethod(FContext.get(), [item] { item->Done().Invoke(*item); }, Qt::QueuedConnection);
    return item;
}

TWorkItemPtr TQueryManager::queueDataSetItem(TTaskAction action, const QString &prefix, TZAbstractRODataset *Q,
                                             TDoneMethod done, TCancelEvent cancelEvent, int recLimit,
                                             int fetchSize, TSProcInfo *procInfo)
{
    TTaskData data;
    data.Action = action;
    data.Name = prefix + QString::number(++FQueryCounter);
    data.DataSet = Q;
    data.SProcInfo = procInfo;
    data.CancelEvent = std::move(cancelEvent);
    data.RecLimit = recLimit;
    data.FetchSize = fetchSize;
    std::shared_ptr<TZConnection> conn = FZConn;
    return schedule(std::move(data), [conn](TWorkItem &item) { ProcessWorkItem(item, *conn); }, std::move(done));
}

TWorkItemPtr TQueryManager::QueueQuery(TZAbstractRODataset *Q, int ARecLimit, TDoneMethod DoneMethod,
                                       TCancelEvent CancelEvent, int AFetchSize)
{
    return queueDataSetItem(taQuery, QStringLiteral("Query "), Q, std::move(DoneMethod), std::move(CancelEvent),
                            ARecLimit, AFetchSize);
}

TWorkItemPtr TQueryManager::QueueCommand(TZAbstractRODataset *Q, TDoneMethod DoneMethod, TCancelEvent CancelEvent)
{
    return queueDataSetItem(taCommand, QStringLiteral("Query "), Q, std::move(DoneMethod), std::move(CancelEvent),
                            0, 0);
}

TWorkItemPtr TQueryManager::QueueSProc(TSProcInfo *SProcInfo, TDoneMethod DoneMethod, TCancelEvent CancelEvent,
                                       int AFetchSize)
{
    return queueDataSetItem(taSProc, QStringLiteral("SProc "), nullptr, std::move(DoneMethod),
                            std::move(CancelEvent), 0, AFetchSize, SProcInfo);
}

TWorkItemPtr TQueryManager::QueueFetch(TZAbstractRODataset *Q, TDoneMethod DoneMethod, TCancelEvent CancelEvent,
                                       int AFetchSize)
{
    return queueDataSetItem(taFetch, QStringLiteral("Fetch "), Q, std::move(DoneMethod), std::move(CancelEvent),
                            0, AFetchSize);
}

TWorkItemPtr TQueryManager::QueueMetaData(TOzMetaType MetaType, const QString &ACat, const QString &ASchema,
                                          const QString &AName, TDoneMethod DoneMethod, TCancelEvent CancelEvent)
{
    TTaskData data;
    data.Action = taMetaData;
    data.MetaType = MetaType;
    data.CancelEvent = std::move(CancelEvent);
    TMetaDataRequest request{MetaType, ACat, ASchema, AName, nullptr};
    std::shared_ptr<TZConnection> conn = FZConn;
    return schedule(
        std::move(data), [conn, request](TWorkItem &item) { ProcessMetaData(item, *conn, request); },
        std::move(DoneMethod));
}

TWorkItemPtr TQueryManager::QueueMetaDataEx(TOzMetaType MetaType, const TSchemaObject *AObj,
                                            TDoneMethod DoneMethod, TCancelEvent CancelEvent)
{
    TTaskData data;
    data.Action = taMetaData;
    data.MetaType = MetaType;
    data.CancelEvent = std::move(CancelEvent);
    TMetaDataRequest request{MetaType, QString(), QString(), QString(), AObj};
    std::shared_ptr<TZConnection> conn = FZConn;
    return schedule(
        std::move(data), [conn, request](TWorkItem &item) { ProcessMetaData(item, *conn, request); },
        std::move(DoneMethod));
}

void TQueryManager::QueueAProc(std::function<void()> AProc)
{
    std::shared_ptr<TZConnection> conn = FZConn;
    auto work = [conn, proc = std::move(AProc)] {
        std::lock_guard crit(conn->lock());
        try {
            if (proc)
                proc();
        } catch (...) {
            Log(QStringLiteral("A queued procedure failed: %1").arg(CurrentExceptionMessage()));
        }
    };
    auto item = std::make_shared<TWorkItem>(TTaskData(), [work](TWorkItem &) { work(); }, TDoneMethod());
    if (!FWorker || !FWorker->Schedule(item))
        work();
}

void TQueryManager::QueueFreeDataSet(std::unique_ptr<TZAbstractRODataset> Q)
{
    std::shared_ptr<TZConnection> conn = FZConn;
    // Shared so that the data set is freed wherever the work ends up running.
    std::shared_ptr<TZAbstractRODataset> dataSet(std::move(Q));
    auto work = [conn, dataSet]() mutable {
        std::lock_guard crit(conn->lock());
        if (dataSet)
            dataSet->close();
        dataSet.reset();
    };
    auto item = std::make_shared<TWorkItem>(TTaskData(), [work](TWorkItem &) mutable { work(); }, TDoneMethod());
    if (!FWorker || !FWorker->Schedule(item))
        work();
}
