/*
 * Checks the write lock around the settings storage: its holder may take it again, other threads
 * and processes are kept out, and it comes free on release, on an exception and when the holding
 * process dies. A helper process plays the foreign holder, and its "locked" line is read first,
 * because until then the lock may still be free. Acquires and releases have to balance in each
 * test, since the tests share one lock.
 */
#include "core/settings/MutexUtils.h"

#include "platform/Exception.h"
#include "tests/core/settings/LockProbe.h"
#include "tests/support/HelperProcess.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using OLTest::HelperProcess;

// Must be the name the lock functions use themselves, or the helper would take an unrelated lock.
const QString kLockName = QStringLiteral("OlvarinRegWrite");

bool takenInOtherProcess()
{
    HelperProcess other({QStringLiteral("lock"), kLockName, QStringLiteral("0")});
    return other.nextLine() == QLatin1String("locked");
}

TEST(StorageLock, TheHolderReentersAndOthersWait)
{
    ASSERT_TRUE(AcquireRegWriteLock());
    ASSERT_TRUE(AcquireRegWriteLockTimeout(0));
    bool ranNested = false;
    EXPECT_TRUE(ExecuteWithRegWriteLock([&] { ranNested = true; }));
    EXPECT_TRUE(ranNested);
    // Acquisitions are counted: two are open and the nested call has returned its own, so this
    // release leaves one and the lock stays held.
    ReleaseRegWriteLock();
    EXPECT_FALSE(OLTest::StorageLockFreeForOtherThreads());
    EXPECT_FALSE(takenInOtherProcess());
    ReleaseRegWriteLock();
    EXPECT_TRUE(OLTest::StorageLockFreeForOtherThreads());
    EXPECT_TRUE(takenInOtherProcess());
}

TEST(StorageLock, ExecuteReleasesAlsoWhenTheProcedureRaises)
{
    bool heldInside = false;
    EXPECT_THROW(ExecuteWithRegWriteLock([&] {
                     // The flag carries the result out, because the throw below ends the
                     // procedure.
                     heldInside = !OLTest::StorageLockFreeForOtherThreads();
                     throw Exception(QStringLiteral("boom"));
                 }),
                 Exception);
    EXPECT_TRUE(heldInside);
    EXPECT_TRUE(OLTest::StorageLockFreeForOtherThreads());
    {
        TRegWriteLockScope scope;
        EXPECT_TRUE(scope.Acquired());
        EXPECT_FALSE(OLTest::StorageLockFreeForOtherThreads());
    }
    EXPECT_TRUE(OLTest::StorageLockFreeForOtherThreads());
}

TEST(StorageLock, AnotherProgramHoldingTheLockMakesTimedWaitsFail)
{
    HelperProcess holder({QStringLiteral("lock"), kLockName, QStringLiteral("0")});
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
    EXPECT_FALSE(AcquireRegWriteLockTimeout(300));
    bool ran = false;
    EXPECT_FALSE(ExecuteWithRegWriteLock([&] { ran = true; }, 200));
    EXPECT_FALSE(ran);
    TRegWriteLockScope scope(100);
    EXPECT_FALSE(scope.Acquired());
}

TEST(StorageLock, ANegativeTimeoutStillWaits)
{
    HelperProcess holder({QStringLiteral("lock"), kLockName, QStringLiteral("0")});
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
    // Both commands are sent before the wait starts, so the helper keeps the lock for about 500 ms
    // more; if -1 meant no wait, the acquire would fail.
    holder.send(QStringLiteral("sleep 500"));
    holder.send(QStringLiteral("release"));
    ASSERT_TRUE(AcquireRegWriteLockTimeout(-1));
    EXPECT_EQ(holder.nextLine(), QStringLiteral("released"));
    ReleaseRegWriteLock();
}

TEST(StorageLock, TheDeathOfTheHolderFreesTheLock)
{
    HelperProcess holder({QStringLiteral("lock"), kLockName, QStringLiteral("0")});
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
    holder.kill();
    ASSERT_TRUE(AcquireRegWriteLock());
    ReleaseRegWriteLock();
}

TEST(StorageLock, ExecuteGivesUpAfterItsWaitWithoutRunning)
{
    // Pins the default at compile time, so that no test has to wait 30 seconds for it.
    static_assert(kRegWriteLockDefaultWaitMs == 30000);
    HelperProcess holder({QStringLiteral("lock"), kLockName, QStringLiteral("0")});
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
    constexpr int waitMs = 300;
    const auto start = std::chrono::steady_clock::now();
    bool ran = false;
    EXPECT_FALSE(ExecuteWithRegWriteLock([&] { ran = true; }, waitMs));
    EXPECT_FALSE(ran);
    // Just the lower bound is checked, as a loaded machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(waitMs));
}

} // namespace
