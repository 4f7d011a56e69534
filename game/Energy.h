#pragma once
// Energy and collision remarks: MovePlayer reports every wall and car hit here; a hit costs
// energy when enough time has passed since the last loss, a loss may speak the next energy level
// or the game-over prompt, and otherwise a short spoken remark plays where the player hit
// (slot 0 of CollisionClump, put there by MovePlayer).
//
// Thread safety: the game core's thread only.

#include <cstdint>

constexpr int kHitWall = 0;
constexpr int kHitCar = 1;

// Applies one hit of kind kHitWall or kHitCar at now (the millisecond clock). Answers 1 when
// the hit cost energy, else 0 (callers do not use it).
int ApplyCollisionEnergy(int kind, std::uint32_t now);

// Seconds; the time of the last hit that cost energy, shared by walls and cars.
extern float LastHitTime;
// Set once the game-over prompt has been spoken here.
extern int GameOverSpoken;
