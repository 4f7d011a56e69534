#pragma once
// MovePlayer, the only thing that moves the player: it integrates PlayerVelocity in sub-steps
// small against the player's size, keeps a sphere of the player out of CollisionWorld's walls and
// floors and away from the two moving cars (reporting every hit to ApplyCollisionEnergy), notes
// the floor material and the sector the player stands in, applies gravity, the stairs rules and
// the walk, strafe and jump requests, and finally turns the player.
//
// Sections: constants; globals; the operations; the triangle callbacks and the distance.
//
// Thread safety: the game core's thread only, inside the game update.

#include "game/Player.h"
#include "platform/scene/Collision.h"

#include <cstdint>

namespace platform::scene {
class Clump;
class World;
} // namespace platform::scene

// --- Constants ----------------------------------------------------------------------------------

constexpr float kPlayerRadius = 0.75f;
constexpr float kFootOffset = 1.25f;                  // the floor and car spheres sit this far down
constexpr float kSectorRadius = 2.0f * kPlayerRadius; // the sector test's sphere
constexpr float kSubStepFactor = 0.1768034f;          // sub-step size over the player radius
constexpr float kCarReach = (kPlayerRadius + 1.3f) * 3.0f; // sum of axis distances
constexpr float kCarBounce = 5.0f;                         // speed away from a car after a hit
constexpr float kWallStep = kPlayerRadius - 0.5f;          // moved off a wall per sub-step
constexpr float kWalkAcceleration = 8.0f;                  // per second, times the requested speed
constexpr float kSpeedLimit = 15.0f;
constexpr float kForwardDamping = 0.02f; // fraction of the forward speed left after one second
constexpr float kOtherDamping = 0.05f;   // the same for sideways and vertical speed
constexpr float kJumpKick = 0.6f;
constexpr float kTurnFactor = 1.5f; // degrees per second per unit of requested rate
constexpr float kTiltLimit = 89.0f;
constexpr float kDefaultGravity = 9.81f;
// A long frame is cut into at most this many sub-steps, so that it cannot freeze the game.
constexpr int kMaxSubSteps = 1000;

// --- Globals ------------------------------------------------------------------------------------

extern int GravityOn;             // 1: gravity is applied
extern int ContactTestsOn;        // 1: the wall and floor tests run; 0: only the sector test
extern int PlayerOnFloor;         // 1 when the last floor test found a floor
extern float Gravity;             // units per second squared, downwards; the stairs rules set it
extern int PreviousFloorMaterial; // the floor material the stairs rules remember
extern int SectorFound;           // the sector the sector test found last; 0 until one is touched
// Sphere tests run by MovePlayer since program start (the benchmarks read it).
extern std::uint64_t PlayerCollisionTests;

// --- The operations -----------------------------------------------------------------------------

// Moves the player by one frame of dt seconds with collisions, then turns it and clears the
// one-frame requests. A null player, or one without a frame, is left alone.
void MovePlayer(PlayerRecord* player, float dt);

// What a sphere test hands to its triangle callback.
struct ContactRecord {
    platform::scene::Vector3 closest;
    float bestSquared = kPlayerRadius * kPlayerRadius; // every test starts it at 0.75^2
    int material = 0;
    platform::scene::Vector3 normal;
};

// --- Triangle callbacks and the distance --------------------------------------------------------

// Car triangles (data: ContactRecord): maps the triangle to world space through the tested car's
// frame, keeps it when the player moves against it and it is nearer than the best so far
// (material 25). Answers the triangle so that the test goes on.
platform::scene::CollisionTriangle*
CollideWallTriangle(platform::scene::Intersection* intersection,
                    platform::scene::CollisionTriangle* triangle, float distance, void* data);
// World triangles (data: ContactRecord): the wall and floor tests keep the nearest triangle the
// player moves against; the sector test keeps the last one reported and its material as the
// sector found. Answers the triangle so that the test goes on.
platform::scene::CollisionTriangle* TestFloorTriangle(platform::scene::Intersection* intersection,
                                                      platform::scene::WorldSector* sector,
                                                      platform::scene::CollisionTriangle* triangle,
                                                      float distance, void* data);
// The squared distance from *point to the triangle (corners, unit normal), *point replaced by
// the triangle's point nearest to it, computed in the two axes the normal leaves.
float PointTriangleDistance(const platform::scene::Vector3 corners[3],
                            platform::scene::Vector3 normal, platform::scene::Vector3* point);
