// The rules in the demo scene of the data set the build makes (UMV/ in the install folder): the
// walk from start point 1 into the nearest wall, every stairs pair of the scene climbed, and a
// car on its loop meeting a walker.

#include "game/Energy.h"
#include "game/Player.h"
#include "game/PlayerMotion.h"
#include "game/SceneAssets.h"
#include "game/SceneSetup.h"
#include "game/records.h"
#include "platform/scene/Spline.h"
#include "tests/game/RulesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
namespace ps = platform::scene;
using rulestest::Sound;

namespace {

class DemoSceneTest : public rulestest::RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        previous = fs::current_path();
        fs::current_path(UMV_INSTALL_FOLDER);
        for (auto [world, file] :
             {std::pair{&walk, kWalkWorldFile}, std::pair{&collision, kCollisionWorldFile},
              std::pair{&sectors, kSectorWorldFile}}) {
            world->reset(LoadWorld(file));
            ASSERT_NE(*world, nullptr) << file;
        }
        WalkWorld = walk.get();
        CollisionWorld = collision.get();
        SectorWorld = sectors.get();
        speaker.reset(LoadClump(kSpeakerModelFile, true));
        ASSERT_NE(speaker, nullptr);
        CollisionClump = speaker.get();
        clock.Advance(60000);
    }
    void TearDown() override {
        CollisionClump = nullptr;
        for (std::unique_ptr<ps::Clump>& car : cars) {
            car.reset();
        }
        RulesFixture::TearDown();
        fs::current_path(previous);
    }
    // One frame as the game update runs it while a walking key is held.
    void WalkFrame(float dt = 1.0f / 60.0f) {
        clock.Advance(static_cast<std::uint32_t>(std::lround(dt * 1000.0f)));
        GravityOn = ContactTestsOn = 1;
        MovePlayer(Player, dt);
    }
    ps::Vector3 Position() const { return Player->frame->GetMatrix().pos; }

    fs::path previous;
    std::unique_ptr<ps::World> walk;
    std::unique_ptr<ps::World> collision;
    std::unique_ptr<ps::World> sectors;
    std::unique_ptr<ps::Clump> speaker;
    std::unique_ptr<ps::Clump> cars[2];
};

TEST_F(DemoSceneTest, WalkingForwardFromStartPointOneStopsAtTheNearestWallWithARemark) {
    MakePlayer({}, 0.0f);
    ASSERT_EQ(PlacePlayerAtStart(Player, 1), 1);
    const ps::Vector3 start = Position();
    SetWalkSpeed(Player, GetGameWalkSpeed());
    // Walk for 40 s; the player is stopped when the last 5 s keep it within half a unit.
    std::vector<float> xs;
    for (int frame = 0; frame < 60 * 40; ++frame) {
        WalkFrame();
        xs.push_back(Position().x);
    }
    const auto last = std::minmax_element(xs.end() - 60 * 5, xs.end());
    EXPECT_LT(*last.second - *last.first, 0.5f) << "the player has come to a stop";
    EXPECT_LE(*std::max_element(xs.begin(), xs.end()), *last.second + 0.5f)
        << "and never went further";
    EXPECT_GT(Position().x, start.x + 1.0f);
    EXPECT_LT(GameState[kGameEnergy], 100);
    ASSERT_FALSE(Sound.Calls("LoadSlotSound").empty());
    EXPECT_NE(Sound.Calls("LoadSlotSound").front().text.find("wallcoli"), std::string::npos);
    const ps::Vector3 contact = CollisionClump->GetFrame()->GetMatrix().pos;
    EXPECT_LT(std::fabs(contact.x - Position().x) + std::fabs(contact.z - Position().z), 1.5f)
        << "the remark plays where the player touched the wall";
}

// The stairs pairs of the motion rules: (floor before, floor after).
const std::pair<int, int> kStairsPairs[] = {
    {75, 84},   {69, 85}, {69, 87},  {69, 86},  {61, 86},  {61, 87},  {61, 100}, {61, 102},
    {61, 60},   {61, 59}, {61, 107}, {61, 108}, {61, 105}, {95, 108}, {61, 110}, {61, 103},
    {106, 107}, {93, 94}, {9, 53},   {62, 51},  {24, 51},  {63, 51},  {52, 50},  {16, 15},
    {39, 50},   {70, 94}, {11, 52},  {11, 53},  {52, 53},  {18, 51},
};

struct FloorCell {
    ps::Vector3 centre;
    int material;
};

std::vector<FloorCell> FloorCells(const ps::World& world) {
    std::vector<FloorCell> cells;
    for (const auto& sector : world.sectors) {
        for (const ps::WorldPolygon& polygon : sector->polygons) {
            const ps::Vector3 a = sector->vertices[polygon.vertex[0]];
            const ps::Vector3 b = sector->vertices[polygon.vertex[1]];
            const ps::Vector3 c = sector->vertices[polygon.vertex[2]];
            if (ps::TriangleNormal(a, b, c).y < 0.7f) {
                continue; // walls and steep faces
            }
            cells.push_back({(a + b + c) * (1.0f / 3.0f), polygon.material});
        }
    }
    return cells;
}

// The height of the floor under a point (the highest face met going 10 units down), or -1e9.
float FloorBelow(ps::World* world, ps::Vector3 p) {
    ps::Intersection line;
    line.type = ps::IntersectionType::Line;
    line.line = {p, {p.x, p.y - 10.0f, p.z}};
    float nearest = 2.0f;
    auto keepNearest = [](ps::Intersection*, ps::WorldSector*, ps::CollisionTriangle* t,
                          float distance, void* data) {
        float* best = static_cast<float*>(data);
        *best = std::min(*best, distance);
        return t;
    };
    ps::CollisionWorldForAllIntersections(world, &line, keepNearest, &nearest);
    return nearest > 1.0f ? -1e9f : p.y - 10.0f * nearest;
}

// Whether nothing stands between two floor points at the player's height.
bool OpenBetween(ps::World* world, ps::Vector3 a, ps::Vector3 b) {
    ps::Intersection line;
    line.type = ps::IntersectionType::Line;
    const ps::Vector3 up{0.0f, 2.0f, 0.0f};
    line.line = {a + up, b + up};
    int hit = 0;
    auto anyHit = [](ps::Intersection*, ps::WorldSector*, ps::CollisionTriangle*, float,
                     void* data) -> ps::CollisionTriangle* {
        *static_cast<int*>(data) = 1;
        return nullptr;
    };
    ps::CollisionWorldForAllIntersections(world, &line, anyHit, &hit);
    return hit == 0;
}

TEST_F(DemoSceneTest, ClimbsEveryStairsPairOfTheScene) {
    const std::vector<FloorCell> cells = FloorCells(*collision);
    int pairsInScene = 0;
    for (auto [from, to] : kStairsPairs) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        // Cells of the two floors side by side, nearest first.
        std::vector<std::pair<float, std::pair<ps::Vector3, ps::Vector3>>> crossings;
        for (const FloorCell& a : cells) {
            for (const FloorCell& b : cells) {
                if (a.material != from || b.material != to) {
                    continue;
                }
                const float d = std::hypot(a.centre.x - b.centre.x, a.centre.z - b.centre.z);
                if (d < 1.6f && OpenBetween(collision.get(), a.centre, b.centre)) {
                    crossings.push_back({d, {a.centre, b.centre}});
                }
            }
        }
        if (crossings.empty()) {
            continue; // the demo scene has no such stairs, or none that can be walked
        }
        ++pairsInScene;
        std::sort(crossings.begin(), crossings.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        // The player walks from the first floor onto the second, at one of the first crossings.
        bool climbed = false;
        for (std::size_t k = 0; k < crossings.size() && k < 12 && !climbed; ++k) {
            const auto [a, b] = crossings[k].second;
            MakePlayer({a.x, a.y + 2.0f, a.z},
                       std::atan2(b.x - a.x, b.z - a.z) * 180.0f / 3.1415927f);
            PlayerVelocity = {};
            MotionRequests = {};
            Gravity = kDefaultGravity;
            PreviousFloorMaterial = FloorMaterial = from;
            SetWalkSpeed(Player, 0.85f);
            for (int frame = 0; frame < 60 * 5 && FloorMaterial != to; ++frame) {
                WalkFrame();
            }
            // Onto the stairs' floor with the pair's rule, and standing on a floor after it.
            const bool reached = FloorMaterial == to && PreviousFloorMaterial == from;
            for (int more = 0; more < 30; ++more) {
                WalkFrame();
            }
            const float above = Position().y - FloorBelow(collision.get(), Position());
            climbed = reached && above > 1.7f && above < 2.3f;
            DestroyPlayer(Player);
            Player = nullptr;
        }
        EXPECT_TRUE(climbed);
    }
    EXPECT_GT(pairsInScene, 0) << "the scene has stairs";
}

TEST_F(DemoSceneTest, CarOnItsLoopMeetsAWalkerOnTheRoadAndTheHitCostsFive) {
    std::unique_ptr<ps::Spline> spline(LoadSpline(kCarSplineFile));
    ASSERT_NE(spline, nullptr);
    ASSERT_TRUE(OffsetSplinePoints(walk.get(), spline.get()));
    // The cars' path as the scene set-up makes it: 100 points along the spline's smooth path,
    // 1.5 units to its right, closed and dropped to the ground. (The set-up's own builder lives
    // beside code that needs the real sound binding, which this test replaces.)
    std::vector<ps::Vector3> points(100);
    for (int i = 0; i < 100; ++i) {
        ps::Matrix m;
        ASSERT_TRUE(GetSplineMatrix(&m, spline.get(), static_cast<float>(i) / 100.0f));
        points[i] = m.pos + 1.5f * m.right;
    }
    std::unique_ptr<ps::Spline> loop(ps::Spline::Create(ps::kSplineClosedLoop, points));
    ASSERT_NE(loop, nullptr);
    ps::Spline* path = loop.get();
    ASSERT_TRUE(DropSplineToGround(path, walk.get()));
    Car& car = Cars[1];
    cars[0].reset(LoadClump(kCarModelFile, true));
    ASSERT_NE(cars[0], nullptr);
    car.clump = cars[0].get();
    car.atomic = GetFirstClumpAtomic(car.clump);
    ASSERT_NE(car.atomic, nullptr);
    car.speed = 0.0005f;

    // A walker on the road ahead of the car, walking towards it.
    ps::Matrix ahead;
    ASSERT_TRUE(GetSplineMatrix(&ahead, path, 0.05f));
    MakePlayer({ahead.pos.x, ahead.pos.y + 2.0f, ahead.pos.z},
               std::atan2(-ahead.at.x, -ahead.at.z) * 180.0f / 3.1415927f);
    SetWalkSpeed(Player, 0.85f);
    const float dt = 1.0f / 60.0f;
    bool hit = false;
    for (int frame = 0; frame < 60 * 60 && !hit; ++frame) {
        ASSERT_TRUE(GetSplineMatrix(&car.clump->GetFrame()->GetMatrix(), path, car.pathPosition));
        car.pathPosition += car.speed * dt * 45.0f;
        WalkFrame(dt);
        hit = GameState[kGameEnergy] < 100;
    }
    ASSERT_TRUE(hit) << "the car met the walker";
    const ps::Vector3 carAt = car.clump->GetFrame()->GetMatrix().pos;
    EXPECT_NEAR(carAt.y, FloorBelow(walk.get(), carAt + ps::Vector3{0.0f, 1.0f, 0.0f}), 0.35f)
        << "the car drives on the ground where it meets the walker";
    EXPECT_EQ(GameState[kGameEnergy], 95);
    ASSERT_FALSE(Sound.Calls("LoadSlotSound").empty());
    EXPECT_NE(Sound.Calls("LoadSlotSound").back().text.find("carcoli"), std::string::npos);
}

} // namespace
