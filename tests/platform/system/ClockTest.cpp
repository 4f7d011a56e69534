/*
 * Checks the free functions NowMs and SleepMs twice: against the real clock, and while a
 * ScopedClock redirects them to a VirtualClock. Virtual time moves only when a test sleeps or
 * advances it, so those tests compare exact values, while the real clock allows only bounds. Times
 * are unsigned 32-bit milliseconds, and elapsed time is taken by subtraction.
 */
#include "platform/system/Clock.h"
#include "platform/system/VirtualClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform::system {
namespace {

TEST(RealClockTest, CountsFromProgramStartAndNeverGoesBack) {
    std::uint32_t first = NowMs();
    // Each test runs in a fresh process, so well under ten minutes have passed since its start;
    // a clock counted from boot would usually answer far more.
    EXPECT_LT(first, 10u * 60u * 1000u);
    std::uint32_t previous = first;
    for (int i = 0; i < 1000; ++i) {
        std::uint32_t now = NowMs();
        EXPECT_LE(previous, now) << "time went back";
        previous = now;
    }
}

TEST(RealClockTest, SleepLastsAtLeastItsLength) {
    std::uint32_t before = NowMs();
    SleepMs(5);
    EXPECT_GE(NowMs() - before, 5u);
    SleepMs(0);
}

TEST(VirtualClockTest, SleepAdvancesTimeAndIsRecorded) {
    VirtualClock clock(100);
    EXPECT_EQ(clock.NowMs(), 100u);
    clock.SleepMs(15);
    clock.SleepMs(0);
    // Advance moves time without being recorded as a sleep, while a sleep of zero is recorded: 100
    // + 15 + 0 + 5 + 20 = 140.
    clock.Advance(5);
    clock.SleepMs(20);
    EXPECT_EQ(clock.NowMs(), 140u);
    EXPECT_EQ(clock.TakeSleeps(), (std::vector<std::uint32_t>{15, 0, 20}));
    // Taking the sleeps also empties the record.
    EXPECT_TRUE(clock.TakeSleeps().empty());
}

TEST(VirtualClockTest, DifferencesSurviveTheWrapAround) {
    // The start is 16 ms short of 2^32, so sleeping 40 wraps to 24, and the unsigned difference is
    // still 40.
    VirtualClock clock(0xFFFFFFF0u);
    std::uint32_t before = clock.NowMs();
    clock.SleepMs(40);
    EXPECT_EQ(clock.NowMs(), 24u);
    EXPECT_EQ(clock.NowMs() - before, 40u);
}

TEST(ScopedClockTest, InstallsForItsScopeAndRestoresThePrevious) {
    VirtualClock outer(1000);
    VirtualClock inner(5000);
    {
        ScopedClock useOuter(outer);
        EXPECT_EQ(NowMs(), 1000u);
        {
            ScopedClock useInner(inner);
            SleepMs(7);
            EXPECT_EQ(NowMs(), 5007u);
        }
        EXPECT_EQ(NowMs(), 1000u);
    }
    EXPECT_EQ(inner.TakeSleeps(), (std::vector<std::uint32_t>{7}));
    EXPECT_TRUE(outer.TakeSleeps().empty());
    EXPECT_LT(NowMs(), 1000u * 1000u) << "the real clock is back";
}

} // namespace
} // namespace platform::system
