#pragma once
// The footstep sets, defined once. A set is one of the first four player sounds: four speaker
// places, each a clone of the speaker model, and on the first place the set's step buffers. The
// one table below says, for every step buffer, which set and slot hold it, which floor's steps
// it sounds, from how many of the set's speakers, and on which floor materials. Everything that
// deals with footsteps reads it: the scene set-up builds the speakers and buffers from it
// (BuildStepSpeakers), the footsteps play a floor material's steps by it, the sound positions
// stand its voices at the speakers, the player-sound dialog rebuilds a set by it, and designgen
// writes the shipped design's footstep sets from it.
//
// A floor's files are named entries of the wave-name table (game/SoundBinding.h). The sound
// generator and the data build take the same files from data/footsteps.tsv, and a test holds the
// floors here to that file, so that the game names exactly the files the build makes.
//
// Sections: a floor's steps; the step buffers; the table; finding a material's buffer and its
// voices; building the speakers.
//
// Thread safety: the table is constant; BuildStepSpeakers runs on the game core's thread.

#include "game/SoundBinding.h"

#include <cstddef>
#include <initializer_list>

namespace platform::scene {
class Clump;
} // namespace platform::scene

// --- A floor's steps ----------------------------------------------------------------------------

// One foot's step on a floor: the two halves of a pair-reverb voice.
struct StepPair {
    WaveEntry mono;   // the step with the room, in 3D at the set's speakers (the voice's dry half)
    WaveEntry stereo; // the step at the feet, in 2D (the voice's wet half)
};

// A floor's steps: the floor's own name and the left and right foot's pairs.
struct StepFloor {
    const char* name;
    StepPair left;
    StepPair right;
};

inline constexpr StepFloor kTileSteps{"Fliser",
                                      {kWaveTilesLeftMono, kWaveTilesLeftStereo},
                                      {kWaveTilesRightMono, kWaveTilesRightStereo}};
inline constexpr StepFloor kPavementSteps{"Fortov",
                                          {kWavePavementLeftMono, kWavePavementLeftStereo},
                                          {kWavePavementRightMono, kWavePavementRightStereo}};
inline constexpr StepFloor kRoadSteps{
    "Vej", {kWaveRoadLeftMono, kWaveRoadLeftStereo}, {kWaveRoadRightMono, kWaveRoadRightStereo}};
inline constexpr StepFloor kStairSteps{"Trappe",
                                       {kWaveStairsLeftMono, kWaveStairsLeftStereo},
                                       {kWaveStairsRightMono, kWaveStairsRightStereo}};
// The gravel crunches the same under either foot.
inline constexpr StepFloor kGravelSteps{
    "Grus", {kWaveGravelMono, kWaveGravelStereo}, {kWaveGravelMono, kWaveGravelStereo}};

// --- The step buffers ---------------------------------------------------------------------------

// One step buffer. Its voices are "1" to "2 x speakerCount": the odd ones are the left foot's
// (the floor's left pair), the even ones the right foot's; voices "2k+1" and "2k+2" stand at
// speaker place k. A step sounds every voice of the buffer, the other foot's at level 0.
struct StepBuffer {
    int record; // the set: the player sound 0..3 whose speaker place 0 holds the buffer
    int slot;   // the buffer's sound slot on that speaker
    const StepFloor& floor;
    int speakerCount;                     // 1, 2 or 4
    std::initializer_list<int> materials; // the floor materials that step with this buffer
};

constexpr int kStepSetCount = 4;
constexpr int kMaxStepVoices = 8;
// The voice names by number: voice v (from 0) of a buffer is kStepVoiceNames[v].
inline constexpr const char* kStepVoiceNames[kMaxStepVoices] = {"1", "2", "3", "4",
                                                                "5", "6", "7", "8"};
// Every step voice's distances (min, max, roll-off) and wet floor as the scene set-up gives them.
constexpr float kStepVoiceMinDistance = 1.0f;
constexpr float kStepVoiceMaxDistance = 50.0f;
constexpr float kStepVoiceRollOff = 2.0f;
constexpr float kStepDiffuseRatio = 1.0f;

// --- The table ----------------------------------------------------------------------------------

// In the order in which the scene set-up creates the buffers. Any floor material not listed plays
// no step.
inline constexpr StepBuffer kStepBuffers[] = {
    {0, 0, kTileSteps, 1, {27, 44, 45, 93, 80, 18}},
    {0, 1, kTileSteps, 2, {20, 21, 23, 17, 66, 16, 15, 14, 9,  7,  25, 67, 26,
                           37, 29, 31, 49, 32, 38, 39, 41, 46, 64, 6,  65, 4,
                           1,  0,  24, 92, 91, 81, 79, 89, 97, 90, 34, 11, 82}},
    {0, 2, kTileSteps, 4, {88, 48, 96}},
    {1, 0, kPavementSteps, 1, {87, 85, 101, 84, 86, 100, 102, 60, 59, 104, 105, 106, 107, 108}},
    {2, 0, kRoadSteps, 1, {75, 69, 99, 70, 61, 73}},
    {2, 1, kRoadSteps, 2, {95}},
    {3, 0, kStairSteps, 2, {53, 50, 51, 94, 52}},
    {3, 1, kGravelSteps, 2, {78, 98, 62, 63}},
};

// --- Finding a material's buffer and its voices -------------------------------------------------

// The index of the first of the rows (each with a list of floor materials) that lists the
// material, or -1. An index, not a pointer, so that the compiler's checks below can use it in
// every build (a sanitized build cannot compare addresses with null at compile time).
template <typename Row, std::size_t N>
constexpr int RowListing(const Row (&rows)[N], int floorMaterial) {
    for (std::size_t row = 0; row < N; ++row) {
        for (int material : rows[row].materials) {
            if (material == floorMaterial) {
                return static_cast<int>(row);
            }
        }
    }
    return -1;
}

// The buffer that the floor material steps with, or null for a material that plays no step.
constexpr const StepBuffer* FindStepBuffer(int floorMaterial) {
    const int row = RowListing(kStepBuffers, floorMaterial);
    return row < 0 ? nullptr : &kStepBuffers[row];
}

constexpr int StepVoiceCount(const StepBuffer& buffer) {
    return 2 * buffer.speakerCount;
}
// Voice v (from 0) is the left foot's when its name is odd: "1", "3", ...
constexpr bool IsLeftFootVoice(int voice) {
    return voice % 2 == 0;
}
// The pair that voice v (from 0) of the buffer sounds.
constexpr const StepPair& StepVoicePair(const StepBuffer& buffer, int voice) {
    return IsLeftFootVoice(voice) ? buffer.floor.left : buffer.floor.right;
}

// The set's own floor: the floor of its first buffer, whose files the set's record names. Null
// for a set that no buffer belongs to.
constexpr const StepFloor* StepSetFloor(int record) {
    for (const StepBuffer& buffer : kStepBuffers) {
        if (buffer.record == record) {
            return &buffer.floor;
        }
    }
    return nullptr;
}

// The table's rows must hold what the rules and the scene set-up take for granted.
constexpr bool StepBuffersAreWellFormed() {
    for (const StepBuffer& buffer : kStepBuffers) {
        if (buffer.record < 0 || buffer.record >= kStepSetCount || buffer.slot < 0 ||
            buffer.slot >= kSoundSlotCount ||
            !(buffer.speakerCount == 1 || buffer.speakerCount == 2 || buffer.speakerCount == 4)) {
            return false;
        }
        int sharing = 0;
        for (const StepBuffer& other : kStepBuffers) {
            sharing += other.record == buffer.record && other.slot == buffer.slot ? 1 : 0;
        }
        if (sharing != 1) {
            return false;
        }
    }
    return true;
}
static_assert(StepBuffersAreWellFormed(),
              "each buffer in a slot of its own on a set 0..3, heard from 1, 2 or 4 speakers");

// A floor material listed twice would step with whichever row came first: each stands once.
constexpr bool EachMaterialStepsWithOneBuffer() {
    for (const StepBuffer& buffer : kStepBuffers) {
        for (int material : buffer.materials) {
            int rows = 0;
            for (const StepBuffer& other : kStepBuffers) {
                for (int listed : other.materials) {
                    rows += listed == material ? 1 : 0;
                }
            }
            if (rows != 1) {
                return false;
            }
        }
    }
    return true;
}
static_assert(EachMaterialStepsWithOneBuffer(), "a floor material is listed in one row only");

// --- Building the speakers ----------------------------------------------------------------------

// The scene set-up's step speakers: sixteen clones of the speaker model become the four places
// of sets 0 to 3 (set by set, place 0 to 3; none where the model is missing). Then every buffer
// of the table is created on its set's first place; buffer by buffer its voices are added from
// the wave-name table, then their distances set, then their wet floors. Each set's record then
// names its own floor's four files (marked as chosen) and the voices' distances, so that the
// player-sound dialog confirms the set as it stands; last, set 0's step volumes are reset.
void BuildStepSpeakers(const platform::scene::Clump* speakerModel);
