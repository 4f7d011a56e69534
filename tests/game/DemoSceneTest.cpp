// The rules in the demo scene of the data set the build makes (UMV/ in the install folder): the
// walk straight ahead from start point 1 onto a kerb, the walls beside its road, every stairs pair
// of the scene climbed, a car on its loop meeting a walker, and the recorded winning walk.

#include "game/Band.h"
#include "game/Camera.h"
#include "game/Energy.h"
#include "game/FootstepSets.h"
#include "game/FramePacer.h"
#include "game/Player.h"
#include "game/PlayerMotion.h"
#include "game/SceneAssets.h"
#include "game/SceneSetup.h"
#include "game/records.h"
#include "platform/scene/Spline.h"
#include "tests/game/DemoSceneFixture.h"
#include "tests/game/WinRoute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
namespace ps = platform::scene;
using rulestest::Sound;

namespace {

using DemoSceneTest = rulestest::DemoSceneFixture;

// Straight ahead from start point 1 the road leads past spot 3 and over the stage into the park,
// and ends on the kerb before the houses beyond it: the walker stops there without a blow, and
// its steps fall silent.
TEST_F(DemoSceneTest, WalkingForwardFromStartPointOneCrossesTheStageAndStopsSilentOnAKerb) {
    MakePlayer({}, 0.0f);
    ASSERT_EQ(PlacePlayerAtStart(Player, 1), 1);
    const ps::Vector3 start = Position();
    SetWalkSpeed(Player, GetGameWalkSpeed());
    // Walk for 88 s, some 80 of them to the houses; the player is stopped when the last 5 s keep
    // it within half a unit (it slides slowly along the bank, which it meets not quite square).
    std::vector<float> xs;
    bool crossedTheStage = false;
    for (int frame = 0; frame < 60 * 88; ++frame) {
        WalkFrame();
        xs.push_back(Position().x);
        crossedTheStage = crossedTheStage || CurrentSector == 16;
    }
    EXPECT_TRUE(crossedTheStage);
    const auto last = std::minmax_element(xs.end() - 60 * 5, xs.end());
    EXPECT_LT(*last.second - *last.first, 0.5f) << "the player has come to a stop";
    EXPECT_LE(*std::max_element(xs.begin(), xs.end()), *last.second + 0.5f)
        << "and never went further";
    EXPECT_GT(Position().x, start.x + 1.0f);
    EXPECT_EQ(GameState[kGameEnergy], 100) << "a bank costs no energy";
    EXPECT_TRUE(Sound.Calls("LoadSlotSound").empty()) << "nor does it speak";
    EXPECT_EQ(FindStepBuffer(FloorMaterial), nullptr)
        << "the steps fall silent on floor " << FloorMaterial;
}

// Either side of the road at start point 1 the houses keep their walls: a walk a quarter turned
// from the start meets one at once, pays energy for the blow and hears the remark where it
// touched.
TEST_F(DemoSceneTest, BesideTheRoadAtStartPointOneAWallCostsEnergyAndSpeaks) {
    for (const float turn : {90.0f, -90.0f}) {
        SCOPED_TRACE(turn);
        DestroyPlayer(Player);
        ResetRules();
        clock.Advance(60000);
        MakePlayer({}, 0.0f);
        ASSERT_EQ(PlacePlayerAtStart(Player, 1), 1);
        // Turned as the motion turns the frame: heading about the up axis, where it stood.
        PlayerHeading += turn;
        const ps::Vector3 at = Position();
        Player->frame->Rotate({0.0f, 1.0f, 0.0f}, PlayerHeading, ps::CombineOp::Replace);
        Player->frame->Translate(at, ps::CombineOp::Postcombine);
        SetWalkSpeed(Player, GetGameWalkSpeed());
        // Until the first blow, within some 12 s.
        for (int frame = 0; frame < 60 * 12 && GameState[kGameEnergy] == 100; ++frame) {
            WalkFrame();
        }
        EXPECT_LT(GameState[kGameEnergy], 100);
        ASSERT_FALSE(Sound.Calls("LoadSlotSound").empty());
        EXPECT_NE(Sound.Calls("LoadSlotSound").front().text.find("wallcoli"), std::string::npos);
        const ps::Vector3 contact = CollisionClump->GetFrame()->GetMatrix().pos;
        EXPECT_LT(std::fabs(contact.x - Position().x) + std::fabs(contact.z - Position().z), 1.5f)
            << "the remark plays where the player touched the wall";
    }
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
            if (a.material != from) {
                continue;
            }
            for (const FloorCell& b : cells) {
                if (b.material != to) {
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

// The recorded winning walk, replayed against the rules as the game runs them each frame: the
// keys filed as the key handler files them while playing (the handler itself comes with the
// real sound binding, which this program replaces), frames of whole milliseconds.
const fs::path kWinRouteFile = UMV_WIN_ROUTE_FILE;

// The length of the next frame in milliseconds, drawn from the generator.
using FrameLengths = std::function<int(std::mt19937& random)>;

// Frames of frameMs, each lengthened by up to spreadMs.
FrameLengths EvenFrames(int frameMs, int spreadMs) {
    return [frameMs, spreadMs](std::mt19937& random) {
        return frameMs + (spreadMs > 0 ? static_cast<int>(random() % (spreadMs + 1)) : 0);
    };
}

// Frames as the game's message loop paces them where showing a frame does not wait for the
// display: idle events on the pacer's steps of a 60th of a second, each frame's own work taking
// up to workSpreadMs (a frame that works longer than a step comes late).
FrameLengths PacedFrames(int workSpreadMs) {
    auto pacer = std::make_shared<FramePacer>(false, 0.0);
    auto clockMs = std::make_shared<std::uint64_t>(0);
    pacer->FrameBegins(0);
    return [pacer, clockMs, workSpreadMs](std::mt19937& random) {
        const std::uint64_t begun = *clockMs;
        *clockMs += workSpreadMs > 0 ? random() % (workSpreadMs + 1) : 0;
        *clockMs += pacer->MsUntilDue(*clockMs);
        pacer->FrameBegins(*clockMs);
        return static_cast<int>(*clockMs - begun);
    };
}

// How a replay is timed: the frames' lengths (a fresh source for each replay) and how far each
// key event may come late or early.
struct Timing {
    std::string what;
    std::function<FrameLengths()> frames;
    int eventSpreadMs = 0;
};

// The timings the route test replays the walk with: uneven frames of 2 to 50 ms (as long as the
// paced loop's late frames come) and key events up to 20 ms late or early, as a loaded machine
// and xdotool give them. Longer frames walk a little faster (the walk's terminal speed grows with
// the frame time) and climb the road's risers differently, so the route passes each spot with
// margin and ends its legs where a spread in their length does no harm.
std::vector<Timing> RouteTimings() {
    const struct {
        int frameMs;
        int frameSpreadMs;
        int eventSpreadMs;
    } spreads[] = {{2, 4, 10}, {5, 10, 20}, {10, 10, 10}, {20, 10, 10}, {30, 10, 10}, {40, 10, 10}};
    std::vector<Timing> timings;
    for (const auto& spread : spreads) {
        timings.push_back({"frames of " + std::to_string(spread.frameMs) + "+" +
                               std::to_string(spread.frameSpreadMs) + " ms",
                           [spread] { return EvenFrames(spread.frameMs, spread.frameSpreadMs); },
                           spread.eventSpreadMs});
    }
    return timings;
}

struct WalkResult {
    int bandSize = 0;
    int collected = 0;
    int sector = -1;
    int energy = 0;
    ps::Vector3 end;
};

class WinRouteTest : public DemoSceneTest {
protected:
    void TearDown() override {
        FreeBand();
        DemoSceneTest::TearDown();
    }
    // A game at its start: fresh tables, the player at start point 1, the band drawn from the
    // seed, the player resting until a key wakes it.
    void StartGame(long long seed) {
        FreeBand();
        ResetRules();
        MakePlayer({}, 0.0f);
        ASSERT_EQ(PlacePlayerAtStart(Player, 1), 1);
        BandSeed = seed;
        SetupBand();
        GravityOn = ContactTestsOn = 0;
        now = 0;
    }
    // One frame of the game update's motion and band rules.
    void Frame(int ms) {
        const float dt = static_cast<float>(ms) * 0.001f;
        now += ms;
        clock.Advance(static_cast<std::uint32_t>(ms));
        int following = 1;
        if (PlayerOnFloor != 0 && WalkKeyHeld == 0) {
            following = PlayerVelocity.x > -1.0f && PlayerVelocity.x < 1.0f ? 0 : 1;
        }
        GravityOn = ContactTestsOn = following;
        UpdateBandPlayers(BandSize, dt);
        PlaceCameraAtPlayer(dt);
        MovePlayer(Player, dt);
    }
    void Key(const winroute::KeyEvent& event) {
        if (event.key == "Up") {
            if (event.down) {
                SetWalkSpeed(Player, GetGameWalkSpeed());
                WalkKeyHeld = 1;
            } else {
                WalkKeyHeld = 0;
                StopWalking(Player);
                StopStrafing(Player);
            }
        } else if (event.key == "Left" || event.key == "Right") {
            if (event.down) {
                SetTurnSpeed(Player, event.key == "Left" ? 50.0f : -50.0f);
            } else {
                StopTurning(Player);
                StopStrafing(Player);
            }
        }
    }
    WalkResult Result() const {
        return {BandSize, LastCollectedIndex + 1, CurrentSector, GameState[kGameEnergy],
                Position()};
    }
    // Replays the events with frames of the timing's lengths and each event moved by up to the
    // timing's spread, both drawn from a generator seeded with draws; then rests for two
    // seconds. When `track` is given, the walk ends after untilMs instead, and the track gets the
    // position at the first frame of every second.
    WalkResult Replay(const winroute::Route& route, const Timing& timing, unsigned draws,
                      int untilMs = 0, std::vector<ps::Vector3>* track = nullptr) {
        const FrameLengths nextFrameMs = timing.frames();
        const int eventSpread = timing.eventSpreadMs;
        StartGame(route.seed);
        std::mt19937 random(draws);
        std::vector<winroute::KeyEvent> events = route.events;
        int last = 0;
        for (winroute::KeyEvent& event : events) {
            if (eventSpread > 0) {
                event.ms += static_cast<int>(random() % (2 * eventSpread + 1)) - eventSpread;
            }
            event.ms = std::max(event.ms, last + 1);
            last = event.ms;
        }
        std::size_t next = 0;
        const int end = track != nullptr ? untilMs : events.back().ms + 2000;
        while (now < end) {
            while (next < events.size() && events[next].ms <= now) {
                Key(events[next++]);
            }
            if (track != nullptr && now >= 1000 * static_cast<int>(track->size())) {
                track->push_back(Position());
            }
            Frame(nextFrameMs(random));
        }
        return Result();
    }

    int now = 0;
};

TEST_F(WinRouteTest, TheRecordedWalkCollectsTheWholeBandAndEndsOnTheStage) {
    const winroute::Route route = winroute::ReadRoute(kWinRouteFile);
    ASSERT_TRUE(route.error.empty()) << route.error;
    ASSERT_EQ(route.collisionHash, winroute::FileHash("UMV/scenes/zoner14.BSP"))
        << "the collision world has changed: re-record the route (DISABLED_RecordsTheWinningWalk)";
    ASSERT_EQ(route.sectorHash, winroute::FileHash("UMV/scenes/sektorer13.BSP"))
        << "the sector world has changed: re-record the route (DISABLED_RecordsTheWinningWalk)";
    std::vector<Timing> timings = RouteTimings();
    // The message loop's pace where showing a frame does not wait for the display (Xvfb):
    // frames on steps of a 60th of a second, some of them late.
    timings.push_back({"paced frames", [] { return PacedFrames(5); }, 10});
    timings.push_back({"paced frames, some late", [] { return PacedFrames(30); }, 20});
    for (const Timing& timing : timings) {
        for (unsigned draws = 1; draws <= 8; ++draws) {
            SCOPED_TRACE(timing.what + ", events moved by up to " +
                         std::to_string(timing.eventSpreadMs) + " ms, draws " +
                         std::to_string(draws));
            const WalkResult walked = Replay(route, timing, draws);
            EXPECT_EQ(walked.collected, walked.bandSize);
            EXPECT_EQ(walked.sector, 16) << "ended at " << walked.end.x << ", " << walked.end.z;
            EXPECT_GT(walked.energy, 50);
            DestroyPlayer(Player);
            Player = nullptr;
        }
    }
}

// The largest distance on the ground between two tracks of the same walk, second by second.
float LargestDistance(const std::vector<ps::Vector3>& a, const std::vector<ps::Vector3>& b) {
    float largest = 0.0f;
    for (std::size_t second = 0; second < std::min(a.size(), b.size()); ++second) {
        largest =
            std::max(largest, std::hypot(a[second].x - b[second].x, a[second].z - b[second].z));
    }
    return largest;
}

TEST_F(WinRouteTest, AtSixtyFramesASecondTheWalkKeepsAsCloseToTheRecordedOneAsTheRouteTestAsks) {
    const winroute::Route route = winroute::ReadRoute(kWinRouteFile);
    ASSERT_TRUE(route.error.empty()) << route.error;
    constexpr int kWalkMs = 60000;
    auto replay = [&](const Timing& timing, unsigned draws) {
        std::vector<ps::Vector3> track;
        Replay(route, timing, draws, kWalkMs, &track);
        DestroyPlayer(Player);
        Player = nullptr;
        return track;
    };
    // The walk as it was recorded, with frames of 5 ms, about the pace of the unpaced loop.
    const std::vector<ps::Vector3> recorded =
        replay({"5 ms frames", [] { return EvenFrames(5, 0); }, 0}, 1);
    ASSERT_EQ(recorded.size(), static_cast<std::size_t>(kWalkMs / 1000));
    // How far the frames and keys that the route test accepts take the walk from it. Longer
    // frames walk a little faster, so the walks part on the long legs and meet again at walls.
    float accepted = 0.0f;
    for (const Timing& timing : RouteTimings()) {
        for (unsigned draws = 1; draws <= 3; ++draws) {
            accepted = std::max(accepted, LargestDistance(recorded, replay(timing, draws)));
        }
    }
    const Timing paced[] = {{"paced frames", [] { return PacedFrames(0); }, 0},
                            {"paced frames with work", [] { return PacedFrames(12); }, 10},
                            {"paced frames, some late", [] { return PacedFrames(30); }, 20}};
    for (const Timing& timing : paced) {
        for (unsigned draws = 1; draws <= 3; ++draws) {
            const float distance = LargestDistance(recorded, replay(timing, draws));
            EXPECT_LE(distance, accepted) << timing.what << ", draws " << draws;
            EXPECT_GT(distance, 0.0f) << "the frames' lengths do count";
        }
    }
}

// Records the route: from start point 1 the player turns towards each point of the plan by
// whole frames of the turn key, then walks until it would coast onto the point or, for a point
// behind a wall, on into the wall, where it stops whatever the frame rate; then it waits for the
// motion to settle. Run with --gtest_also_run_disabled_tests; the route is written to the file
// UMV_WIN_ROUTE_OUT names.
struct RoutePoint {
    float x;
    float z;
    bool intoWall;
};
constexpr long long kWinSeed = 26; // a band of three at spots 1, 3 and 2
const RoutePoint kWinPlan[] = {
    {357.5f, 290.8f, false},  // west along the road, past spot 1
    {396.0f, 285.0f, false},  // back east along the road to the mouth of the lane
    {399.5f, 266.0f, false},  // up the lane, past spot 2
    {402.5f, 296.0f, true},   // down the lane and across the road through spot 3 to its end
    {402.6f, 290.0f, false},  // back to the road
    {437.0f, 291.0f, false}}; // east along the road onto the stage

TEST_F(WinRouteTest, DISABLED_RecordsTheWinningWalk) {
    const char* out = std::getenv("UMV_WIN_ROUTE_OUT");
    ASSERT_NE(out, nullptr) << "UMV_WIN_ROUTE_OUT names the route file to write";
    winroute::Route route;
    route.seed = kWinSeed;
    route.collisionHash = winroute::FileHash("UMV/scenes/zoner14.BSP");
    route.sectorHash = winroute::FileHash("UMV/scenes/sektorer13.BSP");
    StartGame(route.seed);
    constexpr int kFrameMs = 5; // about what the game runs at under Xvfb
    auto send = [&](bool down, const char* key) {
        route.events.push_back({now, down, key});
        Key(route.events.back());
    };
    auto wait = [&](int ms) {
        const int until = now + ms;
        while (now < until) {
            Frame(kFrameMs);
        }
    };
    wait(1000);
    for (const RoutePoint& point : kWinPlan) {
        const ps::Vector3 at = Position();
        const float heading = std::atan2(point.x - at.x, point.z - at.z) * 180.0f / 3.1415927f;
        float turn = heading - PlayerHeading;
        turn -= 360.0f * std::round(turn / 360.0f);
        const int frames =
            static_cast<int>(std::lround(std::fabs(turn) / (75.0f * 0.001f * kFrameMs)));
        if (frames > 0) {
            send(true, turn > 0.0f ? "Left" : "Right");
            wait(frames * kFrameMs);
            send(false, turn > 0.0f ? "Left" : "Right");
            wait(400);
        }
        send(true, "Up");
        const ps::Matrix& pose = Player->frame->GetMatrix();
        int heldMs = 0;
        std::vector<ps::Vector3> track;
        for (; heldMs < 120000; heldMs += kFrameMs) {
            const ps::Vector3 p = Position();
            const float ahead = (point.x - p.x) * pose.at.x + (point.z - p.z) * pose.at.z;
            const float speed = PlayerVelocity.x * pose.at.x + PlayerVelocity.z * pose.at.z;
            if (!point.intoWall && ahead <= speed / std::log(50.0f)) {
                break;
            }
            // Into a wall: stopped once half a second gained less than 0.03 units.
            track.push_back(p);
            const std::size_t back = 500 / kFrameMs;
            if (point.intoWall && track.size() > back) {
                const ps::Vector3 gained = p - track[track.size() - 1 - back];
                if (gained.x * pose.at.x + gained.z * pose.at.z < 0.03f) {
                    break;
                }
            }
            Frame(kFrameMs);
        }
        if (point.intoWall) {
            // Slower frames walk up to a tenth slower: hold on until they reach the wall too.
            wait(heldMs / 6 + 300);
        }
        send(false, "Up");
        wait(1500);
        const WalkResult walked = Result();
        std::printf("to %.1f %.1f: at %.1f %.1f heading %.1f sector %d collected %d energy %d "
                    "t %d\n",
                    point.x, point.z, walked.end.x, walked.end.z, PlayerHeading, walked.sector,
                    walked.collected, walked.energy, now);
    }
    const WalkResult walked = Result();
    EXPECT_EQ(walked.collected, walked.bandSize);
    EXPECT_EQ(walked.sector, 16);
    ASSERT_TRUE(winroute::WriteRoute(
        out, route,
        "The winning walk through the demo scene, recorded by DISABLED_RecordsTheWinningWalk\n"
        "(tests/game/DemoSceneTest.cpp) for the collision and sector worlds of these hashes."));
}

} // namespace
