// Mutex kinds and the scoped lock.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/TPthreadMutex.h"
#include "core/TScopedLock.h"

namespace {

// Checks the mutex wrapper and its scoped lock by what Lock() and Unlock() return. The recursive
// kind shows nested ownership, and the error-checking kind turns misuse into a false result
// instead of a hang. Each test that locks builds its own mutex, so no lock state passes from one
// to the next.
TEST(PthreadMutex, KindsAreTheLibrarysValues)
{
    EXPECT_EQ(TPthreadMutex::MutexType[0], 3);
    EXPECT_EQ(TPthreadMutex::MutexType[1], 1);
    EXPECT_EQ(TPthreadMutex::MutexType[2], 2);
    EXPECT_EQ(TPthreadMutex::MutexType[3], 0);
}

TEST(PthreadMutex, RecursiveNeedsAsManyUnlocksAsLocks)
{
    TPthreadMutex mutex(TPthreadMutex::RECURSIVE);
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Unlock());
    std::atomic<bool> gotIt{false};
    // This thread blocks in Lock() until the second Unlock() below, so gotIt can only turn true
    // after that.
    std::thread other([&] {
        mutex.Lock();
        gotIt = true;
        mutex.Unlock();
    });
    // Gives the other thread time to reach Lock(). If it starts late the check is weaker, but it
    // cannot fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(gotIt) << "still held after one of two unlocks";
    EXPECT_TRUE(mutex.Unlock());
    other.join();
    EXPECT_TRUE(gotIt);
}

TEST(PthreadMutex, ErrorCheckingRefusesRelockAndForeignUnlock)
{
    TPthreadMutex mutex(TPthreadMutex::ERRORCHECK);
    ASSERT_TRUE(mutex.Lock());
    EXPECT_FALSE(mutex.Lock());
    bool foreignUnlock = true;
    std::thread other([&] { foreignUnlock = mutex.Unlock(); });
    other.join();
    EXPECT_FALSE(foreignUnlock);
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());
}

TEST(ScopedLock, ReleasesWhenTheBlockIsLeftByAnException)
{
    TPthreadMutex mutex(TPthreadMutex::ERRORCHECK);
    try {
        TScopedLock lock(mutex);
        // This thread already owns the mutex, so the error-checking kind answers false.
        EXPECT_FALSE(mutex.Lock()) << "held inside the block";
        throw std::runtime_error("leave");
    } catch (const std::runtime_error &) {
    }
    // Held by nobody: the owner can take it again, and unlock it once.
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Unlock());
    {
        TScopedLock lock(&mutex);
    }
    EXPECT_FALSE(mutex.Unlock()) << "the pointer form released it too";
}

}  // namespace
