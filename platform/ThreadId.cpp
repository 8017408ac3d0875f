#include "platform/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

quint32 CurrentThreadId() noexcept
{
    return quint32(::syscall(SYS_gettid));
}
