#pragma once
// The keyboard menu's state over time, which the key handler (GameEvents) sets and the frame
// (GameFrame) reads: the menu states, quitting and its delay, and the walking that a jump holds.
//
// Thread safety: the game core's thread only.

#include <cstdint>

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

// Quitting begins at nowMs (ms of ReadAppTimer): Esc in the title menu and the game over.
void BeginQuitting(std::uint32_t nowMs);
// Ends the program kQuitDelayMs after quitting began, whatever the count shows: sends AppQuit.
void RunQuitTest();
// The game update's call before its resting rule: once the jump's kick has acted and the player
// stands on a floor without rising, the walking that the jump began ends.
void EndJumpWalkOnLanding();
