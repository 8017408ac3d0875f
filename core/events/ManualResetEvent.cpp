#include "core/events/ManualResetEvent.h"

#include <chrono>

void TManualResetEvent::SetEvent()
{
    {
        // Under the mutex, so a waiter between its test and its wait cannot miss it.
        std::lock_guard guard(FMutex);
        FSet = true;
    }
    FChanged.notify_all();
}

void TManualResetEvent::ResetEvent()
{
    std::lock_guard guard(FMutex);
    FSet = false;
}

bool TManualResetEvent::WaitFor(int timeoutMs) const
{
    std::unique_lock lock(FMutex);
    if (timeoutMs < 0) {
        FChanged.wait(lock, [this] { return FSet.load(); });
        return true;
    }
    return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FSet.load(); });
}
