/*
 * Hands the scene's current positions to the sound engine and commits them together. Clumps supply
 * the translation of their frame's world matrix and the band supplies stored coordinates; both
 * pass through ToEngineSpace before they reach a buffer. Plain objects set one position on a
 * slot's buffer, while footsteps, reverb pairs and the band share a buffer among voices selected
 * by name. UpdateListener does not commit, so a caller using it alone has to do that itself.
 */
#include "game/SoundPositions.h"

#include "game/FootstepSets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Frame.h"
#include "tessaline/TL3DBuffer.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"

namespace ps = platform::scene;

namespace {

// The band's voice names by number: "1" .. "5".
constexpr const char* kBandVoiceNames[kBandPlayerCount] = {"1", "2", "3", "4", "5"};

// Dereferences the clump and its frame unchecked; PlaceSlot and PlaceVoiceAtClump test both
// pointers before calling.
EngineVector ClumpPosition(const ps::Clump* clump) {
    return ToEngineSpace(clump->GetFrame()->GetWorldMatrix().pos);
}

void PlaceSlot(const ps::Clump* clump, int slot) {
    if (clump == nullptr || clump->GetFrame() == nullptr) {
        return;
    }
    if (CTL3DBuffer* buffer = GetSlot3DBuffer(clump, slot)) {
        const EngineVector at = ClumpPosition(clump);
        buffer->SetPosition(at.x, at.y, at.z);
    }
}

void PlaceVoice(CTLORVRev3DBuffer* buffer, const char* voice, EngineVector at) {
    // SetPosition takes no voice name, so the voice has to be selected before its coordinates are
    // set.
    buffer->SelectPair(voice);
    buffer->SetPosition(at.x, at.y, at.z);
}

void PlaceVoiceAtClump(CTLORVRev3DBuffer* buffer, const char* voice, const ps::Clump* clump) {
    if (clump != nullptr && clump->GetFrame() != nullptr) {
        PlaceVoice(buffer, voice, ClumpPosition(clump));
    }
}

// The voices of the floor material's step buffer, two at each of the buffer's speakers.
void PlaceFootsteps() {
    const StepBuffer* steps = FindStepBuffer(FloorMaterial);
    if (steps == nullptr) {
        return;
    }
    const PlayerSound& sound = PlayerSounds[steps->record];
    // The buffer found through the first speaker's clump carries the voices of all the speakers.
    CTLORVRev3DBuffer* buffer = GetSlotPairBuffer(sound.speakers[0].clump, steps->slot);
    if (buffer == nullptr) {
        return;
    }
    for (int place = 0; place < steps->speakerCount; ++place) {
        const ps::Clump* speaker = sound.speakers[place].clump;
        // Speaker 0 uses names 0 and 1, speaker 1 names 2 and 3, so kStepVoiceNames needs two
        // entries per speaker.
        PlaceVoiceAtClump(buffer, kStepVoiceNames[2 * place], speaker);
        PlaceVoiceAtClump(buffer, kStepVoiceNames[2 * place + 1], speaker);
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
    // The upper bound keeps n - 1 inside kBandVoiceNames, which has kBandPlayerCount entries.
    if (BandSize < 2 || BandSize > kBandPlayerCount) {
        return;
    }
    CTLORVRev3DBuffer* buffer = GetSlotPairBuffer(BandPlayers[0].bandSpeaker, 0);
    if (buffer == nullptr) {
        return;
    }
    for (int n = 1; n <= BandSize; ++n) {
        const BandPlayer& player = BandPlayers[n - 1];
        PlaceVoice(buffer, kBandVoiceNames[n - 1], ToEngineSpace({player.x, player.y, player.z}));
    }
}

} // namespace

EngineVector ToEngineSpace(ps::Vector3 scene) {
    // A pure rotation without scale or offset, which is why directions can use it too: (1, 2, 3)
    // becomes (-1, 3, 2).
    return {-scene.x, scene.z, scene.y};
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
    // The result is not passed on: without a camera the sound positions are still committed and
    // the answer stays kSlotDone.
    UpdateListener();
    SoundEngine->Commit();
    return kSlotDone;
}

int UpdateListener() {
    if (MainCamera == nullptr || MainCamera->GetFrame() == nullptr) {
        return kSlotNoCamera;
    }
    if (SoundSlotsOffset <= 0) {
        return kSlotDone;
    }
    // A missing engine is reported here as kSlotNoListener, not as kSlotNoEngine.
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
