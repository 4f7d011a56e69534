#include "game/FramePacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The times of `count` idle events as the message loop sends them on a millisecond clock from
// startMs, each frame taking frameMs of work before the loop can wait again.
std::vector<std::uint64_t> RunLoop(FramePacer& pacer, std::uint64_t startMs, int count,
                                   std::uint64_t frameMs = 0) {
    std::vector<std::uint64_t> idles;
    std::uint64_t now = startMs;
    while (static_cast<int>(idles.size()) < count) {
        if (const std::uint32_t waitMs = pacer.MsUntilDue(now); waitMs != 0) {
            now += waitMs;
            continue;
        }
        pacer.FrameBegins(now);
        idles.push_back(now);
        now += frameMs;
    }
    return idles;
}

TEST(FramePacer, WhereTheSwapIntervalIsRefusedIdleEventsComeSixtyASecondOnTheirDueTimes) {
    for (const std::uint64_t frameMs : {0u, 5u, 16u}) {
        SCOPED_TRACE("frames of " + std::to_string(frameMs) + " ms");
        FramePacer pacer(false, 0.0);
        EXPECT_TRUE(pacer.Pacing());
        const std::vector<std::uint64_t> idles = RunLoop(pacer, 1000, 61, frameMs);
        EXPECT_EQ(idles.front(), 1000u) << "the first frame comes at once";
        for (std::size_t k = 1; k < idles.size(); ++k) {
            const double due = 1000.0 + static_cast<double>(k) * FramePacer::kFramePeriodMs;
            EXPECT_GE(static_cast<double>(idles[k]), due) << "frame " << k;
            EXPECT_LT(static_cast<double>(idles[k]), due + 1.0) << "frame " << k;
        }
        EXPECT_EQ(idles.back(), 2000u) << "sixty frames in a second";
    }
}

TEST(FramePacer, AFrameLateByAWholeStepStartsTheStepsAgainWithoutABurst) {
    struct {
        std::uint64_t secondFrameMs; // the first frame comes at 1000
        std::uint32_t thenWaitMs;    // from the second frame to the third
    } cases[] = {
        {1017, 17}, // on time: the next is due at 1033.3
        {1020, 14}, // a little late: the steps hold, the next is still due at 1033.3
        {1100, 17}, // a long frame: the next is due a whole step after it
        {5000, 17},
    };
    for (const auto& c : cases) {
        FramePacer pacer(false, 0.0);
        pacer.FrameBegins(1000);
        EXPECT_EQ(pacer.MsUntilDue(1000), 17u);
        pacer.FrameBegins(c.secondFrameMs);
        EXPECT_EQ(pacer.MsUntilDue(c.secondFrameMs), c.thenWaitMs) << c.secondFrameMs;
    }
}

TEST(FramePacer, PacesOnlyWhereFramesComeFasterThanTheDisplayRefreshes) {
    // Frames that came as fast as the loop let them, while the driver had taken the interval.
    struct Case {
        const char* what;
        double refreshPeriodMs;
        std::vector<int> framesMs; // repeated until the run is measured
        bool paced;
    };
    const Case cases[] = {
        {"held back by a 60 Hz display", 1000.0 / 60.0, {17, 16, 17}, false},
        {"held back by a 144 Hz display", 1000.0 / 144.0, {7, 7, 6}, false},
        {"a display that does not tell, holding frames back", 0.0, {17, 16, 17}, false},
        {"a driver queue that lets a few frames through at first",
         1000.0 / 60.0,
         {1, 1, 1, 17, 16, 17, 17, 16, 17, 17, 16, 17, 17, 16, 17},
         false},
        {"a slow renderer, nothing to pace", 1000.0 / 60.0, {30, 42}, false},
        {"not held back at 60 Hz", 1000.0 / 60.0, {4, 3}, true},
        {"not held back at 144 Hz", 1000.0 / 144.0, {2, 1}, true},
        {"not held back on a display that does not tell", 0.0, {9, 10}, true},
        {"a sometimes slow frame among ones not held back", 1000.0 / 60.0, {2, 2, 40}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(true, c.refreshPeriodMs);
        std::uint64_t now = 1000;
        pacer.FrameBegins(now);
        for (int frame = 0; frame < FramePacer::kMeasuredFrames; ++frame) {
            EXPECT_FALSE(pacer.Pacing()) << "a run is measured whole first";
            EXPECT_EQ(pacer.MsUntilDue(now), 0u);
            now += static_cast<std::uint64_t>(c.framesMs[frame % c.framesMs.size()]);
            pacer.FrameBegins(now);
        }
        EXPECT_EQ(pacer.Pacing(), c.paced);
        EXPECT_EQ(pacer.MsUntilDue(now), c.paced ? 17u : 0u)
            << "the frame that shows it is the first paced one";
    }
}

TEST(FramePacer, OncePacingItKeepsPacing) {
    FramePacer pacer(true, 1000.0 / 60.0);
    RunLoop(pacer, 1000, FramePacer::kMeasuredFrames + 1, 2);
    ASSERT_TRUE(pacer.Pacing());
    // Paced frames come a step apart, which would read as held back: they are not measured.
    const std::vector<std::uint64_t> idles = RunLoop(pacer, 2000, 4 * FramePacer::kMeasuredFrames);
    EXPECT_TRUE(pacer.Pacing());
    EXPECT_GE(idles.back() - idles.front(),
              static_cast<std::uint64_t>(std::floor((idles.size() - 1) * 16.66)));
}

} // namespace
