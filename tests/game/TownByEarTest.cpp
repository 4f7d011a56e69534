// The demo town as a player who cannot see meets it, measured on its walkable floor with the
// motion rules themselves (TownWalkGraph.h): the band is heard in the sectors its spots list, so
// nearly every street must lie in such a sector; from wherever a spot's instrument is heard the
// player must be able to walk to it, and its sound must not come through a house from where the
// player enters the sector; from everywhere the player can walk, the stage can be reached;
// nearly everywhere a landmark of the design is in reach; where no spot is heard the barrel organ
// by the stage is; and a player that drifts through a wall into a house stands there and walks
// back out. Each test prints its figures.

#include "game/Audibility.h"
#include "game/Band.h"
#include "game/DesignFiles.h"
#include "game/Player.h"
#include "game/SceneSetup.h"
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
constexpr float kEyeOverFloor = kFootOffset + kPlayerRadius;
constexpr int kSecondOfFrames = 60;
// A car's bounce (5 units a second) drifts the player at most 5 / ln(20), about 1.7 units.
constexpr int kDriftUnits = 2;
// Walking from rest covers some 6.4 units in the first 4 s: a way out of a few units, round a
// corner of the house where the wall's ends catch a player walking out at a slant.
constexpr float kWayOutSeconds = 4.0f;
// Walks to a spot end within the pickup distance (a sum of axis distances) of it, with margin.
constexpr float kPickupReach = 3.5f;

class TownByEarTest : public rulestest::DemoSceneFixture {
protected:
    void SetUp() override {
        DemoSceneFixture::SetUp();
        if (graph_ == nullptr) {
            MakePlayer({}, 0.0f);
            ASSERT_EQ(PlacePlayerAtStart(Player, 1), 1);
            const ps::Vector3 start = Position();
            graph_ = std::make_unique<WalkGraph>(WalkGraph::Build(1.0f, start));
            DestroyPlayer(Player);
            Player = nullptr;
        }
        ASSERT_GE(graph_->StartNode(), 0) << "start point 1 stands on no walkable floor";
    }

    const std::vector<towntest::WalkNode>& Nodes() const { return graph_->Nodes(); }
    // Whether the player walks there from the start: a street.
    bool Walkable(std::size_t node) const { return graph_->Street(static_cast<int>(node)); }
    // Every sector that some band spot lists: where the band can be heard.
    static std::set<int> ListedSectors() {
        std::set<int> listed;
        for (const BandSpot& spot : kBandSpots) {
            listed.insert(spot.sectors, spot.sectors + spot.sectorCount);
        }
        return listed;
    }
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

    // The lowest eye of a player standing on a street.
    float LowestStreetEye() const {
        float lowest = 1e9f;
        for (std::size_t n = 0; n < Nodes().size(); ++n) {
            if (Walkable(n)) {
                lowest = std::min(lowest, Nodes()[n].eye.y);
            }
        }
        return lowest;
    }

    // The player standing at eye on the floor material, facing along x, with the velocity,
    // moved for four seconds as the game update moves it with no walk key held: the wall and
    // floor tests off while it rests on a floor with the x part of its velocity within -1..1.
    // Facing along x, its motion along z is damped as sideways motion, less than motion ahead,
    // so that it drifts the furthest. Where it comes to rest.
    ps::Vector3 Drift(ps::Vector3 eye, ps::Vector3 velocity, int material) {
        Player->frame->Rotate({0.0f, 1.0f, 0.0f}, 90.0f, ps::CombineOp::Replace);
        Player->frame->GetMatrix().pos = eye;
        PlayerHeading = 90.0f;
        PlayerVelocity = velocity;
        StopWalking(Player);
        Gravity = kDefaultGravity;
        FloorMaterial = PreviousFloorMaterial = material;
        PlayerOnFloor = 1;
        WalkKeyHeld = 0;
        for (int frame = 0; frame < 4 * kSecondOfFrames; ++frame) {
            const bool resting = PlayerOnFloor != 0 && WalkKeyHeld == 0 &&
                                 PlayerVelocity.x > -1.0f && PlayerVelocity.x < 1.0f;
            GravityOn = ContactTestsOn = resting ? 0 : 1;
            clock.Advance(1000 / kSecondOfFrames);
            MovePlayer(Player, 1.0f / static_cast<float>(kSecondOfFrames));
        }
        return Position();
    }

    // The street nodes within the square of kDriftUnits round (x, z), nearest first.
    std::vector<int> StreetsNear(float x, float z) const {
        std::vector<std::pair<float, int>> near;
        const float step = graph_->StepUnits();
        for (int dz = -kDriftUnits; dz <= kDriftUnits; ++dz) {
            for (int dx = -kDriftUnits; dx <= kDriftUnits; ++dx) {
                const int node = graph_->NodeAt(x + static_cast<float>(dx) * step,
                                                z + static_cast<float>(dz) * step);
                if (node >= 0 && Walkable(static_cast<std::size_t>(node))) {
                    near.push_back(
                        {std::hypot(static_cast<float>(dx), static_cast<float>(dz)), node});
                }
            }
        }
        std::stable_sort(near.begin(), near.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<int> nodes;
        for (const auto& [distance, node] : near) {
            nodes.push_back(node);
        }
        return nodes;
    }
    // Whether a street node stands within kDriftUnits of (x, z) along z: where a drift through
    // a wall along x ends, the only walls a resting player crosses (the resting rule leaves it
    // under 1 unit a second along x, which drifts it a third of a unit at most).
    bool BehindAWallAlongX(float x, float z) const {
        for (int dz = -kDriftUnits; dz <= kDriftUnits; ++dz) {
            const int node = graph_->NodeAt(x, z + static_cast<float>(dz) * graph_->StepUnits());
            if (node >= 0 && Walkable(static_cast<std::size_t>(node))) {
                return true;
            }
        }
        return false;
    }
    // How long the player standing at eye walks onto a street, towards the nearest street nodes
    // round it in turn, until one way leads there within kWayOutSeconds; -1 when none does.
    float SecondsOutOntoAStreet(ps::Vector3 eye) const {
        for (int street : StreetsNear(eye.x, eye.z)) {
            const float seconds = graph_->SecondsOntoAStreet(
                eye, Nodes()[static_cast<std::size_t>(street)].eye, kWayOutSeconds);
            if (seconds >= 0.0f) {
                return seconds;
            }
        }
        return -1.0f;
    }

    static std::unique_ptr<WalkGraph> graph_;
};
std::unique_ptr<WalkGraph> TownByEarTest::graph_;

TEST_F(TownByEarTest, NearlyEveryStreetLiesInASectorWhereSomeSpotIsHeard) {
    const std::set<int> listed = ListedSectors();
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
// for more than a few units sends it against the house, far from its way.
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

// In the few sectors that no spot lists the band is heard nowhere: on every walkable point of
// them the barrel organ, which plays by the stage, must be in reach and not silenced, so that
// something leads the player on, to the stage and back to the streets where the band is heard.
TEST_F(TownByEarTest, TheBarrelOrganIsInReachWhereverNoSpotIsHeard) {
    const std::set<int> listed = ListedSectors();
    int unheard = 0;
    int inReach = 0;
    float farthest = 0.0f;
    for (std::size_t n = 0; n < Nodes().size(); ++n) {
        const int sector = Nodes()[n].sector;
        if (!Walkable(n) || listed.count(sector) != 0) {
            continue;
        }
        ++unheard;
        const bool silenced = std::count(std::begin(kBarrelOrganSilentSectors),
                                         std::end(kBarrelOrganSilentSectors), sector) > 0;
        const float d = AxisDistance(Nodes()[n].eye, kBarrelOrganSpot);
        farthest = std::max(farthest, d);
        if (!silenced && d <= kBarrelOrganRadius) {
            ++inReach;
        } else {
            ADD_FAILURE() << "at (" << Nodes()[n].x << ", " << Nodes()[n].z << ") in sector "
                          << sector << " neither the band nor the barrel organ is heard";
            break;
        }
    }
    std::printf("%d square units in sectors no spot lists, the barrel organ in reach on %d "
                "(farthest %.1f of %.0f)\n",
                unheard, inReach, static_cast<double>(farthest),
                static_cast<double>(kBarrelOrganRadius));
}

// The walls face the street only, and while the player rests on a floor (no walk key held, the
// x part of its velocity within -1..1) the rules test neither walls nor floors: a player still
// sliding along z drifts through a wall it touches. Under the houses, out to the town's outer
// edge, lies a floor at the height of the streets round them: at every point of the town that is
// not a street the player stands, above the streets' lowest floor, and from each a walk leads
// back onto a street, one of a few units from where a drift through a wall ends.
TEST_F(TownByEarTest, BehindEveryWallThePlayerStandsAndWalksBackOntoAStreet) {
    const float lowestStreetFloor = LowestStreetEye() - kEyeOverFloor;
    const std::vector<int> walks = graph_->WalksToTheStreets();
    MakePlayer({}, 0.0f);
    int houses = 0;
    int behindAWall = 0;
    int corners = 0;
    int mostWalks = 0;
    float lowestHouseFloor = 1e9f;
    float longestWayOut = 0.0f;
    for (int row = 0; row < graph_->Rows(); ++row) {
        for (int column = 0; column < graph_->Columns(); ++column) {
            const float x = graph_->ColumnX(column);
            const float z = graph_->RowZ(row);
            const int node = graph_->NodeAt(x, z);
            if (node >= 0 && Walkable(static_cast<std::size_t>(node))) {
                continue;
            }
            const std::vector<int> streets = StreetsNear(x, z);
            if (node < 0) {
                // A corner the player slides off before it stands, as at a street's corners.
                ++corners;
                ASSERT_FALSE(streets.empty()) << "no floor at " << x << ", " << z;
                const ps::Vector3 rest = WalkGraph::Settle(
                    {x, Nodes()[static_cast<std::size_t>(streets.front())].eye.y, z},
                    kSecondOfFrames);
                EXPECT_TRUE(PlayerOnFloor != 0 && rest.y - kEyeOverFloor > lowestStreetFloor)
                    << "the player falls at " << x << ", " << z;
                continue;
            }
            ++houses;
            const towntest::WalkNode& at = Nodes()[static_cast<std::size_t>(node)];
            lowestHouseFloor = std::min(lowestHouseFloor, at.eye.y - kEyeOverFloor);
            // The walks of a unit between the grid's points lead out, or where a house's corner
            // catches those (the rules count a wall against a player moving into its face from
            // either side), the walk straight towards a street near it.
            const int out = walks[static_cast<std::size_t>(node)];
            mostWalks = std::max(mostWalks, out);
            if (BehindAWallAlongX(x, z)) {
                ++behindAWall;
                const float seconds = SecondsOutOntoAStreet(at.eye);
                longestWayOut = std::max(longestWayOut, seconds);
                EXPECT_GE(seconds, 0.0f) << "no way out from behind the wall at " << x << ", " << z;
            } else {
                EXPECT_TRUE(out >= 0 || SecondsOutOntoAStreet(at.eye) >= 0.0f)
                    << "no way leads out of the house at " << x << ", " << z;
            }
        }
    }
    std::printf("%d square units under the houses, their lowest floor %.2f over the streets' "
                "lowest; from each a way leads onto a street (at most %d walks of a unit); from "
                "the %d within %d units along z of a street the player walks onto one in at most "
                "%.2f s; %d corners the player slides off before it stands\n",
                houses, lowestHouseFloor - lowestStreetFloor, mostWalks, behindAWall, kDriftUnits,
                longestWayOut, corners);
    EXPECT_GT(lowestHouseFloor, lowestStreetFloor);
}

// The drift itself, replayed with the game update's resting rule at every wall along x that a
// street meets (only a velocity along z is left to a resting player: the rule needs the x part
// within -1..1, which drifts it a third of a unit at most): the player stands against the wall
// and slides into it at a walking speed, a car's bounce and between; when the walk key wakes it,
// it stands where it drifted and walks onto a street.
TEST_F(TownByEarTest, APlayerThatDriftsThroughAWallWalksBackOntoAStreet) {
    const float lowestStreetFloor = LowestStreetEye() - kEyeOverFloor;
    MakePlayer({}, 0.0f);
    int drifts = 0;
    int behindTheWall = 0;
    int walkedOut = 0;
    float longestWayOut = 0.0f;
    for (float speed : {1.0f, 2.5f, 5.0f}) {
        for (std::size_t n = 0; n < Nodes().size(); ++n) {
            const towntest::WalkNode& from = Nodes()[n];
            for (int side : {-1, 1}) {
                const int beyond = graph_->NodeAt(from.x, from.z + static_cast<float>(side));
                if (!Walkable(n) || (beyond >= 0 && Walkable(static_cast<std::size_t>(beyond)))) {
                    continue;
                }
                ++drifts;
                const ps::Vector3 drifted =
                    Drift(from.eye, {0.0f, 0.0f, static_cast<float>(side) * speed}, from.material);
                const int at = graph_->NodeAt(drifted.x, drifted.z);
                behindTheWall += at < 0 || !Walkable(static_cast<std::size_t>(at)) ? 1 : 0;
                const float seconds = SecondsOutOntoAStreet(drifted);
                longestWayOut = std::max(longestWayOut, seconds);
                walkedOut += seconds >= 0.0f ? 1 : 0;
                EXPECT_GE(seconds, 0.0f)
                    << "drifting at " << speed << " from " << from.x << ", " << from.z << " to "
                    << drifted.x << ", " << drifted.z << "; the eye then "
                    << Position().y - kEyeOverFloor - lowestStreetFloor
                    << " over the streets' lowest floor";
            }
        }
    }
    std::printf("%d drifts into walls along x, %d of them off the streets; %d walk onto a street "
                "again, in at most %.2f s\n",
                drifts, behindTheWall, walkedOut, longestWayOut);
}

// The drifts that the ear-only player met in whole games, each of which once left it behind a
// wall with no floor under it: where it was, with the velocity it had, replayed with the resting
// rule; then the walk key.
TEST_F(TownByEarTest, TheDriftsThatOnceLeftThePlayerUnderTheTownEndOnAStreet) {
    const struct {
        const char* what;
        float x, z;
        ps::Vector3 velocity;
        float turnRate; // the turn key held while it drifts
    } drifts[] = {
        // seed 12177
        {"stopped after bumping at the stairs, where the floor ended", 416.9f, 277.3f, {}, 0.0f},
        // seed 46543, where its slide along z began and where it ended
        {"turning on the spot, sliding along z", 418.1f, 266.2f, {0.0f, 0.0f, 1.0f}, 50.0f},
        {"turning on the spot where the slide ended", 418.14f, 266.75f, {}, 50.0f},
        // seed 86499
        {"sent west by a car's bounce", 437.7f, 284.7f, {-5.0f, 0.0f, 0.0f}, 0.0f},
    };
    const float lowestStreetFloor = LowestStreetEye() - kEyeOverFloor;
    MakePlayer({}, 0.0f);
    for (const auto& drift : drifts) {
        SCOPED_TRACE(drift.what);
        const std::vector<int> streets = StreetsNear(drift.x, drift.z);
        ASSERT_FALSE(streets.empty());
        const towntest::WalkNode& street = Nodes()[static_cast<std::size_t>(streets.front())];
        if (drift.turnRate != 0.0f) {
            SetTurnSpeed(Player, drift.turnRate);
        }
        const ps::Vector3 drifted =
            Drift({drift.x, street.eye.y, drift.z}, drift.velocity, street.material);
        StopTurning(Player);
        const float seconds = SecondsOutOntoAStreet(drifted);
        std::printf("%s: drifted to %.2f, %.2f, on a street again after walking %.2f s\n",
                    drift.what, drifted.x, drifted.z, seconds);
        EXPECT_GE(seconds, 0.0f) << "from " << drifted.x << ", " << drifted.z << "; the eye then "
                                 << Position().y - kEyeOverFloor - lowestStreetFloor
                                 << " over the streets' lowest floor";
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
