// The demo town against the places the game fixes, tested with the scene kit's own collision:
// the band spots, the stage, the barrel organ, start point 1, the floor materials of the
// footstep and stairs rules, the banks under the houses and the car loop.

#include "platform/scene/Collision.h"
#include "platform/scene/Spline.h"
#include "platform/scene/Stream.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace ps = platform::scene;
namespace fs = std::filesystem;

const fs::path kData = fs::path(UMV_TEST_INSTALL_DIR) / "UMV";
constexpr float kEye = 2.0f; // the player's eye over the floor when standing (1.25 + 0.75)

std::unique_ptr<ps::World> LoadWorld(const std::string& name) {
    ps::Stream* stream =
        ps::Stream::OpenFile((kData / "scenes" / name).string(), ps::StreamAccess::Read);
    if (stream == nullptr) {
        return nullptr;
    }
    std::unique_ptr<ps::World> world(ps::ReadWorldFromStream(stream));
    ps::Stream::Close(stream);
    return world;
}

class SceneLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        walk_ = LoadWorld("ancient113.BSP").release();
        collision_ = LoadWorld("zoner14.BSP").release();
        sectors_ = LoadWorld("sektorer13.BSP").release();
    }
    static void TearDownTestSuite() {
        delete walk_;
        delete collision_;
        delete sectors_;
    }
    void SetUp() override {
        ASSERT_NE(walk_, nullptr);
        ASSERT_NE(collision_, nullptr);
        ASSERT_NE(sectors_, nullptr);
    }

    struct Hit {
        bool found = false;
        float distance = 2.0f;
        int material = -1;
    };
    // The nearest triangle along the line, with its material.
    static Hit FirstHit(ps::World* world, ps::Vector3 from, ps::Vector3 to) {
        ps::Intersection is;
        is.type = ps::IntersectionType::Line;
        is.line = {from, to};
        Hit hit;
        ps::CollisionWorldForAllIntersections(
            world, &is,
            [](ps::Intersection*, ps::WorldSector* sector, ps::CollisionTriangle* t, float d,
               void* data) -> ps::CollisionTriangle* {
                auto* h = static_cast<Hit*>(data);
                if (d < h->distance) {
                    h->found = true;
                    h->distance = d;
                    h->material = sector->GetPolygonMaterial(t->index);
                }
                return t;
            },
            &hit);
        return hit;
    }
    // The floor under a standing eye: its height below the eye and its material.
    static Hit FloorBelow(ps::Vector3 eye) {
        Hit h = FirstHit(collision_, eye, {eye.x, eye.y - 10.0f, eye.z});
        h.distance *= 10.0f;
        return h;
    }
    // The sector the game's sector sphere (radius 1.5 round the eye) finds: the last
    // triangle the kit reports, -1 when none is touched.
    static int SectorAt(ps::Vector3 eye) {
        ps::Intersection is;
        is.type = ps::IntersectionType::Sphere;
        is.sphere = {eye, 1.5f};
        int found = -1;
        ps::CollisionWorldForAllIntersections(
            sectors_, &is,
            [](ps::Intersection*, ps::WorldSector* sector, ps::CollisionTriangle* t, float,
               void* data) -> ps::CollisionTriangle* {
                *static_cast<int*>(data) = sector->GetPolygonMaterial(t->index);
                return t;
            },
            &found);
        return found;
    }

    static ps::World* walk_;
    static ps::World* collision_;
    static ps::World* sectors_;
};
ps::World* SceneLayout::walk_ = nullptr;
ps::World* SceneLayout::collision_ = nullptr;
ps::World* SceneLayout::sectors_ = nullptr;

// Each band spot stands at eye height over a floor, in a sector where the player placed there
// is heard, so that walking up to it collects it.
TEST_F(SceneLayout, BandSpotsStandOverAFloorInTheirSectors) {
    const struct {
        ps::Vector3 at;
        std::set<int> sectors;
    } spots[] = {
        {{358.8f, 114.2f, 290.6f}, {1, 2, 3, 4}},
        {{400.4f, 108.0f, 271.5f}, {13, 12, 11, 10, 9}},
        {{402.5f, 108.4f, 290.3f}, {7, 8, 9, 10, 11, 12}},
        {{418.7f, 111.5f, 239.9f}, {44, 45, 22, 43, 42, 41}},
        {{381.2f, 113.3f, 236.4f}, {40, 41, 42, 39, 43, 34, 35}},
        {{383.3f, 113.3f, 207.7f}, {37, 38, 36, 35, 30}},
        {{429.6f, 118.4f, 206.9f}, {27, 28, 25, 24, 22}},
        {{438.3f, 111.1f, 235.9f}, {20, 19, 21, 18, 22}},
        {{486.5f, 110.7f, 259.8f}, {15, 14}},
        {{466.8f, 111.3f, 295.2f}, {15, 14}},
    };
    int n = 0;
    for (const auto& s : spots) {
        ++n;
        Hit floor = FloorBelow(s.at);
        ASSERT_TRUE(floor.found) << "spot " << n;
        EXPECT_NEAR(floor.distance, kEye, 0.3f) << "spot " << n;
        int sector = SectorAt(s.at);
        EXPECT_TRUE(s.sectors.count(sector) == 1) << "spot " << n << " in sector " << sector;
    }
}

TEST_F(SceneLayout, StageSpotsAndBarrelOrganAreInTheFinishingSector) {
    const ps::Vector3 stage[] = {{436.5f, 111.4f, 293.9f},
                                 {431.9f, 111.4f, 295.6f},
                                 {442.9f, 111.0f, 297.2f},
                                 {442.3f, 111.0f, 291.7f},
                                 {437.2f, 110.9f, 289.8f}};
    for (const ps::Vector3& p : stage) {
        EXPECT_EQ(SectorAt(p), 16) << p.x << " " << p.z;
        Hit floor = FloorBelow(p);
        ASSERT_TRUE(floor.found);
        EXPECT_NEAR(floor.distance, kEye, 0.3f);
    }
    // The barrel organ is silent in sectors 6 to 12 and 43 to 45; where it stands it is heard.
    int organ = SectorAt({433.2f, 111.0f, 287.2f});
    EXPECT_GE(organ, 1);
    EXPECT_FALSE((organ >= 6 && organ <= 12) || (organ >= 43 && organ <= 45)) << organ;
}

TEST_F(SceneLayout, StartPointOneStandsOnAFloor) {
    ps::Vector3 eye = walk_->GetOrigin() + ps::Vector3{-9.2f, -4.5f, 3.0f};
    Hit floor = FloorBelow(eye);
    ASSERT_TRUE(floor.found);
    EXPECT_NEAR(floor.distance, kEye, 0.3f);
    EXPECT_GE(SectorAt(eye), 1);
    // The start's view direction (+x) runs along the street, not into a wall.
    Hit ahead = FirstHit(collision_, eye, eye + ps::Vector3{5.0f, 0.0f, 0.0f});
    EXPECT_FALSE(ahead.found);
}

// Every floor material that selects a footstep group or a stairs rule is somewhere to walk on.
TEST_F(SceneLayout, EveryStepAndStairsMaterialIsPresent) {
    const int materials[] = {// footstep groups
                             75, 69, 99, 70, 61, 73, 87, 85, 101, 84, 86, 100, 102, 60, 59, 104,
                             105, 106, 107, 108, 27, 44, 45, 93, 80, 18, 95, 53, 50, 51, 94, 52, 78,
                             98, 62, 63, 20, 21, 23, 17, 66, 16, 15, 14, 9, 7, 25, 67, 26, 37, 29,
                             31, 49, 32, 38, 39, 41, 46, 64, 6, 65, 4, 1, 0, 24, 92, 91, 81, 79, 89,
                             97, 90, 34, 11, 82, 88, 48, 96,
                             // stairs rules and speaker lines only
                             110, 103, 109};
    std::set<int> present;
    for (const auto& sector : collision_->sectors) {
        for (const ps::WorldPolygon& p : sector->polygons) {
            present.insert(p.material);
        }
    }
    for (int m : materials) {
        EXPECT_TRUE(present.count(m) == 1) << "floor material " << m;
    }
}

// Stairs pairs of the stairs rules meet where the floor climbs: the two materials lie side by
// side at different heights.
TEST_F(SceneLayout, StairsClimb) {
    auto heightOf = [&](int material, float* low, float* high) {
        *low = 1e9f;
        *high = -1e9f;
        for (const auto& sector : collision_->sectors) {
            for (const ps::WorldPolygon& p : sector->polygons) {
                if (p.material != material) {
                    continue;
                }
                for (std::uint32_t v : p.vertex) {
                    *low = std::min(*low, sector->vertices[v].y);
                    *high = std::max(*high, sector->vertices[v].y);
                }
            }
        }
    };
    for (int stairs : {50, 51, 52, 53, 94}) {
        float low = 0, high = 0;
        heightOf(stairs, &low, &high);
        EXPECT_GT(high - low, 1.0f) << "stairs material " << stairs << " is flat";
    }
}

// A house stands on a bank, not behind a wall: from the street east of the lane's mouth north
// towards the houses, the street's last strip is a floor that plays no step, rising a little,
// and behind it the floor under the house rises far steeper than a walk climbs (about 35
// degrees). A walker that meets the house head-on stops on the strip, and its steps fall
// silent; at a slant it slides along the house. Either way it pays no energy, as it would for a
// wall. The houses by start point 1 keep their walls, so that a player meets a wall at once.
TEST_F(SceneLayout, HousesStandOnBanksTooSteepToWalkAndThoseByTheStartBehindWalls) {
    constexpr int kSilentKerb = 112;
    // The floor height and material under (x, z), looked for from well above.
    auto floorAt = [&](float x, float z, float* height) {
        const Hit h = FirstHit(collision_, {x, 140.0f, z}, {x, 90.0f, z});
        *height = 140.0f - 50.0f * h.distance;
        return h.found ? h.material : -1;
    };
    const float x = 402.5f, z = 290.5f; // spot 3's street; a house begins some 4.5 units north
    float street = 0.0f;
    ASSERT_GE(floorAt(x, z, &street), 0);
    float kerb = -1.0f;
    for (float north = 0.0f; north < 6.0f && kerb < 0.0f; north += 0.05f) {
        float height = 0.0f;
        if (floorAt(x, z + north, &height) == kSilentKerb) {
            kerb = north;
        }
    }
    ASSERT_GE(kerb, 0.0f) << "no silent kerb within 6 units north";
    float onKerb = 0.0f, beyond = 0.0f;
    floorAt(x, z + kerb + 0.5f, &onKerb);
    floorAt(x, z + kerb + 2.0f, &beyond);
    EXPECT_GT(onKerb - street, 0.1f) << "the kerb does not rise";
    EXPECT_LT(onKerb - street, 0.5f) << "the kerb is too high to step onto";
    // From the kerb's far edge (1 unit) to one unit further: 1.5 up, some 56 degrees.
    EXPECT_GT(beyond - onKerb, 1.2f) << "the floor under the house is walkable";
    // No wall stands at the house's edge, a unit past the kerb's start: the line 1.5 over the
    // street meets the bank's slope only where it has risen that high, half a unit further.
    const float reach = kerb + 3.0f;
    const Hit body = FirstHit(collision_, {x, street + 1.5f, z}, {x, street + 1.5f, z + reach});
    ASSERT_TRUE(body.found);
    EXPECT_GT(body.distance * reach, kerb + 1.25f) << "a wall faces the street";

    // From the start point's road south across the block to the next street: a wall.
    const ps::Vector3 eye = walk_->GetOrigin() + ps::Vector3{-9.2f, -4.5f, 3.0f};
    const Hit wall = FirstHit(collision_, eye, eye + ps::Vector3{0.0f, 0.0f, -14.0f});
    ASSERT_TRUE(wall.found);
    EXPECT_LT(wall.distance * 14.0f, 6.0f);
}

// The cars drive on the ground all round their loop, 1.5 to the right of the stored path, and
// never over the car-free floors.
TEST_F(SceneLayout, CarLoopRunsOnTheGround) {
    std::unique_ptr<ps::Spline> spline(
        ps::ReadSplineFile((kData / "Splines" / "vekspline.SPL").string()));
    ASSERT_NE(spline, nullptr);
    ps::Vector3 origin = walk_->GetOrigin();
    for (int i = 0; i < 200; ++i) {
        ps::Matrix m;
        ASSERT_TRUE(spline->FindMatrix(ps::kSplinePathSmooth, static_cast<float>(i) / 200.0f,
                                       {0.0f, 1.0f, 0.0f}, &m));
        ps::Vector3 p = m.pos + m.right * 1.5f + origin;
        Hit ground = FirstHit(walk_, p, {p.x, 0.0f, p.z});
        ASSERT_TRUE(ground.found) << "no ground under the loop at " << p.x << " " << p.z;
        ps::Vector3 at{p.x, p.y - ground.distance * p.y + 0.5f, p.z};
        Hit floor = FirstHit(collision_, at, {at.x, at.y - 2.0f, at.z});
        ASSERT_TRUE(floor.found) << "the loop leaves the streets at " << p.x << " " << p.z;
        EXPECT_TRUE(floor.material != 78 && floor.material != 82 && floor.material != 98)
            << "the loop crosses a car-free floor at " << p.x << " " << p.z;
    }
}

// The cars' own path as the game builds it: 100 points 1.5 to the right of the stored loop,
// each dropped onto the highest surface of the walk world below it. Every point must come to
// rest on a road floor, and the cars, which follow a smooth curve through those points, must
// ride on the ground all the way round rather than over roofs or walls.
TEST_F(SceneLayout, CarsDriveOnTheRoadSurface) {
    std::unique_ptr<ps::Spline> stored(
        ps::ReadSplineFile((kData / "Splines" / "vekspline.SPL").string()));
    ASSERT_NE(stored, nullptr);
    const ps::Vector3 origin = walk_->GetOrigin();
    constexpr int kPoints = 100;
    std::vector<ps::Vector3> points(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        ps::Matrix m;
        ASSERT_TRUE(stored->FindMatrix(ps::kSplinePathSmooth, static_cast<float>(i) / kPoints,
                                       {0.0f, 1.0f, 0.0f}, &m));
        ps::Vector3 p = m.pos + origin + m.right * 1.5f;
        // The highest surface met on the way down to height 0, as the cars are dropped.
        ps::Intersection line;
        line.type = ps::IntersectionType::Line;
        line.line = {p, {p.x, 0.0f, p.z}};
        float highest = 0.0f;
        ps::CollisionWorldForAllIntersections(
            walk_, &line,
            [](ps::Intersection* is, ps::WorldSector*, ps::CollisionTriangle* t, float d,
               void* data) -> ps::CollisionTriangle* {
                auto* h = static_cast<float*>(data);
                *h = std::max(*h, (1.0f - d) * is->line.start.y);
                return t;
            },
            &highest);
        p.y = highest;
        points[static_cast<std::size_t>(i)] = p;
        Hit floor = FirstHit(collision_, {p.x, p.y + 0.5f, p.z}, {p.x, p.y - 0.5f, p.z});
        ASSERT_TRUE(floor.found) << "path point " << i << " at " << p.x << " " << p.y << " " << p.z
                                 << " is not on a street";
        EXPECT_NEAR(floor.distance, 0.5f, 0.05f)
            << "path point " << i << " at " << p.x << " " << p.z << " is off the road surface";
        EXPECT_TRUE(floor.material != 78 && floor.material != 82 && floor.material != 98)
            << "path point " << i << " on a car-free floor at " << p.x << " " << p.z;
    }
    std::unique_ptr<ps::Spline> path(ps::Spline::Create(ps::kSplineClosedLoop, points));
    ASSERT_NE(path, nullptr);
    for (int k = 0; k < 400; ++k) {
        ps::Matrix m;
        ASSERT_TRUE(path->FindMatrix(ps::kSplinePathSmooth, static_cast<float>(k) / 400.0f,
                                     {0.0f, 1.0f, 0.0f}, &m));
        Hit ground = FirstHit(collision_, {m.pos.x, m.pos.y + 1.0f, m.pos.z},
                              {m.pos.x, m.pos.y - 1.0f, m.pos.z});
        ASSERT_TRUE(ground.found) << "a car leaves the streets at " << m.pos.x << " " << m.pos.z;
        EXPECT_NEAR(ground.distance * 2.0f, 1.0f, 0.25f)
            << "a car floats or sinks at " << m.pos.x << " " << m.pos.y << " " << m.pos.z;
    }
}

} // namespace
