#pragma once
// Reverb-pair line of sight: each frame, right after the pairs' ramps, a line from the camera to
// each pair's first clump picks the voice that sounds: "1" while nothing of the walk world stands
// in between, "2" otherwise, each with its current levels and the other at 0.
//
// Thread safety: the game core's thread only.

#include "platform/scene/Collision.h"

// Hands every set-up pair's levels to the engine by its sight; frameTime is not used.
int UpdateReverbPairSight(platform::scene::Camera* camera, float frameTime);
// 1 when the line from the camera to pair index's first clump meets no triangle of the camera's
// world, else 0 (also for an index outside 0..9 or a missing clump or camera).
int HasLineOfSight(int pairIndex, platform::scene::Camera* camera);
// The line test's callback: sets the hit flag (data: int) and ends the test.
platform::scene::CollisionTriangle* LineHitCallback(platform::scene::Intersection* intersection,
                                                    platform::scene::WorldSector* sector,
                                                    platform::scene::CollisionTriangle* triangle,
                                                    float distance, void* data);
