#pragma once

#include <functional>

// The storage lock "OlvarinRegWrite": one named mutex shared by every thread
// and both programs, held around multi-value settings work so that no other
// instance interleaves with it. Re-entrant for the holding thread: each
// successful acquire is matched by exactly one ReleaseRegWriteLock, in a
// protected block. A holder that ends without releasing (its process dies)
// frees the lock, and the next wait obtains it.
//
// Waits block the calling thread (usually the UI thread). Thread-safe.

// The wait of ExecuteWithRegWriteLock and of a negative timeout.
constexpr int kRegWriteLockDefaultWaitMs = 30000;

// Waits without limit; true when obtained.
bool AcquireRegWriteLock();

// Waits at most `timeoutMs` (negative: kRegWriteLockDefaultWaitMs); true when obtained.
bool AcquireRegWriteLockTimeout(int timeoutMs);

void ReleaseRegWriteLock();

// Waits at most `timeoutMs` for the lock; when obtained, runs `proc` and
// releases the lock afterwards, also when `proc` raises (the exception goes on
// to the caller). When the wait fails `proc` is not run and the result is
// false; callers that must not lose work say so to the user.
bool ExecuteWithRegWriteLock(const std::function<void()> &proc,
                             int timeoutMs = kRegWriteLockDefaultWaitMs);

// Holds the storage lock for one scope: Acquired() says whether it was
// obtained; the destructor releases it then.
class TRegWriteLockScope
{
public:
    explicit TRegWriteLockScope(int timeoutMs = -1);  // -1 here: without limit
    ~TRegWriteLockScope();
    TRegWriteLockScope(const TRegWriteLockScope &) = delete;
    TRegWriteLockScope &operator=(const TRegWriteLockScope &) = delete;

    bool Acquired() const { return FAcquired; }

private:
    bool FAcquired;
};
