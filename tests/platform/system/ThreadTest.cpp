/*
 * Drives a Thread through its start, join, discard and priority paths with one shared routine that
 * counts its runs and can try to join its own thread. The thread does not run until Resume, which
 * leaves time to finish writing the Body first. In each test the Body is declared before the
 * Thread and so outlives it, as the routine works through a raw pointer to it.
 */
#include "platform/system/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace platform::system {
namespace {

struct Body {
    std::atomic<int> runs{0};
    // Starts true, so CannotJoinItself passes only if the routine really tried the join and stored
    // its refusal.
    std::atomic<bool> joinedItself{true};
    Thread* self = nullptr; // set before Resume
    std::uint32_t exitCode = 7;

    static std::uint32_t Routine(void* context) {
        auto* body = static_cast<Body*>(context);
        body->runs.fetch_add(1);
        if (body->self != nullptr) {
            body->joinedItself.store(body->self->Join());
        }
        return body->exitCode;
    }
};

TEST(ThreadTest, RunsOnlyAfterResumeAndKeepsItsExitCode) {
    Body body;
    Thread thread(&Body::Routine, &body);
    ASSERT_TRUE(thread.IsValid());
    EXPECT_EQ(thread.GetExitCode(), std::nullopt);
    EXPECT_TRUE(thread.Resume());
    EXPECT_FALSE(thread.Resume()) << "a second Resume does nothing";
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(body.runs.load(), 1);
    EXPECT_EQ(thread.GetExitCode(), std::optional<std::uint32_t>(7));
    EXPECT_TRUE(thread.Join()) << "joining again is harmless";
}

TEST(ThreadTest, NeverResumedThreadIsDiscarded) {
    Body body;
    {
        Thread thread(&Body::Routine, &body);
        ASSERT_TRUE(thread.IsValid());
    }
    EXPECT_EQ(body.runs.load(), 0);

    Thread joined(&Body::Routine, &body);
    // Join on a thread that was never resumed answers true at once and discards it, so Resume
    // fails afterwards and no exit code ever appears.
    EXPECT_TRUE(joined.Join());
    EXPECT_FALSE(joined.Resume()) << "a discarded thread does not start";
    EXPECT_EQ(body.runs.load(), 0);
    EXPECT_EQ(joined.GetExitCode(), std::nullopt);
}

TEST(ThreadTest, CannotJoinItself) {
    Body body;
    Thread thread(&Body::Routine, &body);
    body.self = &thread;
    thread.Resume();
    EXPECT_TRUE(thread.Join());
    // The routine stores this before it returns, so after Join the value is final.
    EXPECT_FALSE(body.joinedItself.load());
    EXPECT_FALSE(thread.IsCurrent());
}

TEST(ThreadTest, PriorityIsBestEffort) {
    // Whether the system grants real-time scheduling depends on the user; either way the thread
    // runs, and normal priority is always granted.
    Body body;
    Thread thread(&Body::Routine, &body);
    thread.SetPriority(Thread::kPriorityHighest);
    thread.SetPriority(Thread::kPriorityTimeCritical);
    EXPECT_TRUE(thread.SetPriority(Thread::kPriorityNormal));
    thread.SetPriority(Thread::kPriorityHighest);
    thread.Resume();
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(body.runs.load(), 1);
}

} // namespace
} // namespace platform::system
