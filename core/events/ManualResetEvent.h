#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// A manual-reset event: once set it stays set until it is reset, and every
// waiter sees it. A query tab owns one as its stop signal; the worker that
// runs the tab's statements polls it.
// Thread-safe: any thread may set, reset, test or wait.
class TManualResetEvent
{
public:
    explicit TManualResetEvent(bool initiallySet = false) : FSet(initiallySet) {}
    TManualResetEvent(const TManualResetEvent &) = delete;
    TManualResetEvent &operator=(const TManualResetEvent &) = delete;

    void SetEvent();
    void ResetEvent();
    // Never blocks.
    bool IsSet() const noexcept { return FSet.load(); }
    // Waits until the event is set or `timeoutMs` passed (negative: no limit).
    // Returns whether it is set.
    bool WaitFor(int timeoutMs) const;

private:
    std::atomic<bool> FSet;
    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
};

// The form in which events are shared between their owner and the workers
// that read them.
using TManualResetEventPtr = std::shared_ptr<TManualResetEvent>;
