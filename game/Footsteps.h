#pragma once
// Footsteps: while the player walks or turns, a step every 0.868 s, left and right foot in turn,
// with the sound of the floor under the player. Each step set's 3D voices sound from up to four
// speakers that slide along fixed lines of the scene, each to the point of its line nearest the
// listener.
//
// Thread safety: the game core's thread only.

#include "platform/scene/Math.h"

#include <cstdint>
#include <vector>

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

// The step buffers of the footstep sets (player sounds 0 to 3), as the scene set-up builds them:
// each on the first speaker place of its set, in a slot, with voices named as the step groups
// play them, each a dry (mono) and a wet (stereo) entry of the wave-name table. Odd voices are
// the left foot's, even ones the right foot's (the gravel voices all use one pair).
struct StepVoice {
    const char* name;
    int dryEntry;
    int wetEntry;
};
struct StepBuffer {
    int record;
    int slot;
    std::vector<StepVoice> voices;
};
const std::vector<StepBuffer>& StepBuffers();
constexpr int kStepSetCount = 4;
// Every step voice's distances (min, max, roll-off) and wet floor as the scene set-up gives them.
constexpr float kStepVoiceMinDistance = 1.0f;
constexpr float kStepVoiceMaxDistance = 50.0f;
constexpr float kStepVoiceRollOff = 2.0f;
constexpr float kStepDiffuseRatio = 1.0f;

constexpr float kStepInterval = 0.868f; // seconds between steps
extern float LastStepTime;              // seconds
extern int LeftStepNext;                // starts 0
extern int RightStepNext;               // starts 1: the first step is a right-foot step
