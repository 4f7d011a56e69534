/*
 * Moves every 3D sound and the listener to where the scene has them now. UpdateSoundPositions
 * drives it: first slot 0 of single clumps, then the named voices inside pair-reverb buffers
 * (footsteps, reverb pairs, band), then the listener, and one commit at the end. Positions come
 * from frame world matrices, or from the band players' own coordinates, and all pass through
 * ToEngineSpace. Empty or unsuitable slots are skipped, so nothing here creates, plays or releases
 * a buffer.
 */
#include "game/SoundPositions.h"

#include "game/SoundBinding.h"
#include "game/records.h"
#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Frame.h"
#include "tessaline/TL3DBuffer.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace ps = platform::scene;

namespace {

// The footstep voice groups by floor material; the first group that lists a material holds.
struct FootstepGroupRow {
    FootstepVoiceGroup group;
    // Refers to an array that lives as long as the static table; a row filled from a temporary
    // list would dangle.
    std::initializer_list<int> materials;
};

const FootstepGroupRow kFootstepGroups[] = {
    {{0, 0, 1}, {27, 44, 45, 93, 80, 18}},
    {{0, 1, 2}, {20, 21, 23, 17, 66, 16, 15, 14, 9,  7,  25, 67, 26, 37, 29, 31, 49, 32, 38, 39,
                 41, 46, 64, 6,  65, 4,  1,  0,  24, 92, 91, 81, 79, 89, 97, 90, 34, 11, 82}},
    {{3, 1, 2}, {78, 98, 62, 63}},
    {{0, 2, 4}, {88, 48, 96}},
    {{1, 0, 1}, {87, 85, 101, 84, 86, 100, 102, 60, 59, 104, 105, 106, 107, 108}},
    {{2, 0, 1}, {75, 69, 99, 70, 61, 73}},
    {{2, 1, 2}, {95}},
    {{3, 0, 2}, {53, 50, 51, 94, 52}},
};

// Voice names by number: "1" .. "8".
constexpr const char* kVoiceNames[] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// Needs a clump with a frame; callers test both first.
EngineVector ClumpPosition(const ps::Clump* clump) {
    return ToEngineSpace(clump->GetFrame()->GetWorldMatrix().pos);
}

void PlaceSlot(const ps::Clump* clump, int slot) {
    if (clump == nullptr || clump->GetFrame() == nullptr) {
        return;
    }
    // Null for an empty slot and for a plain buffer, which has no position to set.
    if (CTL3DBuffer* buffer = GetSlot3DBuffer(clump, slot)) {
        const EngineVector at = ClumpPosition(clump);
        buffer->SetPosition(at.x, at.y, at.z);
    }
}

// SetPosition takes no voice name and acts on the selected pair, so SelectPair must come first.
// The voice stays selected afterwards.
void PlaceVoice(CTLORVRev3DBuffer* buffer, const char* voice, EngineVector at) {
    buffer->SelectPair(voice);
    buffer->SetPosition(at.x, at.y, at.z);
}

void PlaceVoiceAtClump(CTLORVRev3DBuffer* buffer, const char* voice, const ps::Clump* clump) {
    if (clump != nullptr && clump->GetFrame() != nullptr) {
        PlaceVoice(buffer, voice, ClumpPosition(clump));
    }
}

// An unlisted floor material leaves the voices where they were last placed.
void PlaceFootsteps() {
    const FootstepVoiceGroup* group = FindFootstepVoiceGroup(FloorMaterial);
    if (group == nullptr) {
        return;
    }
    const PlayerSound& sound = PlayerSounds[group->record];
    // One buffer, held by the first speaker's clump, carries the voices of all the group's
    // speakers.
    CTLORVRev3DBuffer* buffer = GetSlotPairBuffer(sound.speakers[0].clump, group->slot);
    if (buffer == nullptr) {
        return;
    }
    for (int place = 0; place < group->speakerCount; ++place) {
        const ps::Clump* speaker = sound.speakers[place].clump;
        // Two voices per speaker: place 0 moves "1" and "2", place 3 moves "7" and "8". A
        // speakerCount above 4 would run past kVoiceNames.
        PlaceVoiceAtClump(buffer, kVoiceNames[2 * place], speaker);
        PlaceVoiceAtClump(buffer, kVoiceNames[2 * place + 1], speaker);
    }
}

void PlaceReverbPairs() {
    for (const ReverbPair& pair : ReverbPairs) {
        CTLORVRev3DBuffer* buffer = GetSlotPairBuffer(pair.firstClump, 0);
        if (buffer == nullptr) {
            continue;
        }
        PlaceVoiceAtClump(buffer, "1", pair.firstClump);
        PlaceVoiceAtClump(buffer, "2", pair.secondClump);
    }
}

void PlaceBand() {
    if (BandSize < 2 || BandSize > kBandPlayerCount) {
        return;
    }
    CTLORVRev3DBuffer* buffer = GetSlotPairBuffer(BandPlayers[0].bandSpeaker, 0);
    if (buffer == nullptr) {
        return;
    }
    // Player n takes voice n, so BandPlayers[0] moves "1".
    for (int n = 1; n <= BandSize; ++n) {
        const BandPlayer& player = BandPlayers[n - 1];
        PlaceVoice(buffer, kVoiceNames[n - 1], ToEngineSpace({player.x, player.y, player.z}));
    }
}

} // namespace

// Scene (1, 2, 3) becomes engine (-1, 3, 2). With no offset or scaling, it serves directions as
// well as points.
EngineVector ToEngineSpace(ps::Vector3 scene) {
    return {-scene.x, scene.z, scene.y};
}

// The result points into the static table and stays valid; null means no group lists the material.
const FootstepVoiceGroup* FindFootstepVoiceGroup(int floorMaterial) {
    for (const FootstepGroupRow& row : kFootstepGroups) {
        if (std::find(row.materials.begin(), row.materials.end(), floorMaterial) !=
            row.materials.end()) {
            return &row.group;
        }
    }
    return nullptr;
}

int UpdateSoundPositions() {
    if (SoundEngine == nullptr) {
        return kSlotNoEngine;
    }
    PlaceSlot(CollisionClump, 0);
    for (const SoundSource& source : SoundSources) {
        PlaceSlot(source.clump, 0);
    }
    for (const Car& car : Cars) {
        PlaceSlot(car.clump, 0);
    }
    PlaceFootsteps();
    PlaceReverbPairs();
    PlaceBand();
    // The result is ignored: without a camera the sources' new positions are still committed.
    UpdateListener();
    SoundEngine->Commit();
    return kSlotDone;
}

// Does not commit, so a direct caller must do so before the worker sees the move.
int UpdateListener() {
    if (MainCamera == nullptr || MainCamera->GetFrame() == nullptr) {
        return kSlotNoCamera;
    }
    if (SoundSlotsOffset <= 0) {
        return kSlotDone;
    }
    CTL3DListener* listener = SoundEngine != nullptr ? SoundEngine->GetListener() : nullptr;
    if (listener == nullptr) {
        return kSlotNoListener;
    }
    const ps::Matrix view = MainCamera->GetFrame()->GetWorldMatrix();
    const EngineVector at = ToEngineSpace(view.pos);
    const EngineVector front = ToEngineSpace(view.at);
    const EngineVector top = ToEngineSpace(view.up);
    listener->SetPosition(at.x, at.y, at.z);
    listener->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z);
    return kSlotDone;
}
