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
#include <cstdint>

// --- Menu states and key flags ------------------------------------------------------------------

// Values of MenuState (records.h). Quitting is a state of its own, timed from the program's
// clock: a value that held the seconds left would read as playing or paused once the count has
// run down, and the game would never end.
constexpr int kMenuPlaying = 0;
constexpr int kMenuPaused = 1;
constexpr int kMenuTitle = 2;
constexpr int kMenuQuitting = 3;

// The program ends this long after the quitting or the game-over prompt began, so that the
// prompt is heard (milliseconds of ReadAppTimer).
constexpr std::uint32_t kQuitDelayMs = 3000;
// When quitting began, in milliseconds of ReadAppTimer; read only while MenuState is quitting.
extern std::uint32_t QuitStartedMs;

// WalkKeyHeld (Up, Down or the jump) and TurnKeyHeld (Left or Right), which the rules read too,
// are in records.h.

// 1 while WalkKeyHeld was set by a jump and no arrow holds it. The footsteps play while the flag
// is set, so the jump's hold ends when the player lands (EndJumpWalkOnLanding): a player who
// cannot see must not hear steps while standing still.
extern int JumpHoldsWalk;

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
// The game update's call before its resting rule: once the jump's kick has acted and the player
// stands on a floor without rising, the walking that the jump began ends.
void EndJumpWalkOnLanding();
// Quitting begins at nowMs (ms of ReadAppTimer): Esc in the title menu and the game over.
void BeginQuitting(std::uint32_t nowMs);
// Ends the program kQuitDelayMs after quitting began, whatever the count shows: sends AppQuit.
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
