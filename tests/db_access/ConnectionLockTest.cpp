#include "db/access/ZConnectionLock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

TEST(ConnectionLock, AnyHeldCountsOnlyTheCallingThreadsLocks)
{
    TZConnectionLock a, b;
    EXPECT_FALSE(TZConnectionLock::anyHeldByCurrentThread());
    {
        std::lock_guard<TZConnectionLock> outer(a);
        std::lock_guard<TZConnectionLock> reentered(a);
        ASSERT_TRUE(b.try_lock());
        b.unlock();
        EXPECT_TRUE(TZConnectionLock::anyHeldByCurrentThread());
        bool otherThreadSees = true;
        std::thread([&] { otherThreadSees = TZConnectionLock::anyHeldByCurrentThread(); }).join();
        EXPECT_FALSE(otherThreadSees);
    }
    EXPECT_FALSE(TZConnectionLock::anyHeldByCurrentThread());
}
