#include "db/QueryWorker.h"

#include "core/log/Logger.h"
#include "platform/Exception.h"
#include "platform/SoftAssert.h"
#include "platform/ThreadId.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

std::atomic<quint64> itemCounter{0};

} // namespace

QString CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error ended the work item.");
    }
}

// --- TDoneMethod -----------------------------------------------------------

TDoneMethod::TDoneMethod(QObject *receiver, std::function<void(TWorkItem &)> method)
    : FReceiver(receiver)
    , FHasReceiver(receiver != nullptr)
    , FMethod(std::move(method))
{
}

TDoneMethod::TDoneMethod(std::function<void(TWorkItem &)> method)
    : FMethod(std::move(method))
{
}

void TDoneMethod::Invoke(TWorkItem &item) const
{
    if (!FMethod || (FHasReceiver && !FReceiver))
        return;
    // This runs from the event loop, where nothing would catch it.
    try {
        FMethod(item);
    } catch (...) {
        Log(QStringLiteral("Error in the done handler of work item %1: %2")
                .arg(item.UniqueID())
                .arg(CurrentExceptionMessage()));
        OL_ASSERT(false, return);
    }
}

// --- TWorkItem -------------------------------------------------------------

TWorkItem::TWorkItem(TTaskData data, TExecute execute, TDoneMethod done)
    : FUniqueID(++itemCounter)
    , FData(std::move(data))
    , FExecute(std::move(execute))
    , FDone(std::move(done))
{
}

bool TWorkItem::CancelTest() noexcept
{
    if (FData.CancelEvent && FData.CancelEvent->IsSet())
        Cancel();
    return IsCanceled();
}

TTaskResult &TWorkItem::TaskResult()
{
    if (auto *r = std::get_if<TTaskResult>(&FResult))
        return *r;
    throw Exception(QStringLiteral("The work item holds no task result."));
}

TTaskResultMetaData &TWorkItem::MetaDataResult()
{
    if (auto *r = std::get_if<TTaskResultMetaData>(&FResult))
        return *r;
    throw Exception(QStringLiteral("The work item holds no metadata result."));
}

void TWorkItem::StoreError(const QString &message)
{
    if (!HasResult() && FData.Action == taMetaData) {
        TTaskResultMetaData r;
        r.MetaType = FData.MetaType;
        FResult = std::move(r);
    } else if (!HasResult()) {
        TTaskResult r;
        r.Action = FData.Action;
        r.Name = FData.Name;
        r.DataSet = FData.DataSet;
        FResult = std::move(r);
    }
    if (auto *meta = std::get_if<TTaskResultMetaData>(&FResult)) {
        meta->ElapsedTime = 0;
        meta->ErrorMessage = message;
    } else if (auto *task = std::get_if<TTaskResult>(&FResult)) {
        task->FeedbackType = fbError;
        task->ErrorMessage = message;
        task->ErrorMessageShort.clear();
    }
}

// --- TBackgroundWorker -----------------------------------------------------

struct TBackgroundWorker::State
{
    QObject *context = nullptr;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<TWorkItemPtr> queue;
    TWorkItemPtr running;
    bool closed = false;
    bool stopping = false;
    bool ended = false;
    std::thread thread;

    static void run(const std::shared_ptr<State> &state);
    void execute(const TWorkItemPtr &item);
    bool idle() const { return queue.empty() && !running; }
};

void TBackgroundWorker::State::execute(const TWorkItemPtr &item)
{
    try {
        if (item->FExecute)
            item->FExecute(*item);
    } catch (...) {
        item->StoreError(CurrentExceptionMessage());
    }
    if (!item->HasResult() && item->FDone)
        item->StoreError(QStringLiteral("The work item stored no result."));
    if (item->FDone) {
        // Posted to one object of the UI thread: delegates arrive in the order
        // the items finished, and only while that object lives.
        QMetaObject::invokeMethod(context, [item] { item->FDone.Invoke(*item); }, Qt::QueuedConnection);
    }
}

void TBackgroundWorker::State::run(const std::shared_ptr<State> &state)
{
    State &s = *state;
    // Each item sleeps out its minimum length: it ends when due.
    SetPreciseSleeps();
    for (;;) {
        TWorkItemPtr item;
        {
            std::unique_lock lock(s.mutex);
            s.changed.wait(lock, [&] { return !s.queue.empty() || s.stopping; });
            if (s.queue.empty())
                break;
            item = std::move(s.queue.front());
            s.queue.pop_front();
            s.running = item;
            if (s.stopping)
                item->Cancel();
        }
        s.execute(item);
        {
            std::lock_guard guard(s.mutex);
            s.running.reset();
        }
        s.changed.notify_all();
    }
    {
        std::lock_guard guard(s.mutex);
        s.ended = true;
    }
    s.changed.notify_all();
}

TBackgroundWorker::TBackgroundWorker(QObject *context)
    : FState(std::make_shared<State>())
{
    OL_ASSERT(context != nullptr, );
    FState->context = context;
    // The thread keeps the state alive by its own reference, never the worker object.
    FState->thread = std::thread([state = FState] { State::run(state); });
}

TBackgroundWorker::~TBackgroundWorker()
{
    Terminate(-1);
    if (FState->thread.joinable())
        FState->thread.join();
}

bool TBackgroundWorker::Schedule(const TWorkItemPtr &item)
{
    {
        std::lock_guard guard(FState->mutex);
        if (FState->closed)
            return false;
        FState->queue.push_back(item);
    }
    FState->changed.notify_all();
    return true;
}

void TBackgroundWorker::CloseQueue()
{
    std::lock_guard guard(FState->mutex);
    FState->closed = true;
}

bool TBackgroundWorker::IsQueueClosed() const
{
    std::lock_guard guard(FState->mutex);
    return FState->closed;
}

void TBackgroundWorker::CancelAll()
{
    std::lock_guard guard(FState->mutex);
    for (const TWorkItemPtr &item : FState->queue)
        item->Cancel();
    if (FState->running)
        FState->running->Cancel();
}

bool TBackgroundWorker::WaitForDrain(int timeoutMs)
{
    std::unique_lock lock(FState->mutex);
    if (timeoutMs < 0) {
        FState->changed.wait(lock, [&] { return FState->idle(); });
        return true;
    }
    return FState->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return FState->idle(); });
}

bool TBackgroundWorker::Terminate(int timeoutMs)
{
    {
        std::unique_lock lock(FState->mutex);
        FState->closed = true;
        if (!FState->stopping) {
            FState->stopping = true;
            for (const TWorkItemPtr &item : FState->queue)
                item->Cancel();
        }
        FState->changed.notify_all();
        if (timeoutMs < 0)
            FState->changed.wait(lock, [&] { return FState->ended; });
        else if (!FState->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return FState->ended; }))
            return false;
    }
    if (FState->thread.joinable())
        FState->thread.join();
    return true;
}

bool TBackgroundWorker::HasEnded() const
{
    std::lock_guard guard(FState->mutex);
    return FState->ended;
}

TWorkItemPtr TBackgroundWorker::RunningItem() const
{
    std::lock_guard guard(FState->mutex);
    return FState->running;
}
