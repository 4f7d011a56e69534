// The built-in set: its grid, its records and the filters it was generated with.
#include "orv_util/Zil22050Table.h"
#include "orv_util/wzil22050hrtfdbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

namespace fir = platform::fir;

// The cast holds only for a set whose records are Q15Taps, as those of the built-in set are.
const fir::Q15Taps* Record(CHrtfdBase& set, float azimuth, float elevation) {
    return static_cast<const fir::Q15Taps*>(set.GetFilter(azimuth, elevation));
}

TEST(BuiltInSet, IsTheCompiledInGrid) {
    CwZil22050HrtfdBase set;
    EXPECT_EQ(set.GetFolder(), nullptr);
    EXPECT_EQ(set.GetName(), "zil");
    EXPECT_EQ(set.GetRingCount(), 65);
    // The steps are 180 / 64 and 360 / 128, both 2.8125, which a float holds exactly, so plain
    // equality works. The 65 rings count both poles.
    EXPECT_EQ(set.GetElevationStep(), 2.8125f);
    EXPECT_EQ(set.GetAzimuthCount(), 128);
    EXPECT_EQ(set.GetAzimuthStep(), 2.8125f);
    EXPECT_EQ(set.GetFilterCount(), 5051);
    EXPECT_EQ(set.GetTapCount(), 59);
    EXPECT_EQ(set.GetRing(0).elevation, -90.0f);
    EXPECT_EQ(set.GetRing(32).elevation, 0.0f);
    EXPECT_EQ(set.GetRing(64).elevation, 90.0f);
    EXPECT_EQ(set.GetRing(32).azimuths, 128);
    EXPECT_TRUE(set.GetSamples().empty());
}

TEST(BuiltInSet, RecordsHoldTheTableUnscaled) {
    CwZil22050HrtfdBase set;
    // The lookup straight down gives filter 1, and the records lie one after another, so the one
    // before it is filter 0.
    const fir::Q15Taps* first = Record(set, 0, -90);
    // Filter 0, which no direction reaches, is the delayed unit impulse.
    const fir::Q15Taps& zero = first[-1];
    for (int k = 0; k < 59; ++k) {
        // 32767 is the largest 16-bit value, just under 1.0 in Q15; standing at tap 1 it delays by
        // one sample.
        EXPECT_EQ(zero.Q15Tap(k), k == 1 ? 32767 : 0) << k;
    }
    for (float azimuth : {0.0f, 90.0f, -135.0f}) {
        const int index = set.GetIndex(azimuth, 0);
        const fir::Q15Taps* taps = Record(set, azimuth, 0);
        // first is filter 1, so an index has to be lowered by one to serve as an offset: straight
        // ahead is 2462, found at first + 2461.
        EXPECT_EQ(taps, first + (index - 1));
        for (int k = 0; k < 59; ++k) {
            // The table keeps the filters in rows of 59, so tap k of filter 2462 is entry 145258 +
            // k.
            EXPECT_EQ(taps->Q15Tap(k), kZil22050Taps[index * 59 + k]);
        }
    }
}

TEST(BuiltInSet, NoDirectionReachesFilterZero) {
    CwZil22050HrtfdBase set;
    const fir::Q15Taps* zero = Record(set, 0, -90) - 1;
    // Steps of one degree are finer than the grid's 2.8125, so no ring or position is passed over,
    // and both poles are included.
    for (float elevation = -90.0f; elevation <= 90.0f; elevation += 1.0f) {
        for (float azimuth = -180.0f; azimuth <= 180.0f; azimuth += 1.0f) {
            ASSERT_NE(Record(set, azimuth, elevation), zero) << azimuth << ", " << elevation;
            ASSERT_NE(set.GetMirroredFilter(azimuth, elevation), zero);
        }
    }
}

TEST(BuiltInSet, EverySetInTheProcessHoldsTheSameFilters) {
    CwZil22050HrtfdBase first;
    CwZil22050HrtfdBase second;
    for (float elevation : {-90.0f, -30.0f, 0.0f, 45.0f, 90.0f}) {
        const fir::Q15Taps* a = Record(first, 60, elevation);
        const fir::Q15Taps* b = Record(second, 60, elevation);
        // Each set has records of its own; they are equal in content, not shared.
        EXPECT_NE(a, b);
        for (int k = 0; k < 59; ++k) {
            EXPECT_EQ(a->Q15Tap(k), b->Q15Tap(k));
        }
    }
}

TEST(BuiltInSet, NoDirectionAmplifiesAnyFrequency) {
    // The 16-bit path has no headroom: every filter's magnitude response stays at or below 0 dB.
    constexpr int kPoints = 512;
    // One full turn in 1024 steps, computed once because the loops below use each value many
    // times.
    std::vector<double> cosines(2 * kPoints);
    std::vector<double> sines(2 * kPoints);
    for (int i = 0; i < 2 * kPoints; ++i) {
        cosines[static_cast<size_t>(i)] = std::cos(std::numbers::pi * i / kPoints);
        sines[static_cast<size_t>(i)] = std::sin(std::numbers::pi * i / kPoints);
    }
    double peak = 0.0;
    // Filter 0 is left out: its unit impulse has a magnitude of nearly 1.0 throughout, so it would
    // satisfy the lower bound at the end whatever the other filters were.
    for (int f = 1; f < kZil22050FilterCount; ++f) {
        const int16_t* taps = kZil22050Taps + f * kZil22050TapCount;
        // 513 points from 0 Hz to half the sample rate. The taps are real, so the other half of
        // the spectrum mirrors this one.
        for (int bin = 0; bin <= kPoints; ++bin) {
            double re = 0.0;
            double im = 0.0;
            for (int k = 0; k < kZil22050TapCount; ++k) {
                // The phase repeats after 1024 steps: bin 512 with tap 3 gives 1536, which is
                // entry 512, a cosine of -1.
                const size_t phase = static_cast<size_t>((bin * k) % (2 * kPoints));
                re += taps[k] * cosines[phase];
                im += taps[k] * sines[phase];
            }
            // Q15 taps count 32768 as 1.0. The sign of the sine sum does not matter, as only the
            // magnitude is used.
            peak = std::max(peak, std::hypot(re, im) / 32768.0);
        }
    }
    EXPECT_LE(peak, 1.0);
    // And the scale uses the range: the loudest direction is within 1 dB of it.
    EXPECT_GT(peak, 0.89);
}

} // namespace
