/*
 * Tests a counting semaphore, first on one thread for its count, its limits and its refusals, then
 * across two threads for blocking and mutual exclusion.
 */
#include "platform/system/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <system_error>
#include <thread>

namespace platform::system {
namespace {

TEST(SemaphoreTest, CountsTakesAndSignals) {
    Semaphore semaphore(2);
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.Wait());
    EXPECT_FALSE(semaphore.TryWait()) << "the count is spent";
    EXPECT_TRUE(semaphore.Signal());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(SemaphoreTest, ACountTheSystemRefusesThrowsWithItsReason) {
    // The second count is the lowest int, written as a subtraction because 2147483648 does not fit
    // an int before the minus is applied.
    for (const int count : {-1, -2147483647 - 1}) {
        try {
            Semaphore semaphore(count);
            ADD_FAILURE() << count << " was accepted";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::invalid_argument) << count;
        }
    }
}

TEST(SemaphoreTest, SignalBeyondTheMaximumFails) {
    Semaphore semaphore(Semaphore::kMaxCount);
    EXPECT_FALSE(semaphore.Signal());
    // The refused Signal left the count usable at its maximum; taking one makes room for exactly
    // one more.
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.Signal());
}

TEST(SemaphoreTest, WaitBlocksUntilAnotherThreadSignals) {
    Semaphore semaphore(0);
    std::atomic<bool> signalled{false};
    std::thread signaller([&] {
        // The flag is set before the Signal, so a Wait that returns properly must see it; the
        // other order could fail by chance.
        signalled.store(true);
        semaphore.Signal();
    });
    EXPECT_TRUE(semaphore.Wait());
    EXPECT_TRUE(signalled.load()) << "Wait returned before the Signal";
    signaller.join();
}

TEST(SemaphoreTest, CountOfOneExcludesTwoThreads) {
    Semaphore lock(1);
    int shared = 0; // guarded by lock; ThreadSanitizer reports any unguarded access
    auto add = [&] {
        for (int i = 0; i < 10000; ++i) {
            lock.Wait();
            ++shared;
            lock.Signal();
        }
    };
    std::thread other(add);
    // Both threads run the same loop, so 2 * 10000 increments must survive.
    add();
    other.join();
    EXPECT_EQ(shared, 20000);
}

} // namespace
} // namespace platform::system
