/*
 * Guards settings work with one process-wide NamedMutex object, reached through plain acquire and
 * release calls or through a scope object that releases in its destructor.
 */
#include "core/settings/MutexUtils.h"

#include "platform/NamedMutex.h"

namespace {

NamedMutex &regWriteMutex()
{
    static NamedMutex mutex(QStringLiteral("OlvarinRegWrite"));
    return mutex;
}

} // namespace

bool AcquireRegWriteLock()
{
    return regWriteMutex().lock(-1);
}

bool AcquireRegWriteLockTimeout(int timeoutMs)
{
    return regWriteMutex().lock(timeoutMs < 0 ? kRegWriteLockDefaultWaitMs : timeoutMs);
}

void ReleaseRegWriteLock()
{
    regWriteMutex().unlock();
}

bool ExecuteWithRegWriteLock(const std::function<void()> &proc, int timeoutMs)
{
    // A negative wait is replaced here, because the scope object would take it as a wait without
    // limit.
    TRegWriteLockScope lock(timeoutMs < 0 ? kRegWriteLockDefaultWaitMs : timeoutMs);
    if (!lock.Acquired())
        return false;
    proc();
    return true;
}

TRegWriteLockScope::TRegWriteLockScope(int timeoutMs)
    : FAcquired(timeoutMs < 0 ? AcquireRegWriteLock() : AcquireRegWriteLockTimeout(timeoutMs))
{
}

TRegWriteLockScope::~TRegWriteLockScope()
{
    if (FAcquired)
        ReleaseRegWriteLock();
}
