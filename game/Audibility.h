#pragma once
// Audibility and fades of the placed sounds, run once per frame by the game update: sector
// ambience, cars, sound sources and reverb pairs (the band uses the same ramp, Band.h).
//
// Reach is a box test: the sum of the three axis distances between the camera and the sound's
// object, inside when it is at most the radius. Fades are linear ramps in seconds that turn round
// from the level reached (FadeRamp). Sector number s uses SectorSettings record s-1 for its
// ambience and ban lists.
//
// Sections: the ramp; the per-frame updates; the fades; the values they share.
//
// Thread safety: the game core's thread only. The buffers are reached through the sound slots
// (SoundBinding.h) and committed with the frame's positions.

#include "platform/scene/Math.h"

namespace platform::scene {
class Camera;
class Clump;
} // namespace platform::scene

// --- The ramp -----------------------------------------------------------------------------------

// Where one ramp step left a fade.
enum class RampStep {
    FadedIn,   // the fade-in has run its time: current = target
    FadingIn,  // current = in-elapsed / fade-in time x target
    FadedOut,  // the fade-out has run its time: current = 0
    FadingOut, // current = target - out-elapsed / fade-out time x target
};

// One fade's state, as references into its record.
struct FadeRamp {
    float inside; // non-zero: fading in
    float fadeInTime;
    float fadeOutTime;
    float& fadeInElapsed;
    float& fadeOutElapsed;
};

// Advances the ramp by dt seconds and answers the branch it took; *ratio is the elapsed time
// over the fade time of that branch (in-elapsed / fade-in time while fading in, out-elapsed /
// fade-out time while fading out). The elapsed times cross over so that a fade that turns round
// starts from the level it had reached. A fade time of 0 or less counts as run out.
RampStep AdvanceRamp(FadeRamp ramp, float dt, float* ratio);
// The level of a ramp step for a target: target, ratio x target, 0 or target - ratio x target.
float RampLevel(RampStep step, float ratio, float target);

// The sum of the three axis distances between two points.
float AxisDistance(platform::scene::Vector3 a, platform::scene::Vector3 b);
// The camera's position (its frame's modelling matrix), or the origin without a camera.
platform::scene::Vector3 CameraPosition();
// A clump's position (its frame's modelling matrix), or the origin for a null clump.
platform::scene::Vector3 ClumpPosition(const platform::scene::Clump* clump);

// --- Per-frame updates (dt in seconds); each answers a count the game keeps no use for ---------

// Every enabled channel with a target above 0 of every sector: inside while its sector is the
// current one, buffers loaded and released by level; answers the channels updated.
int UpdateSectorAmbience(float dt);
// Cars 0..3: the barrel organ (car 0) silent in its silent sectors, reach, start, stop and fade;
// a negative carCount returns 0 at once. Answers the cars in reach.
int UpdateCarSounds(int carCount, float dt);
// Sources 0..38: the current sector's ban list (sources 0..28), reach, start, stop and fade; a
// negative sourceCount returns 0 at once. Answers the sources in reach.
int UpdateSoundSourceZones(int sourceCount, float dt);
// Pairs 0..9: the current sector's pair ban list, reach and ramp levels (nothing is handed to the
// engine here, LineOfSight.h does that); a negative pairCount returns 0 at once. Answers the pair
// zones that hold the camera.
int UpdateReverbPairZones(int pairCount, float dt);

// --- Fades (one record index, dt in seconds) ----------------------------------------------------

// The ramp of source index, its volume applied to slot 0; nothing while the buffer is silent and
// the last distance lies beyond the active distance.
void FadeSoundSource(int index, float dt);
// The ramp of car index, starting its looped buffer while fading in and stopping it at level 0.
void FadeCarSound(int index, float dt);
// The ramp of pair index over its four levels; faded out, they rest at 0.00001.
void FadeReverbPair(int index, float dt);
// The ramp of channel 0..3 of sector record sectorIndex; applied while the channel is loaded.
void FadeSectorChannel(int sectorIndex, int channel, float dt);

// --- Shared values ------------------------------------------------------------------------------

// The distance the source update computed last; the source fade reads it.
extern float LastSourceDistance;
// The sectors in which the barrel organ (car 0) falls silent at once.
constexpr int kBarrelOrganSilentSectors[] = {6, 7, 8, 9, 10, 11, 12, 43, 44, 45};
// The level a faded-out reverb pair rests at.
constexpr float kPairRestLevel = 0.00001f;
// Fades run only for radii above this (sector channels always fade).
constexpr float kFadeRadius = 2.0f;
