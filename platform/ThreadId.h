#pragma once

#include <QtGlobal>

// The operating system's id of the calling thread (the kernel thread id on
// Linux), for results and logs that say which thread did the work.
// Thread-safe; never fails.
quint32 CurrentThreadId() noexcept;
