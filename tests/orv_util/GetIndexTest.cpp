// The lookup from a direction to a filter index, on the built-in set's grid: read from a folder
// and compiled in.
#include "orv_util/hrtfdbase.h"
#include "orv_util/wzil22050hrtfdbase.h"

#include "tests/orv_util/HrtfFolder.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Runs each lookup on two sets with the same grid, one loaded from files and one compiled in, so
// the expected indices hold for both. Index 0 belongs to no direction: the 5050 directions have
// the indices 1 to 5050, counted ring by ring from the lowest elevation up.
class GetIndexTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new testsupport::TempFolder("hrtf-folder");
        // 5051 filters are the 5050 directions and filter 0. The taps can all be zero because the
        // tests look only at which filter is chosen, never at its contents.
        WriteSet(*folder,
                 hrtftest::MakeSet(hrtftest::kBuiltInRings, 2, std::vector<float>(5051 * 2, 0.0f)));
        folderSet = new CHrtfdBase(folder->Path().c_str());
        builtIn = new CwZil22050HrtfdBase;
    }
    static void TearDownTestSuite() {
        // Both sets are deleted through the base class pointer, which requires a virtual
        // destructor there.
        delete builtIn;
        delete folderSet;
        delete folder;
    }
    static std::vector<CHrtfdBase*> Sets() { return {folderSet, builtIn}; }

    static testsupport::TempFolder* folder;
    static CHrtfdBase* folderSet;
    static CHrtfdBase* builtIn;
};

testsupport::TempFolder* GetIndexTest::folder = nullptr;
CHrtfdBase* GetIndexTest::folderSet = nullptr;
CHrtfdBase* GetIndexTest::builtIn = nullptr;

TEST_F(GetIndexTest, ListedDirections) {
    for (CHrtfdBase* set : Sets()) {
        // The rings are 180 / 64 = 2.8125 degrees apart. The 32 rings below the equator hold 2461
        // directions, so the equator starts at 2462 and its 128 directions end at 2589. Azimuth 30
        // is 30 / 2.8125 = 10.67, position 11, index 2473; -30 counts as 330, position 117, index
        // 2579. The ring at 45 degrees starts at 4250 and has 96 directions, so 180 is position
        // 48, index 4298.
        const struct {
            float azimuth;
            float elevation;
            int index;
        } cases[] = {
            {0, 0, 2462},
            {90, 0, 2494},
            {-90, 0, 2558},
            {30, 0, 2473},
            {-30, 0, 2579},
            {0, 90, 5050},
            {0, -90, 1},
            {180, 45, 4298},
            {359, 0, 2462}, // rounds to position 128, which is position 0
            {360, 0, 2462},
            {-360, 0, 2462},
            {0, 1.40625f, 2590},  // half a ring step goes to
                                  // the ring above
            {0, -1.40625f, 2462}, // and from below to the equator
            {1.40625f, 0, 2463},  // half an azimuth step goes to the higher position
            {-1.40625f, 0, 2462}, // which below 360 is position 0
            {180, 0, 2526},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(set->GetIndex(c.azimuth, c.elevation), c.index)
                << c.azimuth << ", " << c.elevation;
        }
    }
}

TEST_F(GetIndexTest, PolesHaveOneFilterForEveryAzimuth) {
    for (CHrtfdBase* set : Sets()) {
        for (float azimuth = -180.0f; azimuth <= 180.0f; azimuth += 7.5f) {
            EXPECT_EQ(set->GetIndex(azimuth, 90.0f), 5050) << azimuth;
            EXPECT_EQ(set->GetIndex(azimuth, -90.0f), 1) << azimuth;
        }
    }
}

TEST_F(GetIndexTest, MirroredLookupTakesTheOppositeAzimuth) {
    for (CHrtfdBase* set : Sets()) {
        // Steps of 11.25 degrees are four ring steps, so each elevation lies exactly on a ring,
        // from pole to pole.
        for (float elevation = -90.0f; elevation <= 90.0f; elevation += 11.25f) {
            EXPECT_EQ(set->GetMirroredFilter(30, elevation), set->GetFilter(-30, elevation));
            EXPECT_EQ(set->GetMirroredFilter(30, elevation), set->GetFilter(330, elevation));
            EXPECT_EQ(set->GetMirroredFilter(-75, elevation), set->GetFilter(75, elevation));
        }
    }
}

TEST_F(GetIndexTest, DirectionsOffTheGridStayOnIt) {
    for (CHrtfdBase* set : Sets()) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // NaN in either angle and an infinite azimuth count as 0, elevations beyond a pole are
        // held at the pole, and azimuths wrap by full turns: 450 is 90, index 2494. An index of -1
        // is no result of the lookup but marks the cases checked by range.
        const struct {
            float azimuth;
            float elevation;
            int index;
        } cases[] = {
            {nan, 0, 2462},  {0, nan, 2462}, {nan, nan, 2462}, {inf, 0, 2462},  {-inf, 0, 2462},
            {0, inf, 5050},  {0, -inf, 1},   {0, 200, 5050},   {0, -200, 1},    {450, 0, 2494},
            {-450, 0, 2558}, {720, 0, 2462}, {1e30f, 0, -1},   {-1e30f, 0, -1},
        };
        for (const auto& c : cases) {
            const int index = set->GetIndex(c.azimuth, c.elevation);
            // Near 1e30 neighbouring floats are about 7.6e22 apart, so the angle left after whole
            // turns has no meaning. The result need only stay on the equator's ring, 2462 to 2589.
            if (c.index < 0) {
                EXPECT_GE(index, 2462) << c.azimuth;
                EXPECT_LE(index, 2589) << c.azimuth;
                continue;
            }
            EXPECT_EQ(index, c.index) << c.azimuth << ", " << c.elevation;
        }
    }
}

} // namespace
