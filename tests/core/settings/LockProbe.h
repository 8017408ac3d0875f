#pragma once

#include "core/settings/MutexUtils.h"

#include <thread>

namespace OLTest {

// Whether another thread could take the storage lock right now (it takes and
// releases it at once if so).
inline bool StorageLockFreeForOtherThreads()
{
    bool obtained = false;
    std::thread([&] {
        obtained = AcquireRegWriteLockTimeout(0);
        if (obtained)
            ReleaseRegWriteLock();
    }).join();
    return obtained;
}

} // namespace OLTest
