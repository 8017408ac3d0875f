#pragma once

#include <QString>

#include <memory>

// A mutex shared under one name by every thread and every process of the user.
//
// Within the process it is a recursive timed mutex: the holding thread may
// lock again, and each successful lock() is matched by one unlock(). Between
// processes it is an flock() on "<name>.lock" in PrivatePaths::runtimeDir(),
// taken on a thread's first entry and released when its depth returns to 0.
// All NamedMutex objects of one name in a process share that state, so two
// handles never lock each other out on the same thread.
//
// Abandonment: when the holder ends without unlocking (its process dies or its
// thread ends), the lock is free again and the next wait obtains it.
//
// Thread-safe. lock() blocks the calling thread up to its timeout; timeouts
// between processes are served by polling every few milliseconds.
class NamedMutex
{
public:
    explicit NamedMutex(const QString &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    const QString &name() const { return FName; }

    // Waits at most `timeoutMs` (negative: without limit). True when obtained.
    // False on time-out, or when the lock file cannot be used (logged).
    bool lock(int timeoutMs);

    // Releases one level of the calling thread's hold. A call by a thread that
    // does not hold the mutex is a programmer error: logged, nothing happens.
    void unlock();

    bool isHeldByCurrentThread() const;

    // The lock file behind a name (in the runtime folder).
    static QString lockFilePath(const QString &name);

    struct State;

private:
    QString FName;
    std::shared_ptr<State> FState;
};
