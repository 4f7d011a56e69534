#pragma once
// Footsteps: while the player walks or turns, a step every 0.868 s, left and right foot in turn,
// with the sound of the floor under the player. Each step set's 3D voices sound from up to four
// speakers that slide along fixed lines of the scene, each to the point of its line nearest the
// listener. Which set, slot and voices a floor material steps with is the footstep sets' table
// (game/FootstepSets.h).
//
// Thread safety: the game core's thread only.

#include "platform/scene/Math.h"

#include <cstdint>

// Once per frame while play runs (now: the frame's millisecond clock): moves the speakers of the
// current floor material's lines and starts the next step when one is due. Answers 0.
int UpdateFootsteps(std::uint32_t now);

// A line in the ground plane through P and Q, each (x, z).
struct StepSegment {
    platform::scene::Vector2 p;
    platform::scene::Vector2 q;
};
// The point of the line through the segment nearest to (x, z) of the listener; not limited to
// the segment.
platform::scene::Vector2 NearestPointOnLine(const StepSegment& segment,
                                            platform::scene::Vector2 listener);

constexpr float kStepInterval = 0.868f; // seconds between steps
extern float LastStepTime;              // seconds
extern int LeftStepNext;                // starts 0
extern int RightStepNext;               // starts 1: the first step is a right-foot step
