/*
 * Checks how a player is created, placed, asked to move and destroyed, without running a motion
 * step. Placement writes a start point into the player's frame and derives the global view angles
 * from its view. Requests only store bits and values in the global MotionRequests, which is why
 * they work without a player.
 */
#include "game/Player.h"

#include "game/records.h"
#include "tests/game/RulesFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ps = platform::scene;

namespace {

class PlayerTest : public rulestest::RulesFixture {};

TEST_F(PlayerTest, StartPointsPlaceTheFrameAndDeriveTheViewAngles) {
    ps::World* world = BuildWorld("world\norigin 100 20 -50\nfloor 0 0 10 10 0 1\n");
    struct {
        int index;
        ps::Vector3 position; // with the world's origin (0, 0, 0)
        // In degrees, negative when looking down. The view of start point 2 has a cosine of -0.4
        // to the vertical: 90 - 113.58 = -23.58.
        float tilt;
        float heading;
    } cases[] = {
        {1, {-9.2f, -4.5f, 3.0f}, 0.0f, 90.891f},
        {0, {-10.8f, 1.0f, 17.3f}, 0.0f, 90.891f},
        {3, {-10.0f, -10.0f, 0.0f}, 0.0f, 0.0f},
        {2, {-0.6f, 2.5f, -7.3f}, 90.0f - std::acos(-0.4f) * 180.0f / 3.1415927f, -157.62f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        for (ps::World* w : {static_cast<ps::World*>(nullptr), world}) {
            // Placement adds the origin of this world to the stored position, or nothing when the
            // pointer is null. The origin of the test world differs from zero so that the two runs
            // give different positions.
            WalkWorld = w;
            MakePlayer({}, 0.0f);
            ASSERT_EQ(PlacePlayerAtStart(Player, c.index), 1);
            const ps::Vector3 origin = w != nullptr ? w->GetOrigin() : ps::Vector3{};
            const ps::Matrix& m = Player->frame->GetMatrix();
            EXPECT_NEAR(m.pos.x, c.position.x + origin.x, 1e-4f);
            EXPECT_NEAR(m.pos.y, c.position.y + origin.y, 1e-4f);
            EXPECT_NEAR(m.pos.z, c.position.z + origin.z, 1e-4f);
            EXPECT_EQ(m.at, StartPointTable[c.index].view) << "the view is used as stored";
            // A start point stores only the view, so the other two axes must be built
            // perpendicular to it.
            EXPECT_NEAR(ps::Dot(m.right, m.at), 0.0f, 1e-5f);
            EXPECT_NEAR(ps::Dot(m.up, m.at), 0.0f, 1e-5f);
            EXPECT_NEAR(PlayerTilt, c.tilt, 0.01f);
            EXPECT_NEAR(PlayerHeading, c.heading, 0.01f);
            DestroyPlayer(Player);
            Player = nullptr;
        }
    }
}

TEST_F(PlayerTest, RefusedPlacementChangesNothing) {
    MakePlayer({1.0f, 2.0f, 3.0f}, 30.0f);
    // A value of its own, so that a refused call that still wrote the angles would show.
    PlayerTilt = 5.0f;
    const ps::Matrix before = Player->frame->GetMatrix();
    for (int index : {5, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(PlacePlayerAtStart(Player, index), 0);
        EXPECT_EQ(Player->frame->GetMatrix().pos, before.pos);
        EXPECT_EQ(Player->frame->GetMatrix().at, before.at);
        EXPECT_EQ(PlayerHeading, 30.0f);
        EXPECT_EQ(PlayerTilt, 5.0f);
    }
    EXPECT_EQ(PlacePlayerAtStart(nullptr, 1), 0);
    // Without a frame there is no matrix to write to, so such a record is refused like a null one.
    PlayerRecord frameless;
    EXPECT_EQ(PlacePlayerAtStart(&frameless, 1), 0);
}

TEST_F(PlayerTest, VerticalViewGivesFiniteAngles) {
    // A view straight up or down has no horizontal part to take a heading from.
    for (ps::Vector3 at : {ps::Vector3{0.0f, 1.0f, 0.0f}, ps::Vector3{0.0f, -2.0f, 0.0f},
                           ps::Vector3{0.0f, 0.0f, 0.0f}}) {
        ps::Matrix m;
        // The view (0, -2, 0) is longer than 1, and acos gives NaN for values beyond -1 and 1. The
        // zero view has no length to divide by. Both must still end in finite angles.
        m.at = at;
        ComputeViewAngles(m);
        EXPECT_TRUE(std::isfinite(PlayerTilt));
        EXPECT_TRUE(std::isfinite(PlayerHeading));
    }
    ps::Matrix up;
    up.at = {0.0f, 1.0f, 0.0f};
    ComputeViewAngles(up);
    EXPECT_FLOAT_EQ(PlayerTilt, 90.0f);
}

TEST_F(PlayerTest, RequestsSetAndClearTheirBitsWithTheirValues) {
    struct {
        void (*set)(PlayerRecord*, float);
        void (*stop)(PlayerRecord*);
        std::uint32_t bit;
        float MotionRequestSet::*value;
    } held[] = {
        {SetWalkSpeed, StopWalking, kRequestWalk, &MotionRequestSet::walk},
        {SetTurnSpeed, StopTurning, kRequestTurn, &MotionRequestSet::turn},
        {SetTiltSpeed, StopTilting, kRequestTilt, &MotionRequestSet::tilt},
        {SetStrafeSpeed, StopStrafing, kRequestStrafe, &MotionRequestSet::strafe},
    };
    for (const auto& h : held) {
        SCOPED_TRACE(h.bit);
        h.set(nullptr, -2.5f);
        // Comparing the whole mask also shows that the request before was cleared completely.
        EXPECT_EQ(MotionRequests.bits, h.bit);
        EXPECT_EQ(MotionRequests.*h.value, -2.5f);
        h.stop(nullptr);
        EXPECT_EQ(MotionRequests.bits, 0u);
    }
    // One-frame requests have no stop function. Their bits are left to pile up here for the check
    // after the jump.
    struct {
        void (*set)(PlayerRecord*, float);
        std::uint32_t bit;
        float MotionRequestSet::*value;
    } once[] = {
        {PushForward, kRequestForwardPush, &MotionRequestSet::forwardPush},
        {PushSideways, kRequestSidewaysPush, &MotionRequestSet::sidewaysPush},
        {TurnOnce, kRequestTurnOnce, &MotionRequestSet::turnOnce},
        {TiltOnce, kRequestTiltOnce, &MotionRequestSet::tiltOnce},
    };
    for (const auto& o : once) {
        o.set(nullptr, 4.0f);
        EXPECT_NE(MotionRequests.bits & o.bit, 0u);
        EXPECT_EQ(MotionRequests.*o.value, 4.0f);
    }
    RequestJump(nullptr);
    // The four bits above and the jump together make up the mask of requests that last one move;
    // no held request is left in it.
    EXPECT_EQ(MotionRequests.bits, kOneFrameRequests);
}

TEST_F(PlayerTest, HeldWalkKeepsTheSpeedOfTheMoment) {
    SetGameWalkSpeed(0.85f);
    // The request copies the speed at this moment. Lowering the game's speed from 0.85 to 0.35
    // afterwards does not slow a walk already requested.
    SetWalkSpeed(Player, GetGameWalkSpeed());
    SetGameWalkSpeed(0.35f);
    EXPECT_EQ(MotionRequests.walk, 0.85f);
}

TEST_F(PlayerTest, CreateAndDestroy) {
    PlayerRecord* player = CreatePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->frame, nullptr);
    EXPECT_EQ(player->eyeOffset, (ps::Vector3{0.0f, 0.0f, 0.0f}));
    // The result points into the frame's own matrix and is no copy, so it follows later moves.
    EXPECT_EQ(GetPlayerPosition(player), &player->frame->GetMatrix().pos);
    DestroyPlayer(player);
    DestroyPlayer(nullptr);
    EXPECT_EQ(GetPlayerPosition(nullptr), nullptr);
    PlayerVelocity = {1.0f, 2.0f, 3.0f};
    ResetPlayerVelocity(nullptr);
    EXPECT_EQ(PlayerVelocity, (ps::Vector3{0.0f, 0.0f, 0.0f}));
}

} // namespace
