/*
 * Tests the life of a CTLThread from construction through Start, ReleaseStart, Suspend and Resume
 * to Terminate, and CTLSemaphore as a lock between threads. GatedThread makes the timing fixed:
 * its Run announces itself through one semaphore and then blocks on another, so a test can look at
 * the flags while Run is certainly under way. A test waits for the entry, checks, and then calls
 * Finish to let Run return.
 */
#include "tessaline/TLThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

// A thread whose Run waits until the test lets it return.
class GatedThread : public CTLThread {
public:
    GatedThread() : CTLThread(2) {}
    // Run uses the members below: end it before they go.
    ~GatedThread() override {
        // Finish goes first because a Run still blocked on finish_ could not end. It does no harm
        // if the test has already called it.
        Finish();
        Terminate();
    }

    void Run() override {
        runs.fetch_add(1);
        entered_.Signal();
        finish_.Wait();
    }
    void Finish() {
        // The exchange lets just the first call signal, so the test and the destructor may both
        // call Finish.
        if (!finished_.exchange(true)) {
            finish_.Signal();
        }
    }
    // Returns once Run has begun: ThreadMain has set its flags by then.
    void WaitUntilRunning() { entered_.Wait(); }
    void WaitUntilLeft() {
        // Finish must have been called before, otherwise this loop has no end.
        while (IsRunning()) {
            std::this_thread::yield();
        }
    }

    std::atomic<int> runs{0};

private:
    CTLSemaphore entered_{0};
    CTLSemaphore finish_{0};
    std::atomic<bool> finished_{false};
};

struct Flags {
    bool running, active, suspended;
};

void ExpectFlags(GatedThread& thread, Flags flags, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(thread.IsRunning(), flags.running);
    EXPECT_EQ(thread.IsActive(), flags.active);
    EXPECT_EQ(thread.IsSuspended(), flags.suspended);
    EXPECT_FALSE(thread.GetSpareFlag()) << "the spare flag is never set";
}

TEST(CTLThreadTest, LifecycleFlagsAndExitCode) {
    GatedThread thread;
    ExpectFlags(thread, {false, false, false}, "constructed");
    thread.Start();
    // Start alone changes no flag; the thread is held until ReleaseStart.
    ExpectFlags(thread, {false, false, false}, "started, held");
    thread.ReleaseStart();
    thread.WaitUntilRunning();
    ExpectFlags(thread, {true, true, false}, "in ThreadMain");
    thread.Suspend();
    // Suspending swaps active for suspended, while running stays set because Run has not returned.
    ExpectFlags(thread, {true, false, true}, "suspended");
    thread.Resume();
    ExpectFlags(thread, {true, true, false}, "resumed");
    // A start value other than the expected 0 shows later that GetExitCode really wrote its
    // result.
    std::uint32_t exitCode = 99;
    EXPECT_FALSE(thread.GetExitCode(&exitCode)) << "no exit code while Run is under way";
    thread.Finish();
    thread.WaitUntilLeft();
    ExpectFlags(thread, {false, false, false}, "Run returned");
    thread.Terminate();
    ASSERT_TRUE(thread.GetExitCode(&exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(CTLThreadTest, ResumeOnAThreadThatIsNotRunningChangesNothing) {
    GatedThread thread;
    thread.Suspend();
    ExpectFlags(thread, {false, false, true}, "suspended without running");
    thread.Resume();
    // The suspended flag set without a running thread outlasts Resume; Terminate is what clears
    // it.
    ExpectFlags(thread, {false, false, true}, "Resume did nothing");
    thread.Terminate();
    ExpectFlags(thread, {false, false, false}, "Terminate clears the flags");
}

TEST(CTLThreadTest, NeverStartedThreadIsDestroyedAtOnce) {
    auto* thread = new GatedThread;
    std::uint32_t exitCode = 0;
    EXPECT_FALSE(thread->GetExitCode(&exitCode));
    delete thread;
}

TEST(CTLThreadTest, StartedButNeverReleasedThreadNeverRuns) {
    // The held thread is discarded by the destructor; a late run would touch freed memory, which
    // the sanitizer builds report.
    auto* thread = new GatedThread;
    thread->Start();
    EXPECT_EQ(thread->runs.load(), 0);
    delete thread;
}

TEST(CTLThreadTest, PriorityIsStoredAndAppliedAtStart) {
    GatedThread thread;
    EXPECT_EQ(thread.GetPriority(), 2);
    thread.SetPriority(0);
    EXPECT_EQ(thread.GetPriority(), 0);
    thread.Start();
    // The second change comes while the thread is started but still held, so both states accept a
    // new priority.
    thread.SetPriority(1);
    EXPECT_EQ(thread.GetPriority(), 1);
    thread.ReleaseStart();
    thread.WaitUntilRunning();
    thread.Finish();
}

TEST(CTLSemaphoreTest, CountOfOneIsALockAcrossThreads) {
    CTLSemaphore lock(1);
    long shared = 0; // guarded by lock
    auto add = [&] {
        for (int i = 0; i < 10000; ++i) {
            // Without the guard the two loops could lose increments and end below 2 * 10000.
            CTLScopedLock guard(lock);
            ++shared;
        }
    };
    std::thread other(add);
    add();
    other.join();
    EXPECT_EQ(shared, 20000);
    // The count must be back at one after the guards, or this Wait would block.
    EXPECT_TRUE(lock.Wait());
    EXPECT_TRUE(lock.Signal());
}

} // namespace
