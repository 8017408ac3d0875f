#include "db/access/ZConnectionLock.h"

namespace {

// Connection locks the thread holds, each re-entry counted.
thread_local int t_heldLocks = 0;

} // namespace

void TZConnectionLock::lock()
{
    FMutex.lock();
    ++t_heldLocks;
    if (FDepth++ == 0)
        FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool TZConnectionLock::try_lock()
{
    if (!FMutex.try_lock())
        return false;
    ++t_heldLocks;
    if (FDepth++ == 0)
        FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void TZConnectionLock::unlock()
{
    if (--FDepth == 0)
        FOwner.store(std::thread::id(), std::memory_order_relaxed);
    --t_heldLocks;
    FMutex.unlock();
}

bool TZConnectionLock::heldByCurrentThread() const noexcept
{
    return FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool TZConnectionLock::anyHeldByCurrentThread() noexcept
{
    return t_heldLocks > 0;
}
