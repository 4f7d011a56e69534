#pragma once
// The game's answer to the application events and its keyboard handler. HandleAppEvent is
// offered every routed event first and gets the mouse events through the mouse slot; HandleKey
// sits in the keyboard slot and runs the small menu the player hears (playing, paused, title,
// quitting; its state is in Menu.h), speaks the help, task, missing-instrument and energy
// prompts (Prompts.h) and turns the arrows and Enter into the player's walking, turning and
// jumping requests.
//
// Thread safety: the game core's thread only.

#include "game/skeleton.h"

struct MouseEventData;

// Answers kEventHandled, kEventFailed or kEventNotHandled, as the router expects.
int HandleAppEvent(AppEvent event, void* data);
// Key down and key up (KeyEventData): kEventHandled when the key means something in the game,
// else kEventNotHandled.
int HandleKey(AppEvent event, void* data);
// Offered every key going down before the menu; true takes the key. The program installs the
// editor's key handler here; null (the default) offers nothing.
extern bool (*EditorKeyHook)(int keyCode);
// Handed every mouse event (AppLeftButtonDown, AppLeftButtonUp, AppMouseMove, AppRightButtonDown
// and AppRightButtonUp, with their MouseEventData or null), which HandleAppEvent answers as
// handled either way. The program installs the editor's picking here; null (the default) passes
// nothing on.
extern void (*EditorMouseHook)(int event, const MouseEventData* mouse);
// HandleKey into the keyboard slot, HandleAppEvent into the mouse slot; true.
bool AttachInputHandlers();
