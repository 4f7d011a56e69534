// The float and 16-bit sets read from a folder: their records and the 16-bit set's scaling.
#include "orv_util/OrvRenderException.h"
#include "orv_util/shrtfdbase.h"
#include "orv_util/whrtfdbase.h"

#include "tests/orv_util/HrtfFolder.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace {

namespace fir = platform::fir;
using hrtftest::TapValue;

constexpr int kTaps = 5;

class HrtfSetsTest : public ::testing::Test {
protected:
    HrtfSetsTest() {
        WriteSet(folder,
                 hrtftest::MakeSet({1, 8, 12, 8, 1}, kTaps, hrtftest::NumberedTaps(31, kTaps)));
    }
    testsupport::TempFolder folder{"hrtf-folder"};
};

TEST_F(HrtfSetsTest, SixteenBitSetIsAQuarterOfTheFolder) {
    CwHrtfdBase set(folder.Path().c_str());
    EXPECT_TRUE(set.GetSamples().empty());
    const auto* impulse = static_cast<const fir::Q15Taps*>(set.GetFilter(0, 90));
    EXPECT_NE(impulse, nullptr);
    for (float elevation : {-90.0f, -45.0f, 0.0f, 45.0f, 90.0f}) {
        const int index = set.GetIndex(0, elevation);
        const auto* taps = static_cast<const fir::Q15Taps*>(set.GetFilter(0, elevation));
        ASSERT_EQ(taps->TapCount(), kTaps);
        for (int k = 0; k < kTaps; ++k) {
            // Equality is exact, so Tap must give the quarter before any rounding to Q15: filter
            // 30, tap 4 is 0.07, its quarter is 0.0175, and 0.0175 x 32768 = 573.44 is no whole
            // Q15 step.
            EXPECT_EQ(taps->Tap(k), TapValue(index, k) * 0.25f) << index << " tap " << k;
        }
    }
}

TEST_F(HrtfSetsTest, FilterZeroIsTheDelayedImpulseScaledInTheSixteenBitSet) {
    // Filter 0 is no direction; the records are reached here through their neighbours.
    CwHrtfdBase wide(folder.Path().c_str());
    CsHrtfdBase flat(folder.Path().c_str());
    const auto* first16 = static_cast<const fir::Q15Taps*>(wide.GetFilter(0, -90));
    const auto* firstFloat = static_cast<const fir::FloatTaps*>(flat.GetFilter(0, -90));
    // Elevation -90 is filter 1, the first direction, so index -1 reaches filter 0. This works
    // only while the records lie in one array in filter order.
    const fir::Q15Taps& zero16 = first16[-1];
    const fir::FloatTaps& zeroFloat = firstFloat[-1];
    EXPECT_EQ(zero16.Tap(1), 0.25f * (32767.0f / 32768.0f));
    // 0.25 x 32767 = 8191.75, which rounds to 8192.
    EXPECT_EQ(zero16.Q15Tap(1), 8192);
    EXPECT_EQ(zero16.Tap(0), 0.0f);
    EXPECT_EQ(zeroFloat.Tap(1), 32767.0f / 32768.0f);
}

TEST_F(HrtfSetsTest, FloatSetKeepsTheFolderValues) {
    CsHrtfdBase set(folder.Path().c_str());
    EXPECT_TRUE(set.GetSamples().empty());
    const int index = set.GetIndex(45, 45);
    const auto* taps = static_cast<const fir::FloatTaps*>(set.GetFilter(45, 45));
    for (int k = 0; k < kTaps; ++k) {
        EXPECT_EQ(taps->Tap(k), TapValue(index, k));
    }
}

TEST_F(HrtfSetsTest, MirroredFilterIsTheFilterOfTheOppositeAzimuth) {
    CwHrtfdBase set(folder.Path().c_str());
    // The ring at elevation 0 has 30 degrees between directions, so 135 falls halfway between two
    // of them. Both lookups must still settle on the same record, as pointers are compared, not
    // taps.
    for (float azimuth : {0.0f, 30.0f, 90.0f, 135.0f, -60.0f}) {
        for (float elevation : {-45.0f, 0.0f, 45.0f}) {
            EXPECT_EQ(set.GetFilter(azimuth, elevation),
                      set.GetMirroredFilter(-azimuth, elevation));
        }
    }
    // Catches lookups that ignore the azimuth, which would pass the loop.
    EXPECT_NE(set.GetFilter(90, 0), set.GetMirroredFilter(90, 0));
}

TEST_F(HrtfSetsTest, NoFolderIsRefused) {
    EXPECT_THROW(CsHrtfdBase set(nullptr), COrvRenderException);
    EXPECT_THROW(CwHrtfdBase set(nullptr), COrvRenderException);
}

} // namespace
