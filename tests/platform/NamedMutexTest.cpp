#include "platform/NamedMutex.h"

#include "platform/PrivatePaths.h"
#include "tests/support/HelperProcess.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using OLTest::HelperProcess;

const QString kName = QStringLiteral("OlvarinTestMutex");

// Whether another process could take the mutex right now.
bool freeForOtherProcess()
{
    HelperProcess other({QStringLiteral("lock"), kName, QStringLiteral("0")});
    const bool locked = other.nextLine() == QLatin1String("locked");
    other.send(QStringLiteral("release"));
    other.waitForExit();
    return locked;
}

bool takenInOtherThread(int timeoutMs = 0)
{
    bool obtained = false;
    std::thread([&] {
        NamedMutex mine(kName);
        obtained = mine.lock(timeoutMs);
        if (obtained)
            mine.unlock();
    }).join();
    return obtained;
}

TEST(NamedMutex, TheHoldingThreadReentersAndReleasesLevelByLevel)
{
    NamedMutex mutex(kName);
    NamedMutex sameName(kName);
    ASSERT_TRUE(mutex.lock(0));
    ASSERT_TRUE(mutex.lock(0));
    ASSERT_TRUE(sameName.lock(0));   // another handle of the name is the same mutex
    EXPECT_TRUE(sameName.isHeldByCurrentThread());

    sameName.unlock();
    mutex.unlock();
    EXPECT_TRUE(mutex.isHeldByCurrentThread());
    EXPECT_FALSE(takenInOtherThread());
    EXPECT_FALSE(freeForOtherProcess());

    mutex.unlock();
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
    EXPECT_TRUE(takenInOtherThread());
    EXPECT_TRUE(freeForOtherProcess());
}

TEST(NamedMutex, AnotherThreadWaitsUntilTheRelease)
{
    NamedMutex mutex(kName);
    ASSERT_TRUE(mutex.lock(-1));
    std::atomic<bool> released = false;
    bool sawRelease = false;
    std::thread waiter([&] {
        NamedMutex mine(kName);
        if (mine.lock(-1)) {
            sawRelease = released;
            mine.unlock();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    released = true;
    mutex.unlock();
    waiter.join();
    EXPECT_TRUE(sawRelease);
}

TEST(NamedMutex, AThreadThatEndsHoldingItAbandonsIt)
{
    std::thread([] {
        NamedMutex mine(kName);
        ASSERT_TRUE(mine.lock(0));
    }).join();
    NamedMutex mutex(kName);
    EXPECT_TRUE(mutex.lock(0));
    mutex.unlock();
    EXPECT_TRUE(freeForOtherProcess());
}

TEST(NamedMutex, AnotherProcessHoldingItMakesATimedWaitFail)
{
    HelperProcess holder({QStringLiteral("lock"), kName, QStringLiteral("0")});
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
    NamedMutex mutex(kName);
    EXPECT_FALSE(mutex.lock(300));
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
    // The failed wait leaves nothing behind in this process.
    EXPECT_FALSE(takenInOtherThread());

    holder.send(QStringLiteral("release"));
    ASSERT_EQ(holder.nextLine(), QStringLiteral("released"));
    EXPECT_TRUE(mutex.lock(-1));
    mutex.unlock();
}

TEST(NamedMutex, AnUnlimitedWaitLastsUntilTheOtherProcessReleases)
{
    HelperProcess holder({QStringLiteral("lock"), kName, QStringLiteral("0")});
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
    holder.send(QStringLiteral("sleep 500"));
    holder.send(QStringLiteral("release"));
    NamedMutex mutex(kName);
    ASSERT_TRUE(mutex.lock(-1));
    EXPECT_EQ(holder.nextLine(), QStringLiteral("released"));
    // While this process holds it, the other one cannot take it.
    HelperProcess late({QStringLiteral("lock"), kName, QStringLiteral("100")});
    EXPECT_EQ(late.nextLine(), QStringLiteral("timeout"));
    mutex.unlock();
}

TEST(NamedMutex, TheDeathOfTheHoldingProcessFreesIt)
{
    HelperProcess holder({QStringLiteral("lock"), kName, QStringLiteral("0")});
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
    NamedMutex mutex(kName);
    ASSERT_FALSE(mutex.lock(0));
    holder.kill();
    EXPECT_TRUE(mutex.lock(10000));
    mutex.unlock();
}

TEST(NamedMutex, TheLockFileIsPrivate)
{
    NamedMutex mutex(QStringLiteral("Odd/Name Ü"));
    ASSERT_TRUE(mutex.lock(0));
    mutex.unlock();
    const QString file = NamedMutex::lockFilePath(QStringLiteral("Odd/Name Ü"));
    EXPECT_EQ(QFileInfo(file).absolutePath(), PrivatePaths::runtimeDir());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(PrivatePaths::runtimeDir()).permissions() & 0x0077, QFileDevice::Permissions());
}

} // namespace
