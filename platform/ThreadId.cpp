#include "platform/ThreadId.h"

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

quint32 CurrentThreadId() noexcept
{
    return quint32(::syscall(SYS_gettid));
}

void SetPreciseSleeps() noexcept
{
    (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}
