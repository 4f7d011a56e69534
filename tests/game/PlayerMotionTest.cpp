/*
 * Checks how the player moves: first the closest-point maths that contact tests rest on, then
 * whole moves with MovePlayer, then meetings with cars. Most of the game's state is global, so a
 * test builds small worlds from text, makes a player, sets switches, velocity and requests by
 * hand, and then runs one or many frames. Results are read back from the same globals: position,
 * velocity, sector, floor material, energy, the count of sphere tests and the sounds asked for.
 * Switches are set after MakePlayer and before the move, and tests that loop over several cases
 * destroy the player after each one.
 */
#include "game/PlayerMotion.h"

#include "game/Energy.h"
#include "game/SceneAssets.h"
#include "game/records.h"
#include "platform/scene/Spline.h"
#include "tests/game/RulesFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace ps = platform::scene;
using rulestest::Sound;

namespace {

// --- The point-to-triangle distance -------------------------------------------------------------

TEST(PointTriangleDistanceTest, NearestPointInTheTwoAxesTheNormalLeaves) {
    // The expected distance is squared. For the long edge, (3, 0, 3) is nearest to (2, 0, 2), so 1
    // + 1 = 2. The slope lies in the plane y = x, which takes (0, 2, 2) to (1, 1, 2), again 2.
    struct {
        const char* what;
        ps::Vector3 corners[3];
        ps::Vector3 point;
        ps::Vector3 nearest;
        float distanceSquared;
    } cases[] = {
        {"over a floor triangle", {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}, {1, 2, 1}, {1, 0, 1}, 4.0f},
        {"beside the first edge", {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}, {-1, 1, 2}, {0, 0, 2}, 2.0f},
        {"beyond the long edge", {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}, {3, 0, 3}, {2, 0, 2}, 2.0f},
        {"past two edges: their corner",
         {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}},
         {6, 0, -1},
         {4, 0, 0},
         5.0f},
        {"past the first and last edge",
         {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}},
         {-1, 3, -1},
         {0, 0, 0},
         11.0f},
        {"a wall across x", {{0, 0, 0}, {0, 4, 0}, {0, 0, 4}}, {2, 1, 1}, {0, 1, 1}, 4.0f},
        {"a wall across z, beside it",
         {{0, 0, 5}, {4, 0, 5}, {0, 4, 5}},
         {-2, 1, 4},
         {0, 1, 5},
         5.0f},
        {"a slope", {{0, 0, 0}, {0, 0, 4}, {4, 4, 0}}, {0, 2, 2}, {1, 1, 2}, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ps::Vector3 n = ps::TriangleNormal(c.corners[0], c.corners[1], c.corners[2]);
        // The function overwrites the point it is given with the nearest point on the triangle, so
        // it works on a copy and the table stays const.
        ps::Vector3 p = c.point;
        EXPECT_NEAR(PointTriangleDistance(c.corners, n, &p), c.distanceSquared, 1e-4f);
        EXPECT_NEAR(p.x, c.nearest.x, 1e-4f);
        EXPECT_NEAR(p.y, c.nearest.y, 1e-4f);
        EXPECT_NEAR(p.z, c.nearest.z, 1e-4f);
    }
}

// Three equal corners make edges of length zero, where dividing by an edge's length would give
// NaN. The normal is passed by hand because the cross product of such edges has no direction.
// Which point comes back is left open; it just has to be finite.
TEST(PointTriangleDistanceTest, DegenerateTriangleGivesNoNaN) {
    const ps::Vector3 corners[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    ps::Vector3 p{3.0f, 1.0f, 1.0f};
    const float d2 = PointTriangleDistance(corners, {0.0f, 1.0f, 0.0f}, &p);
    EXPECT_TRUE(std::isfinite(d2));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// --- MovePlayer ---------------------------------------------------------------------------------

class MotionTest : public rulestest::RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        clock.Advance(60000); // well past the first hit's interval
        // A reported hit moves this clump to the point of contact, and its sound slot 0 tells
        // whether a remark is still playing. Tests read both.
        CollisionClump = MakeSpeaker({});
    }
    // The clock moves before the player, in whole milliseconds with the fraction cut off: a frame
    // of 1/60 s adds 16 ms and one of 1/600 s adds 1 ms. Clock time therefore runs behind the
    // summed dt, which matters for anything timed by the clock.
    void Frames(int count, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(static_cast<std::uint32_t>(dt * 1000.0f));
            MovePlayer(Player, dt);
        }
    }
    ps::Vector3 Position() const { return Player->frame->GetMatrix().pos; }
    // Signed speed along the view direction; sideways drift does not count.
    float ForwardSpeed() const { return ps::Dot(PlayerVelocity, Player->frame->GetMatrix().at); }
};

// The number of sphere tests reveals the number of sub-steps. A sub-step costs one test for the
// sector and two more when contact tests are on. Travel of 10 * 0.1 = 1.0 divided by 0.1326 is
// 7.5, rounded up to 8 sub-steps, so 24 tests.
TEST_F(MotionTest, SubStepsKeepEachMoveSmallAndALongFrameIsCapped) {
    // The floor lies 100 below the player, out of reach: the contact tests run and are counted,
    // but no contact disturbs the move.
    CollisionWorld = BuildWorld("world\nfloor -5000 -5000 5000 5000 -100 1\n");
    // The sphere finds a sector by the faces of its volume within reach.
    SectorWorld = BuildWorld("world\nsector -5000 -1 -5000 5000 200 5000 3\n");
    // An infinite speed asks for infinitely many sub-steps. The limit has to apply before the
    // count becomes an integer, as that conversion is undefined for infinity.
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        const char* what;
        float dt;
        ps::Vector3 velocity;
        int contactTests;
        std::uint64_t sphereTests;
    } cases[] = {
        {"a frame time of 0 still runs one sub-step", 0.0f, {5, 0, 0}, 1, 3},
        {"1.0 of travel in steps of 0.1326", 0.1f, {10, 0, 0}, 1, 8 * 3},
        {"only the sector test without contact tests", 1.0f, {0, 0, 0}, 0, 1},
        {"a long frame", 10.0f, {1000, 0, 0}, 1, kMaxSubSteps * 3},
        {"an endless speed", 1.0f, {inf, 0, 0}, 0, kMaxSubSteps},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer({0.0f, 0.0f, 0.0f}, 0.0f);
        PlayerVelocity = c.velocity;
        GravityOn = 0;
        ContactTestsOn = c.contactTests;
        PlayerOnFloor = 1; // resting: no car out of reach wakes the contact tests
        // The counter is global and is compared exactly, so it starts from zero in each row.
        PlayerCollisionTests = 0;
        MovePlayer(Player, c.dt);
        EXPECT_EQ(PlayerCollisionTests, c.sphereTests);
        EXPECT_EQ(CurrentSector, 3);
        DestroyPlayer(Player);
        Player = nullptr;
    }
}

// One-frame requests are dropped even when dt is 0 and their rates are 0, while the walk request
// is held until something changes it.
TEST_F(MotionTest, RestingPlayerOnlyRefreshesTheSectorAndLosesItsOneFrameRequests) {
    SectorWorld = BuildWorld("world\nsector 0 0 0 10 10 10 7\n");
    MakePlayer({5.0f, 1.0f, 5.0f}, 0.0f);
    GravityOn = ContactTestsOn = 0;
    PlayerOnFloor = 1;
    SetWalkSpeed(Player, 0.85f);
    RequestJump(Player);
    TurnOnce(Player, 0.0f);
    PushForward(Player, 0.0f);
    PushSideways(Player, 0.0f);
    TiltOnce(Player, 0.0f);
    // The walk bit stays set but its speed is zero, so the position can be compared exactly.
    MotionRequests.walk = 0.0f;
    MovePlayer(Player, 0.0f);
    EXPECT_EQ(CurrentSector, 7);
    EXPECT_EQ(MotionRequests.bits, kRequestWalk);
    EXPECT_EQ(Position(), (ps::Vector3{5.0f, 1.0f, 5.0f}));

    DestroyPlayer(Player);
    MakePlayer({50.0f, 5.0f, 5.0f}, 0.0f); // outside every sector: the last one found stays
    MovePlayer(Player, 0.0f);
    EXPECT_EQ(CurrentSector, 7);
}

// A sector of -1 means that no search has run yet. A first search that finds nothing turns it into
// 0, whereas a later one keeps the last sector found, as the test above shows with 7.
TEST_F(MotionTest, FirstMoveOutsideEverySectorMakesTheSectorZero) {
    SectorWorld = BuildWorld("world\nsector 0 0 0 10 10 10 7\n");
    MakePlayer({50.0f, 1.0f, 5.0f}, 0.0f);
    ASSERT_EQ(CurrentSector, -1);
    MovePlayer(Player, 0.01f);
    EXPECT_EQ(CurrentSector, 0);
}

// Damping leaves about 1/50 of the speed after one second, so 4 falls to about 0.08, below the
// limit of 0.12. The distance covered is about 4 * 0.98 / ln 50 = 1.0, well past the wall at 0.5.
// Full energy shows that passing through it was not reported.
TEST_F(MotionTest, DriftsThroughWallsWithoutContactTestsWhileDampingSlowsIt) {
    CollisionWorld = BuildWorld("world\nwall 0.5 10 0.5 -10 -10 10 1\n");
    MakePlayer({0.0f, 0.0f, 0.0f}, 90.0f);
    GravityOn = ContactTestsOn = 0;
    PlayerOnFloor = 1;
    PlayerVelocity = {4.0f, 0.0f, 0.0f};
    Frames(60);
    EXPECT_GT(Position().x, 0.5f);
    EXPECT_LT(PlayerVelocity.x, 4.0f * 0.03f);
    EXPECT_EQ(GameState[kGameEnergy], 100);
}

// The player's position is the eye, which rests 2 above the ground. Four seconds are enough to
// fall from 3 and come to rest. The last number of a floor line is its material, which contact
// copies to FloorMaterial.
TEST_F(MotionTest, SettlesTwoAboveTheFloor) {
    CollisionWorld = BuildWorld("world\nfloor -20 -20 20 20 0 61\n");
    MakePlayer({0.0f, 3.0f, 0.0f}, 0.0f);
    Frames(240);
    EXPECT_NEAR(Position().y, 2.0f, 0.01f);
    EXPECT_EQ(PlayerOnFloor, 1);
    EXPECT_EQ(FloorMaterial, 61);
}

TEST_F(MotionTest, WalkingSpeedApproachesItsLimitOnAFloor) {
    CollisionWorld = BuildWorld("world\nfloor -500 -500 500 500 0 61\n");
    MakePlayer({0.0f, 2.0f, 0.0f}, 0.0f);
    SetWalkSpeed(Player, 0.85f);
    // Short frames, so that the damping per frame comes close to the continuous one.
    Frames(600 * 10, 1.0f / 600.0f);
    // Walking accelerates by 8 * 0.85 = 6.8 per second and damping takes away ln 50 times the
    // speed, so the two balance at 6.8 / 3.912, about 1.74.
    EXPECT_NEAR(ForwardSpeed(), 8.0f * 0.85f / std::log(50.0f), 0.02f);
}

TEST_F(MotionTest, WalkingIntoAWallStopsAtItAndReportsTheHit) {
    CollisionWorld = BuildWorld("world\nfloor -20 -20 20 20 0 61\nwall 5 10 5 -10 0 6 1\n");
    MakePlayer({0.0f, 2.0f, 0.0f}, 90.0f);
    SetWalkSpeed(Player, 0.85f);
    Frames(60 * 10);
    // The body keeps the eye between 0.5 and 1.5 away from the wall at x = 5, while the clump
    // below is placed on the wall itself.
    EXPECT_LT(Position().x, 5.0f - 0.5f);
    EXPECT_GT(Position().x, 5.0f - 1.5f);
    EXPECT_LT(std::fabs(PlayerVelocity.x), 0.5f);
    EXPECT_NEAR(CollisionClump->GetFrame()->GetMatrix().pos.x, 5.0f, 1e-4f);
    EXPECT_LT(GameState[kGameEnergy], 100);
    // Walking on against the wall for ten seconds may report several hits, so the test checks for
    // a multiple of 2 and not for a fixed loss.
    EXPECT_EQ((100 - GameState[kGameEnergy]) % 2, 0) << "walls cost 2";
    ASSERT_FALSE(Sound.Calls("LoadSlotSound").empty());
    EXPECT_NE(Sound.Calls("LoadSlotSound")[0].text.find("wallcoli"), std::string::npos);
}

// A remark still playing in slot 0 silences the report: no energy is lost and the clump stays at
// the origin. The contact itself still acts. Unhindered, the move would end at 0.5 + 1 * 0.05 =
// 0.55, but the player ends below 0.5.
TEST_F(MotionTest, HitWhileTheRemarkPlaysIsNotReported) {
    CollisionWorld = BuildWorld("world\nwall 1 10 1 -10 -10 10 1\n");
    MakePlayer({0.5f, 0.0f, 0.0f}, 90.0f);
    Sound.Fill(CollisionClump, 0);
    Sound.Slot(CollisionClump, 0).playing = true;
    GravityOn = 0;
    PlayerVelocity = {1.0f, 0.0f, 0.0f};
    MovePlayer(Player, 0.05f);
    EXPECT_EQ(GameState[kGameEnergy], 100);
    EXPECT_EQ(CollisionClump->GetFrame()->GetMatrix().pos, (ps::Vector3{}));
    EXPECT_LT(Position().x, 0.5f) << "the wall still pushes the player off";
}

// The pair of previous and current floor selects gravity and walking speed. On 75 -> 84, contact
// lowers gravity to 0.1 and keeps 75 as the previous floor, so the pair still matches in the next
// move; without contact gravity returns to 9.81 and 84 takes over. The reverse, 84 -> 75, is no
// such pair. Rows ending in 50 or 51 with a different previous floor change just the walking
// speed, in contact or not.
TEST_F(MotionTest, StairsRulesByPreviousAndCurrentFloor) {
    struct {
        int previous;
        int current;
        bool contact;
        float gravity; // 3.0: left as it was
        float walkSpeed;
        int previousAfter;
    } cases[] = {
        {75, 84, true, 0.1f, 0.9f, 75},    {75, 84, false, 9.81f, 0.9f, 84},
        {106, 107, true, 0.1f, 0.9f, 106}, {93, 94, true, 0.04f, 1.0f, 93},
        {93, 94, false, 9.81f, 0.9f, 93},  {16, 15, true, 0.12f, 0.9f, 16},
        {16, 15, false, 9.81f, 0.9f, 16},  {39, 50, true, 3.0f, 0.35f, 39},
        {18, 51, false, 3.0f, 0.35f, 18},  {94, 94, true, 0.07f, 1.2f, 94},
        {50, 50, false, 9.81f, 0.9f, 50},  {84, 75, true, 9.81f, 0.9f, 75},
        {1, 2, false, 9.81f, 0.9f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.previous) + " -> " + std::to_string(c.current) +
                     (c.contact ? " in contact" : " not in contact"));
        CollisionWorld =
            BuildWorld("world\nfloor -20 -20 20 20 0 " + std::to_string(c.current) + "\n");
        MakePlayer({0.0f, c.contact ? 2.0f : 10.0f, 0.0f}, 0.0f);
        // The slight fall makes a player at height 2 meet the floor, while in 1 ms the one at 10
        // gets nowhere near it.
        PlayerVelocity = {0.0f, -0.1f, 0.0f};
        PreviousFloorMaterial = c.previous;
        // Set by hand because rows without contact never touch the floor that would supply it.
        FloorMaterial = c.current;
        // Gravity of 3.0 and the walking speed of 0.5 below match no rule's result, so a value
        // that was left alone can be told from one that was set.
        Gravity = 3.0f;
        SetGameWalkSpeed(0.5f);
        MovePlayer(Player, 0.001f);
        EXPECT_FLOAT_EQ(Gravity, c.gravity);
        EXPECT_FLOAT_EQ(GetGameWalkSpeed(), c.walkSpeed);
        EXPECT_EQ(PreviousFloorMaterial, c.previousAfter);
        DestroyPlayer(Player);
        Player = nullptr;
    }
}

TEST_F(MotionTest, ClimbsStairsPairs) {
    // A street, stairs and a landing, with the floor materials of the stairs pairs. The
    // collision world holds stairs as a slope: the sphere rides up it.
    struct {
        int street;
        int stairs;
    } pairs[] = {{75, 84}, {69, 85}, {61, 100}, {93, 94}, {52, 50}, {16, 15}, {52, 52}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p.street) + " -> " + std::to_string(p.stairs));
        const std::string street = std::to_string(p.street);
        const std::string stairs = std::to_string(p.stairs);
        // The ramp rises from 0 to 2 between x = 10 and x = 16 and the landing continues at 2, so
        // the eye should end at 2 + 2 = 4. Ramp and landing share the stairs material.
        CollisionWorld =
            BuildWorld("world\nfloor -10 -5 10 5 0 " + street + "\nramp +x 10 -5 16 5 0 2 " +
                       stairs + "\nfloor 16 -5 60 5 2 " + stairs + "\n");
        MakePlayer({0.0f, 2.0f, 0.0f}, 90.0f);
        PreviousFloorMaterial = FloorMaterial = p.street;
        // The stairs rules change this global, so the previous pair's value must not carry over.
        Gravity = kDefaultGravity;
        SetWalkSpeed(Player, 0.85f);
        // At the flat-ground pace of about 1.74 per second, 15 seconds cover some 26 units: past
        // the 17 asked for and well short of the landing's end at 60.
        Frames(60 * 15);
        EXPECT_GT(Position().x, 17.0f);
        EXPECT_NEAR(Position().y, 4.0f, 0.3f);
        EXPECT_EQ(FloorMaterial, p.stairs);
        DestroyPlayer(Player);
        Player = nullptr;
        // The walk request and the velocity are globals that outlive the player, and would set the
        // next one moving.
        MotionRequests = {};
        PlayerVelocity = {};
    }
}

// A rate of 50 for one second turns by 75 degrees. A heading beyond 180 is brought back by 360:
// 179 + 3 = 182 becomes -178. Tilt stops at 89 either way, and the one-frame tilt counts
// downwards: 20 - 15 = 5.
TEST_F(MotionTest, TurnsByRateTimesOneAndAHalfPerSecondAndWrapsOnce) {
    struct {
        float heading;
        float tilt;
        std::uint32_t bit;
        float rate;
        float dt;
        float headingAfter;
        float tiltAfter;
    } cases[] = {
        {0.0f, 0.0f, kRequestTurn, 50.0f, 1.0f, 75.0f, 0.0f},
        {179.0f, 0.0f, kRequestTurn, 2.0f, 1.0f, -178.0f, 0.0f},
        {-179.0f, 0.0f, kRequestTurnOnce, -2.0f, 1.0f, 178.0f, 0.0f},
        {10.0f, 0.0f, kRequestTilt, 100.0f, 1.0f, 10.0f, 89.0f},
        {10.0f, 0.0f, kRequestTiltOnce, 100.0f, 1.0f, 10.0f, -89.0f},
        {10.0f, 20.0f, kRequestTiltOnce, 10.0f, 1.0f, 10.0f, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        MakePlayer({1.0f, 2.0f, 3.0f}, c.heading);
        PlayerTilt = c.tilt;
        ContactTestsOn = GravityOn = 0;
        PlayerOnFloor = 1;
        MotionRequests.bits = c.bit;
        // All four rates are filled in; the request bit alone decides which of them acts.
        MotionRequests.turn = MotionRequests.turnOnce = c.rate;
        MotionRequests.tilt = MotionRequests.tiltOnce = c.rate;
        MovePlayer(Player, c.dt);
        EXPECT_NEAR(PlayerHeading, c.headingAfter, 1e-3f);
        EXPECT_NEAR(PlayerTilt, c.tiltAfter, 1e-3f);
        const ps::Matrix& m = Player->frame->GetMatrix();
        const float h = c.headingAfter * 3.1415927f / 180.0f;
        const float t = c.tiltAfter * 3.1415927f / 180.0f;
        // Heading 0 looks along +z and 90 along +x; tilt raises the view and shortens its
        // horizontal part by cos t.
        EXPECT_NEAR(m.at.x, std::sin(h) * std::cos(t), 1e-4f);
        EXPECT_NEAR(m.at.y, std::sin(t), 1e-4f);
        EXPECT_NEAR(m.at.z, std::cos(h) * std::cos(t), 1e-4f);
        EXPECT_EQ(m.pos, (ps::Vector3{1.0f, 2.0f, 3.0f}));
        DestroyPlayer(Player);
        Player = nullptr;
    }
}

// A long frame is cut into more sub-steps; the jump still kicks once. Out of contact and with
// gravity off nothing else changes the upward speed.
TEST_F(MotionTest, JumpActsInExactlyOneMoveWhateverTheFrameLength) {
    // Even a frame of 0 ms runs a sub-step, so it must kick as well.
    for (int frameMs : {0, 1, 16, 50, 100, 250, 1000}) {
        SCOPED_TRACE(testing::Message() << "frame of " << frameMs << " ms");
        const float dt = static_cast<float>(frameMs) * 0.001f;
        MakePlayer({0.0f, 0.0f, 0.0f}, 90.0f);
        // Forward speed forces the long frames into several sub-steps: 2 * 1.0 of travel at 1000
        // ms is far more than one step of 0.1326.
        PlayerVelocity = {2.0f, 0.0f, 0.0f};
        GravityOn = 0;
        ContactTestsOn = 1;
        FloorMaterial = 78; // no car test, which would switch gravity on
        RequestJump(Player);
        // Both requests set the same bit, so they must add up to a single kick.
        RequestJump(Player);
        MovePlayer(Player, dt);
        EXPECT_FLOAT_EQ(PlayerVelocity.y, kJumpKick);
        MovePlayer(Player, dt);
        EXPECT_FLOAT_EQ(PlayerVelocity.y, kJumpKick) << "the request went with the first move";
        DestroyPlayer(Player);
        Player = nullptr;
    }
}

// --- Cars ---------------------------------------------------------------------------------------

class CarHitTest : public MotionTest {
protected:
    // The box reaches 1 to either side, so a car at x = 3 has its near side at x = 2. The atomic
    // belongs to the clump just built and has to be fetched again whenever the clump is replaced.
    void PutCar(ps::Vector3 at) {
        Car& car = Cars[1];
        car.clump = BuildClump("clump\nbox -1 0 -1 1 2 1 3\n");
        car.clump->GetFrame()->GetMatrix().pos = at;
        car.atomic = GetFirstClumpAtomic(car.clump);
    }
};

TEST_F(CarHitTest, CarHitBouncesThePlayerAwayAndCostsFive) {
    PutCar({3.0f, 0.0f, 0.0f});
    // The foot sphere (1.25 below the eye) just short of the car's side at x = 2.
    MakePlayer({1.3f, 1.5f, 0.0f}, 90.0f);
    // Both switches start at 0, so finding them at 1 afterwards shows that this move turned them
    // on.
    GravityOn = ContactTestsOn = 0;
    PlayerVelocity = {2.0f, 0.0f, 0.0f};
    MovePlayer(Player, 0.01f);
    EXPECT_NEAR(PlayerVelocity.x, -kCarBounce, 1e-3f);
    EXPECT_EQ(GravityOn, 1);
    EXPECT_EQ(ContactTestsOn, 1);
    EXPECT_EQ(GameState[kGameEnergy], 95);
    EXPECT_NEAR(CollisionClump->GetFrame()->GetMatrix().pos.x, 2.0f, 1e-4f);
    ASSERT_FALSE(Sound.Calls("LoadSlotSound").empty());
    EXPECT_NE(Sound.Calls("LoadSlotSound")[0].text.find("carcoli"), std::string::npos);
}

// The count is 1 for the sector alone and 2 when a car is tested too. Floors 78, 82 and 98 skip
// cars altogether. On floor 61 a car about 7 away is skipped, while one about 3 away is tested
// although its box does not touch the player.
TEST_F(CarHitTest, NoCarTestOnCarFreeFloorsOrOutOfReach) {
    struct {
        int floor;
        ps::Vector3 car;
        bool tested;
    } cases[] = {
        {78, {3, 0, 0}, false}, {82, {3, 0, 0}, false}, {98, {3, 0, 0}, false},
        {61, {3, 0, 0}, true},  {61, {3, 0, 7}, false}, {61, {3, 3, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.floor);
        PutCar(c.car);
        MakePlayer({1.3f, 1.5f, 0.0f}, 90.0f);
        FloorMaterial = c.floor;
        GravityOn = ContactTestsOn = 0;
        PlayerOnFloor = 1;
        PlayerCollisionTests = 0;
        MovePlayer(Player, 0.0f);
        EXPECT_EQ(PlayerCollisionTests, c.tested ? 2u : 1u);
        DestroyPlayer(Player);
        Player = nullptr;
    }
}

TEST_F(CarHitTest, HitWhileTheRemarkPlaysNeitherBouncesNorReports) {
    PutCar({3.0f, 0.0f, 0.0f});
    MakePlayer({1.3f, 1.5f, 0.0f}, 90.0f);
    Sound.Fill(CollisionClump, 0);
    Sound.Slot(CollisionClump, 0).playing = true;
    GravityOn = ContactTestsOn = 0;
    PlayerVelocity = {2.0f, 0.0f, 0.0f};
    // With a dt of 0 no damping applies, so an unchanged velocity of exactly 2 proves that there
    // was no bounce.
    MovePlayer(Player, 0.0f);
    EXPECT_FLOAT_EQ(PlayerVelocity.x, 2.0f);
    EXPECT_EQ(GameState[kGameEnergy], 100);
    EXPECT_EQ(GravityOn, 1) << "the hit still wakes the contact tests";
}

TEST_F(CarHitTest, CarOnItsLoopDrivesOnTheGroundAndAWalkerItMeetsPaysFive) {
    CollisionWorld = BuildWorld("world\nfloor -100 -100 100 100 1 61\n");
    std::unique_ptr<ps::Spline> loop(
        ps::Spline::Create(ps::kSplineClosedLoop,
                           {{0, 10, 0}, {60, 10, 0}, {60, 10, 60}, {0, 10, 60}, {-20, 10, 30}}));
    // The control points hang at height 10 and are lowered onto the floor at 1 before any matrix
    // is read from the loop.
    ASSERT_TRUE(DropSplineToGround(loop.get(), CollisionWorld));
    Car& car = Cars[1];
    car.clump = BuildClump("clump\nbox -1 0 -2 1 1.5 2 3\n");
    car.atomic = GetFirstClumpAtomic(car.clump);
    car.speed = 0.0005f;
    car.pathPosition = 0.0f;
    // The walker stands on the loop ahead of the car and walks towards it.
    ps::Matrix ahead;
    ASSERT_TRUE(GetSplineMatrix(&ahead, loop.get(), 0.08f));
    MakePlayer({ahead.pos.x, ahead.pos.y + 2.0f, ahead.pos.z}, 0.0f);
    Player->frame->GetMatrix().at = -1.0f * ahead.at;
    // Turning the view round means turning the right vector too; with the old one the matrix would
    // be a mirror image.
    Player->frame->GetMatrix().right = ps::Cross({0.0f, 1.0f, 0.0f}, -1.0f * ahead.at);
    SetWalkSpeed(Player, 0.85f);
    const float dt = 1.0f / 60.0f;
    bool hit = false;
    // The loop ends with the first hit, before a second could be charged, so the energy can be
    // checked for exactly 95. The car gains 0.0005 * 45 / 60 = 0.000375 per frame and would reach
    // the walker's starting point at 0.08 after about 213 frames, far below the limit of 3600.
    for (int frame = 0; frame < 60 * 60 && !hit; ++frame) {
        // The game update's car step: the path matrix at the car's position, then onwards.
        ASSERT_TRUE(
            GetSplineMatrix(&car.clump->GetFrame()->GetMatrix(), loop.get(), car.pathPosition));
        EXPECT_NEAR(car.clump->GetFrame()->GetMatrix().pos.y, 1.0f, 0.05f) << "on the ground";
        car.pathPosition += car.speed * dt * 45.0f;
        clock.Advance(17);
        MovePlayer(Player, dt);
        hit = GameState[kGameEnergy] < 100;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(GameState[kGameEnergy], 95);
    EXPECT_NE(Sound.Calls("LoadSlotSound").back().text.find("carcoli"), std::string::npos);
}

} // namespace
