/*
 * Builds the speakers and sound buffers that the footsteps play through, then fills in the
 * matching player-sound records. The speaker clones come first because each buffer is created on a
 * clone, and the voices come after the buffers because they are added to a buffer's slot by name.
 * The records are written from the same step table, so that they agree with what was built.
 */
#include "game/FootstepSets.h"

#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/Clump.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace scene = platform::scene;

namespace {

// The set's record names what the set was built with: its own floor's four files, the voices'
// distances, and the four files marked as chosen, so that the player-sound dialog can confirm
// the set as it stands.
void DescribeStepSet(int record) {
    const StepFloor* floor = StepSetFloor(record);
    if (floor == nullptr) {
        return;
    }
    PlayerSound& set = PlayerSounds[record];
    const struct {
        char* field;
        WaveEntry entry;
    } names[] = {{set.leftMonoWav, floor->left.mono},
                 {set.leftStereoWav, floor->left.stereo},
                 {set.rightMonoWav, floor->right.mono},
                 {set.rightStereoWav, floor->right.stereo}};
    for (const auto& name : names) {
        // The size of leftMonoWav bounds all four copies, so the other three fields must be at
        // least as long; a longer table name is cut to fit.
        std::snprintf(name.field, sizeof set.leftMonoWav, "%s", WaveNameTable[name.entry]);
    }
    set.minDistance = kStepVoiceMinDistance;
    set.maxDistance = kStepVoiceMaxDistance;
    set.rollOff = kStepVoiceRollOff;
    std::fill(std::begin(set.spare), std::end(set.spare), 1);
}

} // namespace

void BuildStepSpeakers(const scene::Clump* speakerModel) {
    for (int record = 0; record < kStepSetCount; ++record) {
        for (PlayerSpeaker& place : PlayerSounds[record].speakers) {
            place.clump = speakerModel != nullptr ? speakerModel->Clone() : nullptr;
        }
    }
    for (const StepBuffer& buffer : kStepBuffers) {
        CreateSlotPairBuffer(PlayerSounds[buffer.record].speakers[0].clump, buffer.slot);
    }
    for (const StepBuffer& buffer : kStepBuffers) {
        scene::Clump* speaker = PlayerSounds[buffer.record].speakers[0].clump;
        // The tile buffer in slot 2 has 4 speakers and so 8 voices: "1", "3", "5" and "7" take the
        // left pair, "2", "4", "6" and "8" the right.
        const int voices = StepVoiceCount(buffer);
        for (int voice = 0; voice < voices; ++voice) {
            const StepPair& pair = StepVoicePair(buffer, voice);
            AddSlotWavePairFromTable(speaker, buffer.slot, pair.mono, pair.stereo,
                                     kStepVoiceNames[voice]);
        }
        for (int voice = 0; voice < voices; ++voice) {
            SetSlotPairDistance(speaker, buffer.slot, kStepVoiceNames[voice], kStepVoiceMinDistance,
                                kStepVoiceMaxDistance, kStepVoiceRollOff);
        }
        for (int voice = 0; voice < voices; ++voice) {
            SetSlotPairDiffuseRatio(speaker, buffer.slot, kStepDiffuseRatio,
                                    kStepVoiceNames[voice]);
        }
    }
    for (int record = 0; record < kStepSetCount; ++record) {
        DescribeStepSet(record);
    }
    // Set 0 alone is reset because Step takes its levels from there, whichever set sounds.
    ResetStepVolumes(PlayerSounds[0]);
}
