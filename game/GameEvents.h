#pragma once
// The game's answer to the application events and its keyboard handler. HandleAppEvent is
// offered every routed event first and gets the mouse events through the mouse slot; HandleKey
// sits in the keyboard slot and runs the small menu the player hears (playing, paused, title,
// quitting), speaks the help, task, missing-instrument and energy prompts and turns the arrows
// and Enter into the player's walking, turning and jumping requests.
//
// Sections: menu states and key flags; handlers; prompts.
//
// Thread safety: the game core's thread only.

#include "game/skeleton.h"

#include <cstddef>

// --- Menu states and key flags ------------------------------------------------------------------

// Values of MenuState (records.h); any larger value means quitting and holds the seconds left
// at the moment the player quit.
constexpr int kMenuPlaying = 0;
constexpr int kMenuPaused = 1;
constexpr int kMenuTitle = 2;

// WalkKeyHeld (Up, Down or the jump) and TurnKeyHeld (Left or Right), which the rules read too,
// are in records.h.

// --- Handlers -----------------------------------------------------------------------------------

// Answers kEventHandled, kEventFailed or kEventNotHandled, as the router expects.
int HandleAppEvent(AppEvent event, void* data);
// Key down and key up (KeyEventData): kEventHandled when the key means something in the game,
// else kEventNotHandled.
int HandleKey(AppEvent event, void* data);
// Offered every key going down before the menu; true takes the key. The program installs the
// editor's key handler here; null (the default) offers nothing.
extern bool (*EditorKeyHook)(int keyCode);
// HandleKey into the keyboard slot, HandleAppEvent into the mouse slot; true.
bool AttachInputHandlers();
// Ends the program about three seconds after the player quit or the game was lost: sends
// AppQuit once MenuState, holding the seconds left at that moment, is more than 2 above them.
void RunQuitTest();

// --- Prompts ------------------------------------------------------------------------------------

inline constexpr char kPromptEsc[] = "UMV\\Wave\\speak\\keypress\\esc01.wav";
inline constexpr char kPromptTitle[] = "UMV\\Wave\\speak\\keypress\\start01.wav";
inline constexpr char kPromptQuit[] = "UMV\\Wave\\speak\\keypress\\Spillet afsluttes.wav";
inline constexpr char kPromptResume[] = "UMV\\Wave\\speak\\keypress\\game02.wav";
inline constexpr char kPromptPlay[] = "UMV\\Wave\\speak\\keypress\\game01.wav";
inline constexpr char kPromptHelp[] = "UMV\\Wave\\speak\\keypress\\help01.wav";
inline constexpr char kPromptTask[] = "UMV\\Wave\\speak\\keypress\\task01.wav";

// The prompt for the number of band players still missing (1..5, or 0 for the whole band);
// null for any other count.
const char* MissingInstrumentPrompt(int missing);
// The prompt for an energy level; null at 90 and above.
const char* EnergyPrompt(int energy);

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
