// The demo town as a player who cannot see meets it, measured on its walkable floor with the
// motion rules themselves (TownWalkGraph.h): the band is heard in the sectors its spots list, so
// nearly every street must lie in such a sector; from wherever a spot's instrument is heard the
// player must be able to walk to it, and its sound must not come through a house from where the
// player enters the sector; from everywhere the player can walk, the stage can be reached; and
// nearly everywhere a landmark of the design is in reach. Each test prints its figures.

#include "game/Band.h"
#include "game/DesignFiles.h"
#include "game/Player.h"
#include "tests/game/DemoSceneFixture.h"
#include "tests/game/TownWalkGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace {

namespace ps = platform::scene;
using towntest::WalkGraph;

constexpr int kStageSector = 16;
// Walks to a spot end within the pickup distance (a sum of axis distances) of it, with margin.
constexpr float kPickupReach = 3.5f;

class TownByEarTest : public rulestest::DemoSceneFixture {
protected:
    void SetUp() override {
        DemoSceneFixture::SetUp();
        if (graph_ == nullptr) {
            MakePlayer({}, 0.0f);
            graph_ = std::make_unique<WalkGraph>(WalkGraph::Build(1.0f));
            ASSERT_EQ(PlacePlayerAtStart(Player, 1), 1);
            start_ = graph_->NodeAt(Position().x, Position().z);
            DestroyPlayer(Player);
            Player = nullptr;
        }
        ASSERT_GE(start_, 0) << "start point 1 stands on no walkable floor";
        walkable_ = graph_->ReachableFrom(start_);
    }

    const std::vector<towntest::WalkNode>& Nodes() const { return graph_->Nodes(); }
    bool Walkable(std::size_t node) const { return walkable_[node] != 0; }
    static bool Lists(const BandSpot& spot, int sector) {
        return std::count(spot.sectors, spot.sectors + spot.sectorCount, sector) > 0;
    }
    // The walkable nodes within pickup reach of the spot.
    std::vector<int> AtSpot(const BandSpot& spot) const {
        std::vector<int> at;
        for (std::size_t n = 0; n < Nodes().size(); ++n) {
            const ps::Vector3 d = Nodes()[n].eye - spot.position;
            if (Walkable(n) && std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) <= kPickupReach) {
                at.push_back(static_cast<int>(n));
            }
        }
        return at;
    }

    static std::unique_ptr<WalkGraph> graph_;
    static int start_;
    std::vector<char> walkable_;
};
std::unique_ptr<WalkGraph> TownByEarTest::graph_;
int TownByEarTest::start_ = -1;

TEST_F(TownByEarTest, NearlyEveryStreetLiesInASectorWhereSomeSpotIsHeard) {
    std::set<int> listed;
    for (const BandSpot& spot : kBandSpots) {
        listed.insert(spot.sectors, spot.sectors + spot.sectorCount);
    }
    int walkable = 0;
    int heard = 0;
    std::vector<int> silentBySector(kSectorCount + 1, 0);
    for (std::size_t n = 0; n < Nodes().size(); ++n) {
        if (!Walkable(n)) {
            continue;
        }
        ++walkable;
        const int sector = Nodes()[n].sector;
        if (listed.count(sector) != 0) {
            ++heard;
        } else if (sector >= 0 && sector <= kSectorCount) {
            ++silentBySector[static_cast<std::size_t>(sector)];
        }
    }
    ASSERT_GT(walkable, 0);
    const double share = static_cast<double>(heard) / walkable;
    std::printf("walkable floor %d square units, %.1f %% in sectors some spot lists\n", walkable,
                100.0 * share);
    for (int s = 0; s <= kSectorCount; ++s) {
        if (silentBySector[static_cast<std::size_t>(s)] > 0) {
            std::printf("  sector %d, listed by no spot: %d square units\n", s,
                        silentBySector[static_cast<std::size_t>(s)]);
        }
    }
    EXPECT_GE(share, 0.9);
}

TEST_F(TownByEarTest, EverySpotCanBeWalkedToFromWhereverItIsHeard) {
    int spotNumber = 0;
    for (const BandSpot& spot : kBandSpots) {
        ++spotNumber;
        const std::vector<int> at = AtSpot(spot);
        const std::vector<char> reaching = graph_->Reaching(at);
        int heard = 0;
        int walksThere = 0;
        for (std::size_t n = 0; n < Nodes().size(); ++n) {
            if (Walkable(n) && Lists(spot, Nodes()[n].sector)) {
                ++heard;
                walksThere += reaching[n];
            }
        }
        const double share = heard > 0 ? static_cast<double>(walksThere) / heard : 0.0;
        std::printf("spot %d: heard over %d square units, %.1f %% of them walk to it\n", spotNumber,
                    heard, 100.0 * share);
        EXPECT_FALSE(at.empty()) << "no walk ends at spot " << spotNumber;
        EXPECT_GT(heard, 0) << "spot " << spotNumber << " is heard nowhere";
        EXPECT_EQ(walksThere, heard) << "spot " << spotNumber;
    }
}

// A player follows the instrument's direction from where its sector begins; a house in the way
// for more than a few units sends it into the wall.
TEST_F(TownByEarTest, NoHouseStandsBetweenASectorsEntranceAndTheSpotHeardInIt) {
    constexpr float kFewUnits = 3.0f;
    const std::vector<int> entrances = graph_->SectorEntrances();
    int spotNumber = 0;
    for (const BandSpot& spot : kBandSpots) {
        ++spotNumber;
        float worst = 0.0f;
        ps::Vector3 worstAt;
        for (int n : entrances) {
            const towntest::WalkNode& node = Nodes()[static_cast<std::size_t>(n)];
            if (!Walkable(static_cast<std::size_t>(n)) || !Lists(spot, node.sector)) {
                continue;
            }
            const float blocked = graph_->BlockedLength(node.eye, spot.position);
            if (blocked > worst) {
                worst = blocked;
                worstAt = node.eye;
            }
        }
        if (worst > 0.0f) {
            std::printf("spot %d: at most %.1f units of house between an entrance and the spot "
                        "(from %.1f, %.1f)\n",
                        spotNumber, worst, worstAt.x, worstAt.z);
        } else {
            std::printf("spot %d: no house between an entrance and the spot\n", spotNumber);
        }
        EXPECT_LE(worst, kFewUnits)
            << "spot " << spotNumber << " from " << worstAt.x << ", " << worstAt.z;
    }
}

TEST_F(TownByEarTest, TheStageCanBeWalkedToFromEverywhereThePlayerCanGo) {
    std::vector<int> stage;
    for (std::size_t n = 0; n < Nodes().size(); ++n) {
        if (Walkable(n) && Nodes()[n].sector == kStageSector) {
            stage.push_back(static_cast<int>(n));
        }
    }
    ASSERT_FALSE(stage.empty()) << "the stage cannot be walked to";
    const std::vector<char> reaching = graph_->Reaching(stage);
    int walkable = 0;
    int trapped = 0;
    ps::Vector3 trap;
    for (std::size_t n = 0; n < Nodes().size(); ++n) {
        if (Walkable(n)) {
            ++walkable;
            if (reaching[n] == 0) {
                ++trapped;
                trap = Nodes()[n].eye;
            }
        }
    }
    std::printf("%d of %d square units walkable from the start lead back to the stage\n",
                walkable - trapped, walkable);
    EXPECT_EQ(trapped, 0) << "a trap at " << trap.x << ", " << trap.z;
}

// The placed sources of the design are the town's landmarks: at nearly every place the player can
// walk to, one of them is in reach (the rules' reach: a sum of the axis distances from the
// camera at the eye), so that a player hears where it is besides the ambience of its sector.
TEST_F(TownByEarTest, ALandmarkIsInReachOnNearlyAllTheWalkableFloor) {
    ASSERT_TRUE(LoadSoundSources("ambe_2.umv"));
    struct Landmark {
        ps::Vector3 at;
        float reach;
        const char* name;
        int heard = 0;
    };
    std::vector<Landmark> landmarks;
    for (SoundSource& source : SoundSources) {
        if (source.clump != nullptr && source.activeDistance > 0.0f) {
            landmarks.push_back(
                {source.clump->GetFrame()->GetMatrix().pos, source.activeDistance, source.name});
        }
    }
    int walkable = 0;
    int inReach = 0;
    for (std::size_t n = 0; n < Nodes().size(); ++n) {
        if (!Walkable(n)) {
            continue;
        }
        ++walkable;
        bool any = false;
        for (Landmark& landmark : landmarks) {
            const ps::Vector3 d = Nodes()[n].eye - landmark.at;
            if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) <= landmark.reach) {
                ++landmark.heard;
                any = true;
            }
        }
        inReach += any ? 1 : 0;
    }
    for (const Landmark& landmark : landmarks) {
        std::printf("  %s: in reach over %d square units\n", landmark.name, landmark.heard);
        EXPECT_GT(landmark.heard, 0) << landmark.name << " stands where nobody walks";
    }
    const double share = walkable > 0 ? static_cast<double>(inReach) / walkable : 0.0;
    std::printf("%zu landmarks, one in reach over %.1f %% of the walkable floor\n",
                landmarks.size(), 100.0 * share);
    EXPECT_GE(share, 0.8);
    for (SoundSource& source : SoundSources) {
        if (source.clump != nullptr) {
            WalkWorld->RemoveClump(source.clump);
            delete source.clump;
            source.clump = nullptr;
        }
    }
}

// Writes the walkable floor as text for drawing a map: one line a node, "grid-x grid-z eye-y sector
// material walkable spots-reached walks" (spots as a bit mask, spot 1 in bit 0; walks to the
// neighbours as a mask, +x 1, -x 2, +z 4, -z 8). Run with
// --gtest_also_run_disabled_tests; the file is the one UMV_TOWN_MAP_OUT names.
TEST_F(TownByEarTest, DISABLED_WritesTheWalkableFloor) {
    const char* out = std::getenv("UMV_TOWN_MAP_OUT");
    ASSERT_NE(out, nullptr) << "UMV_TOWN_MAP_OUT names the file to write";
    std::vector<unsigned> reaches(Nodes().size(), 0);
    for (int k = 0; k < kBandSpotCount; ++k) {
        const std::vector<char> reaching = graph_->Reaching(AtSpot(kBandSpots[k]));
        for (std::size_t n = 0; n < Nodes().size(); ++n) {
            reaches[n] |= reaching[n] != 0 ? 1u << k : 0u;
        }
    }
    std::FILE* file = std::fopen(out, "w");
    ASSERT_NE(file, nullptr);
    for (std::size_t n = 0; n < Nodes().size(); ++n) {
        const towntest::WalkNode& node = Nodes()[n];
        unsigned walks = 0;
        for (int to : graph_->WalksFrom(static_cast<int>(n))) {
            const towntest::WalkNode& next = Nodes()[static_cast<std::size_t>(to)];
            walks |= next.column > node.column   ? 1u
                     : next.column < node.column ? 2u
                     : next.row > node.row       ? 4u
                                                 : 8u;
        }
        std::fprintf(file, "%.2f %.2f %.2f %d %d %d %u %u\n", node.x, node.z, node.eye.y,
                     node.sector, node.material, Walkable(n) ? 1 : 0, reaches[n], walks);
    }
    std::fclose(file);
}

} // namespace
