#pragma once

#include "db/ZConnTypes.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <variant>

class TWorkItem;
using TWorkItemPtr = std::shared_ptr<TWorkItem>;

// The text of the exception being handled; call it only inside a catch
// block. Exceptions of unknown types give a fixed text.
QString CurrentExceptionMessage();

// A done delegate: the receiver object and what to call on it. It is called
// on the UI thread once the item has finished, and only while the receiver
// still exists (a delegate without receiver is called while the worker's
// owner exists). The item is the receiver's to read; it may take what the
// result owns (the stored-procedure data set, the metadata object).
class TDoneMethod
{
public:
    TDoneMethod() = default;
    TDoneMethod(QObject *receiver, std::function<void(TWorkItem &)> method);
    explicit TDoneMethod(std::function<void(TWorkItem &)> method);

    explicit operator bool() const noexcept { return bool(FMethod); }
    // On the UI thread: calls the method unless its receiver is gone.
    void Invoke(TWorkItem &item) const;

private:
    QPointer<QObject> FReceiver;
    bool FHasReceiver = false;
    std::function<void(TWorkItem &)> FMethod;
};

// One queued piece of work: its description, its own cancellation token and,
// once it ran, its result. Shared between the worker and the done delegate.
//
// Threads: the description is fixed before scheduling. The token may be
// signalled from any thread. The result is written by the worker thread
// while the item runs and read by the done delegate afterwards.
class TWorkItem
{
public:
    using TExecute = std::function<void(TWorkItem &)>;

    TWorkItem(TTaskData data, TExecute execute, TDoneMethod done);
    TWorkItem(const TWorkItem &) = delete;
    TWorkItem &operator=(const TWorkItem &) = delete;

    // Counts up over the process, from 1.
    quint64 UniqueID() const noexcept { return FUniqueID; }
    const TTaskData &TaskData() const noexcept { return FData; }
    const TDoneMethod &Done() const noexcept { return FDone; }

    // The item's cancellation token.
    bool IsCanceled() const noexcept { return FCanceled.load(); }
    void Cancel() noexcept { FCanceled = true; }
    // The cancel test of the work procedures: a set cancel event signals
    // the token; true when the token is signalled.
    bool CancelTest() noexcept;

    // Storing replaces an earlier result.
    void SetResult(TTaskResult result) { FResult = std::move(result); }
    void SetResult(TTaskResultMetaData result) { FResult = std::move(result); }
    bool HasTaskResult() const noexcept { return std::holds_alternative<TTaskResult>(FResult); }
    bool HasMetaDataResult() const noexcept { return std::holds_alternative<TTaskResultMetaData>(FResult); }
    bool HasResult() const noexcept { return !std::holds_alternative<std::monostate>(FResult); }
    // Raise Exception when the item holds no result of that kind.
    TTaskResult &TaskResult();
    TTaskResultMetaData &MetaDataResult();
    // Marks the result failed with `message` (fbError; for metadata the
    // error text), making one of the item's kind when it holds none yet.
    void StoreError(const QString &message);

private:
    friend class TBackgroundWorker;

    const quint64 FUniqueID;
    const TTaskData FData;
    const TExecute FExecute;
    const TDoneMethod FDone;
    std::atomic<bool> FCanceled{false};
    std::variant<std::monostate, TTaskResult, TTaskResultMetaData> FResult;
};

// One worker thread that runs scheduled items one at a time in the order
// they came (a FIFO queue), and hands each finished item that has a done
// delegate to the UI thread, in the same order.
//
// An item's execute procedure may raise anything: the worker catches it and
// stores an error result (fbError and the text) unless the item stored a
// result of its own first, so every item ends with a result.
//
// Threads: create, schedule, close, cancel, wait and terminate from one
// thread (the UI thread); `context` is an object of that thread that
// outlives the worker's thread; done delegates are posted to it. Never wait
// for a worker while holding a lock that its items take.
class TBackgroundWorker
{
public:
    explicit TBackgroundWorker(QObject *context);
    // Asks the thread to end and waits for it without limit.
    ~TBackgroundWorker();
    TBackgroundWorker(const TBackgroundWorker &) = delete;
    TBackgroundWorker &operator=(const TBackgroundWorker &) = delete;

    // False, and the item not taken, once the queue is closed.
    bool Schedule(const TWorkItemPtr &item);
    // No new items from now on; queued ones still run.
    void CloseQueue();
    bool IsQueueClosed() const;
    // Signals the token of every queued item and of the running one.
    void CancelAll();
    // Waits until no item is queued or running (`timeoutMs` < 0: no limit).
    bool WaitForDrain(int timeoutMs);
    // Closes the queue and asks the thread to end: items still queued are
    // cancelled and run to their first cancel test. Waits up to `timeoutMs`
    // (< 0: no limit) for the thread to end; true when it has ended.
    bool Terminate(int timeoutMs);
    bool HasEnded() const;
    // The item running now, if any.
    TWorkItemPtr RunningItem() const;

private:
    struct State;
    std::shared_ptr<State> FState;
};
