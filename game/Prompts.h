#pragma once
// The spoken prompts: the WAV files that the keyboard menu and the frame play, and the tables
// that choose a prompt by a value (the instruments missing, the energy, the score).
//
// Sections: the menu's prompts; the frame's prompts; prompts by value.
//
// Thread safety: constant data and functions without state, from any thread.

#include <cstddef>

// --- The menu's prompts -------------------------------------------------------------------------

inline constexpr char kPromptEsc[] = "UMV\\Wave\\speak\\keypress\\esc01.wav";
inline constexpr char kPromptTitle[] = "UMV\\Wave\\speak\\keypress\\start01.wav";
inline constexpr char kPromptQuit[] = "UMV\\Wave\\speak\\keypress\\Spillet afsluttes.wav";
inline constexpr char kPromptResume[] = "UMV\\Wave\\speak\\keypress\\game02.wav";
inline constexpr char kPromptPlay[] = "UMV\\Wave\\speak\\keypress\\game01.wav";
inline constexpr char kPromptHelp[] = "UMV\\Wave\\speak\\keypress\\help01.wav";
inline constexpr char kPromptTask[] = "UMV\\Wave\\speak\\keypress\\task01.wav";

// --- The frame's prompts: loading, the start of play and the game over -------------------------

inline constexpr char kPromptIntro[] = "UMV\\Wave\\speak\\keypress\\intro01.wav";
inline constexpr char kPromptStart[] = "UMV\\Wave\\speak\\keypress\\start02.wav";
inline constexpr char kPromptGameOver[] = "UMV\\Wave\\speak\\energy11.wav";

// --- Prompts by value ---------------------------------------------------------------------------

// A table of prompts by value, highest band first: the prompt of the first band whose lowest
// value the value reaches, or `below` when it reaches none. A null prompt says nothing.
template <typename Value> struct PromptBand {
    Value lowest;
    const char* prompt;
};
template <typename Value, std::size_t Count>
const char* BandedPrompt(const PromptBand<Value> (&bands)[Count], Value value, const char* below) {
    for (const PromptBand<Value>& band : bands) {
        if (value >= band.lowest) {
            return band.prompt;
        }
    }
    return below;
}

// The prompt for the number of band players still missing (1..5, or 0 for the whole band);
// null for any other count.
const char* MissingInstrumentPrompt(int missing);
// The prompt for an energy level; null at 90 and above.
const char* EnergyPrompt(int energy);

// The score prompt for a score compared as an unsigned number; null for 0 and 200 and above.
const char* ScorePrompt(unsigned score);
