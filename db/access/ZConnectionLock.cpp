#include "db/access/ZConnectionLock.h"

void TZConnectionLock::lock()
{
    FMutex.lock();
    if (FDepth++ == 0)
        FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool TZConnectionLock::try_lock()
{
    if (!FMutex.try_lock())
        return false;
    if (FDepth++ == 0)
        FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void TZConnectionLock::unlock()
{
    if (--FDepth == 0)
        FOwner.store(std::thread::id(), std::memory_order_relaxed);
    FMutex.unlock();
}

bool TZConnectionLock::heldByCurrentThread() const noexcept
{
    return FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
