/*
 * Answers the game's slot and prompt calls from memory, so that a rule under test can run without
 * a sound device and be questioned afterwards. An operation that changes something first logs its
 * arguments in Sound.calls, then hands over to a small helper (Empty, Play, Stop, Volume) that
 * edits the SlotState stored under the clump and slot number. The helpers go through Check before
 * they touch a slot, and its code is what most callers get back. The queries at the end read the
 * same state and leave no entry in the log. Because logging comes before checking, a refused call
 * is still on record.
 */
#include "tests/game/RecordingBinding.h"

#include "game/SoundBinding.h"

using platform::scene::Clump;
using rulestest::Sound;
using rulestest::SoundCall;

namespace rulestest {

// The one instance behind the free functions below. It keeps its contents from test to test until
// Clear is called, which RulesFixture does on both set-up and teardown.
RecordingBinding Sound;

// Compares whole names, so asking for StopSlotSound does not bring in StopSlotSoundAndCommit. The
// result holds copies, which later calls leave unchanged, and is empty when nothing matches.
std::vector<SoundCall> RecordingBinding::Calls(const std::string& op) const {
    std::vector<SoundCall> out;
    for (const SoundCall& call : calls) {
        if (call.op == op) {
            out.push_back(call);
        }
    }
    return out;
}

// Repeats are kept, so the result has as many names as there were calls and a test can compare the
// exact sequence.
std::vector<std::string> RecordingBinding::Ops() const {
    std::vector<std::string> out;
    for (const SoundCall& call : calls) {
        out.push_back(call.op);
    }
    return out;
}

} // namespace rulestest

namespace {

void Log(const char* op, const Clump* clump, int slot, float a = 0.0f, float b = 0.0f,
         float c = 0.0f, const char* text = nullptr, int flag = 0) {
    // The values must stand in the order of SoundCall's fields, since the braces fill them by
    // position. A null text is stored as an empty string because a std::string cannot be built
    // from a null pointer.
    Sound.calls.push_back({op, clump, slot, a, b, c, text != nullptr ? text : "", flag});
}

// The codes of the real binding for a missing clump or index and an empty slot.
int Check(const Clump* clump, int slot, bool needsSound) {
    // The order of the tests matters: Slot creates an entry for a key it has not seen, so the
    // clump and index are settled before it is called. A slot equal to kSoundSlotCount is already
    // out of range. With needsSound set, asking about an untouched slot leaves an unfilled entry
    // in the map.
    if (clump == nullptr) {
        return kSlotNoClump;
    }
    if (slot < 0 || slot >= kSoundSlotCount) {
        return kSlotBadIndex;
    }
    if (needsSound && !Sound.Slot(clump, slot).filled) {
        return kSlotEmpty;
    }
    return kSlotDone;
}

int Empty(Clump* clump, int slot) {
    // An empty slot passes here, so emptying it twice succeeds both times.
    if (int code = Check(clump, slot, false); code != kSlotDone) {
        return code;
    }
    rulestest::SlotState& state = Sound.Slot(clump, slot);
    // Assigning a fresh state drops everything at once: filled, playing and looping go false, the
    // volume returns to 1.0, and the path and pair levels are forgotten.
    state = rulestest::SlotState{};
    return kSlotDone;
}

// Needs a filled slot. Nothing here ends a sound by itself, so even an unlooped one counts as
// playing until it is stopped or its slot is emptied.
int Play(Clump* clump, int slot, int loop) {
    if (int code = Check(clump, slot, true); code != kSlotDone) {
        return code;
    }
    rulestest::SlotState& state = Sound.Slot(clump, slot);
    state.playing = true;
    state.looping = loop != 0;
    return kSlotDone;
}

// Stopping an empty slot succeeds, unlike playing one. The looping flag keeps its last value.
int Stop(Clump* clump, int slot) {
    if (int code = Check(clump, slot, false); code != kSlotDone) {
        return code;
    }
    Sound.Slot(clump, slot).playing = false;
    return kSlotDone;
}

// A refused call changes nothing yet still answers kSlotDone, even for a null clump, so a test has
// to look at the slot's volume or at the log to see what happened.
int Volume(Clump* clump, int slot, float volume) {
    if (Check(clump, slot, true) != kSlotDone) {
        return kSlotDone;
    }
    Sound.Slot(clump, slot).volume = volume;
    return kSlotDone;
}

bool Playing(Clump* clump, int slot) {
    return Check(clump, slot, true) == kSlotDone && Sound.Slot(clump, slot).playing;
}

} // namespace

int ReleaseSlotSound(Clump* clump, int slot) {
    Log("ReleaseSlotSound", clump, slot);
    return Empty(clump, slot);
}

int DiscardSlotSound(Clump* clump, int slot) {
    Log("DiscardSlotSound", clump, slot);
    return Empty(clump, slot);
}

// Emptying comes before Fill because it resets the filled flag; it also removes the pairs of the
// previous buffer.
int CreateSlotPairBuffer(Clump* clump, int slot) {
    Log("CreateSlotPairBuffer", clump, slot);
    if (int code = Empty(clump, slot); code != kSlotDone) {
        return code;
    }
    Sound.Fill(clump, slot);
    return kSlotDone;
}

int AddSlotWavePair(Clump* clump, int slot, const char* dryPath, const char* wetPath,
                    const char* pairName) {
    // The log keeps the dry path as text and only whether there was a wet path, as flag 1 or 0.
    // The pair name goes into the slot's levels instead, where a new pair starts silent at 0 and
    // 0.
    Log("AddSlotWavePair", clump, slot, 0.0f, 0.0f, 0.0f, dryPath, wetPath != nullptr ? 1 : 0);
    if (int code = Check(clump, slot, true); code != kSlotDone) {
        return code;
    }
    Sound.Slot(clump, slot).levels[pairName] = {0.0f, 0.0f};
    return kSlotDone;
}

int SetSlotPairVolumes(Clump* clump, int slot, float first, float second, const char* pairName) {
    Log("SetSlotPairVolumes", clump, slot, first, second, 0.0f, pairName);
    if (int code = Check(clump, slot, true); code != kSlotDone) {
        return code;
    }
    // A pair name that was not added before is simply created here, so the levels show what was
    // set and do not prove that the pair exists.
    Sound.Slot(clump, slot).levels[pairName] = {first, second};
    return kSlotDone;
}

// The pair name is only logged; playing is tracked for the slot as a whole.
int PlaySlotSoundAndCommit(Clump* clump, int slot, const char* pairName, int loop) {
    Log("PlaySlotSoundAndCommit", clump, slot, 0.0f, 0.0f, 0.0f, pairName, loop);
    return Play(clump, slot, loop);
}

int StopSlotSoundAndCommit(Clump* clump, int slot, const char* pairName) {
    Log("StopSlotSoundAndCommit", clump, slot, 0.0f, 0.0f, 0.0f, pairName);
    return Stop(clump, slot);
}

int SetSlotPairDiffuseRatio(Clump* clump, int slot, float ratio, const char* pairName) {
    Log("SetSlotPairDiffuseRatio", clump, slot, ratio, 0.0f, 0.0f, pairName);
    // The ratio is kept in the log alone, so a test finds it there as argument a.
    return Check(clump, slot, true);
}

int SetSlotPairDistance(Clump* clump, int slot, const char* pairName, float minDistance,
                        float maxDistance, float rollOff) {
    Log("SetSlotPairDistance", clump, slot, minDistance, maxDistance, rollOff, pairName);
    return Check(clump, slot, true);
}

int LoadSlotSound(Clump* clump, int slot, const char* wavPath) {
    Log("LoadSlotSound", clump, slot, 0.0f, 0.0f, 0.0f, wavPath);
    if (int code = Empty(clump, slot); code != kSlotDone) {
        return code;
    }
    Sound.Fill(clump, slot);
    Sound.Slot(clump, slot).path = wavPath;
    return kSlotDone;
}

// Channels share the numbering of slots, so channel 2 and slot 2 of one clump are the same state.
int LoadSectorChannel(Clump* clump, int channel, const char* wavPath) {
    Log("LoadSectorChannel", clump, channel, 0.0f, 0.0f, 0.0f, wavPath);
    if (int code = Empty(clump, channel); code != kSlotDone) {
        return code;
    }
    Sound.Fill(clump, channel);
    Sound.Slot(clump, channel).path = wavPath;
    return kSlotDone;
}

int StartSlotSound(Clump* clump, int slot, int loop) {
    Log("StartSlotSound", clump, slot, 0.0f, 0.0f, 0.0f, nullptr, loop);
    return Play(clump, slot, loop);
}

int StartSlotSoundAndCommit(Clump* clump, int slot, int loop) {
    Log("StartSlotSoundAndCommit", clump, slot, 0.0f, 0.0f, 0.0f, nullptr, loop);
    return Play(clump, slot, loop);
}

int StopSlotSound(Clump* clump, int slot) {
    Log("StopSlotSound", clump, slot);
    return Stop(clump, slot);
}

int StopSlotSoundUnchecked(Clump* clump, int slot) {
    Log("StopSlotSoundUnchecked", clump, slot);
    return Stop(clump, slot);
}

int SetSlotVolume(Clump* clump, int slot, float volume) {
    Log("SetSlotVolume", clump, slot, volume);
    return Volume(clump, slot, volume);
}

int SetSlotVolumeUnchecked(Clump* clump, int slot, float volume) {
    Log("SetSlotVolumeUnchecked", clump, slot, volume);
    return Volume(clump, slot, volume);
}

// As the real binding answers it: 1.0 for an empty slot, and for a volume of exactly 2.0.
float GetSlotVolume(Clump* clump, int slot) {
    // A null clump and an index out of range also answer 1.0, since Check refuses them like an
    // empty slot.
    if (Check(clump, slot, true) != kSlotDone) {
        return 1.0f;
    }
    const float volume = Sound.Slot(clump, slot).volume;
    return volume == 2.0f ? 1.0f : volume;
}

int SetSlotDistance(Clump* clump, int slot, float minDistance, float maxDistance, float rollOff) {
    Log("SetSlotDistance", clump, slot, minDistance, maxDistance, rollOff);
    return Check(clump, slot, true);
}

// The byte offset travels in the log's flag field.
int SetSlotPlayPositionAndCommit(Clump* clump, int slot, int byteOffset) {
    Log("SetSlotPlayPositionAndCommit", clump, slot, 0.0f, 0.0f, 0.0f, nullptr, byteOffset);
    return Check(clump, slot, true);
}

bool IsSlotPlaying(Clump* clump, int slot) {
    return Playing(clump, slot);
}

bool IsSlotPairPlaying(Clump* clump, int slot, const char* /*pairName*/) {
    return Playing(clump, slot);
}

bool SlotHasSound(Clump* clump, int slot) {
    return Check(clump, slot, true) == kSlotDone;
}

// A prompt asked for while another plays is logged but does not join prompts, so comparing the two
// lists shows which requests were dropped. A test sets promptPlaying to false to let the next one
// start.
int PlayPrompt(const char* wavPath) {
    Log("PlayPrompt", nullptr, 0, 0.0f, 0.0f, 0.0f, wavPath);
    if (!Sound.promptPlaying) {
        Sound.prompts.push_back(wavPath);
        Sound.promptPlaying = true;
    }
    return 0;
}

bool IsPromptPlaying() {
    return Sound.promptPlaying;
}
