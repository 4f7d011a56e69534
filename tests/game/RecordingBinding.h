#pragma once
// A recording sound binding for the rules' tests: the slot and prompt operations of
// game/SoundBinding.h that the rules call, defined here in place of the real binding (the test
// program links these before the game library, so the real binding's object is never pulled
// in). Every call is logged in order; each slot keeps the little state the rules read back
// (filled, playing, volume, pair levels), and the prompt plays until the test ends it.

#include "platform/scene/Clump.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rulestest {

struct SoundCall {
    std::string op;
    const platform::scene::Clump* clump = nullptr;
    int slot = 0;
    float a = 0.0f;   // the first float argument (volume, first level, min distance, ratio ...)
    float b = 0.0f;   // the second
    float c = 0.0f;   // the third
    std::string text; // pair name or path
    int flag = 0;     // loop flag or byte offset
};

struct SlotState {
    bool filled = false;
    bool playing = false;
    bool looping = false;
    float volume = 1.0f;
    std::string path;
    std::map<std::string, std::pair<float, float>> levels; // pair name: first, second
};

struct RecordingBinding {
    std::vector<SoundCall> calls;
    std::map<std::pair<const platform::scene::Clump*, int>, SlotState> slots;
    std::vector<std::string> prompts; // prompts that started playing, in order
    bool promptPlaying = false;

    SlotState& Slot(const platform::scene::Clump* clump, int slot) { return slots[{clump, slot}]; }
    // Marks the slot as holding a buffer, as a loader would have left it.
    void Fill(const platform::scene::Clump* clump, int slot) { Slot(clump, slot).filled = true; }
    // The calls of one operation, in order.
    std::vector<SoundCall> Calls(const std::string& op) const;
    // The operation names of every call, in order.
    std::vector<std::string> Ops() const;
    void Clear() { *this = RecordingBinding{}; }
};

extern RecordingBinding Sound;

} // namespace rulestest
