#pragma once

#include "db/QueryWorker.h"
#include "db/ZConnTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TZConnection;
class TZConnectionLock;

// Runs database work off the UI thread: one own connection, one background
// worker that runs queued items strictly one after another in queue order,
// and one critical section, which is the connection's own lock. Each item
// holds the lock from its first step to its last, so UI-thread code that
// takes ZCrit() waits while a statement runs.
//
// Threads: create, use and destroy a manager on the UI thread, the thread of
// the QCoreApplication, whose event loop delivers the done delegates there in
// the order the items finished. Never call StartQueue, StopQueue or the
// destructor while holding ZCrit(): they wait for the worker, whose items
// need it.
//
// Items and ownership: the data set, TSProcInfo or TSchemaObject handed to a
// queue operation stays the caller's and must stay alive and untouched
// until the item's done delegate has run. What the worker creates (the
// stored-procedure data set, metadata objects) belongs to the receiver.
// Every item ends with a result, also when it failed (fbError and the text)
// or was cancelled (fbCanceled). A query with a record limit gets that limit
// as its data set's maximum row count.
//
// Cancellation: an item sees its cancel event (or a cancellation of the
// whole queue) before it opens and between rows, and then ends with
// fbCanceled. Stopping a running statement inside the server is the
// connection's abortOperation(), a separate call.
//
// A queue operation while the queue is not running ends the item at once
// with fbError; freeing a data set and a queued procedure then run on the
// calling thread, under the lock.
class TQueryManager
{
public:
    // Waits, in milliseconds.
    struct TWaits
    {
        int DestroyDrainMs = 5000;      // queued items may finish before destruction cancels them
        int StopDrainMs = 120000;       // StopQueue: for the queue to drain
        int StopTerminateMs = 120000;   // StopQueue: for the worker to end after that
    };

    // Makes the connection and starts the queue.
    TQueryManager();
    // Closes the queue, lets queued items finish for DestroyDrainMs, then
    // cancels the rest, asks the server to stop a running statement and waits
    // for the worker to end; disconnects. Done delegates not yet delivered
    // are dropped.
    ~TQueryManager();
    TQueryManager(const TQueryManager &) = delete;
    TQueryManager &operator=(const TQueryManager &) = delete;

    // Stops the queue (see StopQueue) and starts a new worker when none is
    // left. A worker that did not end within its wait is replaced only once
    // it has ended. True when a worker runs afterwards.
    bool StartQueue(bool ADoCancelAll);
    // Closes the queue to new items, cancels them all when asked, waits for
    // the queue to drain and the worker to end. True when no worker is left;
    // false (and a line in the log) when the worker did not end in time.
    bool StopQueue(bool ADoCancelAll);
    // True while the queue takes new items.
    bool IsQueueRunning() const;

    TWorkItemPtr QueueQuery(TZAbstractRODataset *Q, int ARecLimit, TDoneMethod DoneMethod,
                            TCancelEvent CancelEvent, int AFetchSize);
    TWorkItemPtr QueueCommand(TZAbstractRODataset *Q, TDoneMethod DoneMethod, TCancelEvent CancelEvent);
    TWorkItemPtr QueueSProc(TSProcInfo *SProcInfo, TDoneMethod DoneMethod, TCancelEvent CancelEvent,
                            int AFetchSize);
    TWorkItemPtr QueueFetch(TZAbstractRODataset *Q, TDoneMethod DoneMethod, TCancelEvent CancelEvent,
                            int AFetchSize);
    TWorkItemPtr QueueMetaData(TOzMetaType MetaType, const QString &ACat, const QString &ASchema,
                               const QString &AName, TDoneMethod DoneMethod, TCancelEvent CancelEvent);
    // AObj is read when the item runs.
    TWorkItemPtr QueueMetaDataEx(TOzMetaType MetaType, const TSchemaObject *AObj, TDoneMethod DoneMethod,
                                 TCancelEvent CancelEvent);
    // Runs AProc under the critical section; no done delegate. An exception
    // of AProc is logged.
    void QueueAProc(std::function<void()> AProc);
    // Closes and frees Q under the critical section.
    void QueueFreeDataSet(std::unique_ptr<TZAbstractRODataset> Q);

    TZConnection &ZConn() noexcept { return *FZConn; }
    TZConnectionLock &ZCrit() noexcept;

    const QString &CurrentCatalog() const noexcept { return FCurrentCatalog; }
    void SetCurrentCatalog(const QString &value) { FCurrentCatalog = value; }
    const QString &CurrentSchema() const noexcept { return FCurrentSchema; }
    void SetCurrentSchema(const QString &value) { FCurrentSchema = value; }

    const TWaits &Waits() const noexcept { return FWaits; }
    void SetWaits(const TWaits &waits) { FWaits = waits; }

private:
    TWorkItemPtr queueDataSetItem(TTaskAction action, const QString &prefix, TZAbstractRODataset *Q,
                                  TDoneMethod done, TCancelEvent cancelEvent, int recLimit, int fetchSize,
                                  TSProcInfo *procInfo = nullptr);
    TWorkItemPtr schedule(TTaskData data, TWorkItem::TExecute execute, TDoneMethod done);

    quint64 FQueryCounter = 0;
    // The connection is shared with the work procedures, never the manager itself.
    std::shared_ptr<TZConnection> FZConn;
    // Done delegates are posted to this object of the UI thread.
    std::unique_ptr<QObject> FContext;
    std::unique_ptr<TBackgroundWorker> FWorker;
    QString FCurrentCatalog;
    QString FCurrentSchema;
    TWaits FWaits;
};
