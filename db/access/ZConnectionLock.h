#pragma once

#include <atomic>
#include <mutex>
#include <thread>

// The recursive lock of one connection (the session's critical section).
// Every layer call that touches the client handle takes it inside the layer;
// callers that must keep a sequence of calls together (a whole queued work
// item) hold it too, through std::unique_lock / std::lock_guard.
// Never wait for another thread that needs this lock while holding it.
// Thread-safe; BasicLockable and Lockable.
class TZConnectionLock
{
public:
    void lock();
    bool try_lock();
    void unlock();

    // True when the calling thread holds the lock (for assertions).
    bool heldByCurrentThread() const noexcept;

    // True when the calling thread holds any connection lock. Code that
    // processes pending events (a nested event loop) asks this first: an
    // event handled inside a held lock could start another call on the same
    // connection from within the one running.
    static bool anyHeldByCurrentThread() noexcept;

private:
    std::recursive_mutex FMutex;
    std::atomic<std::thread::id> FOwner{};
    int FDepth = 0;   // guarded by FMutex
};
