#pragma once

#include <QtGlobal>

// The operating system's id of the calling thread (the kernel thread id on
// Linux), for results and logs that say which thread did the work.
// Thread-safe; never fails.
quint32 CurrentThreadId() noexcept;

// The calling thread's sleeps end when they are due, not up to the system's
// timer slack (50 microseconds by default on Linux) later: for a thread whose
// every task sleeps out a minimum length. Never fails; a system that cannot
// leaves the default.
void SetPreciseSleeps() noexcept;
