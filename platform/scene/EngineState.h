#pragma once
// The engine life's state as the rest of the kit sees it (kit-internal; callers use Engine.h).
// Thread safety: the game core's thread only.

struct SDL_Window;

namespace platform::scene::detail {

// The window the kit was opened on, or null when it was opened without display or is closed.
SDL_Window* EngineWindow();
// True between a successful EngineStart and EngineStop with a window: the OpenGL context exists
// and is current, so drawing operations reach the screen.
bool EngineCanDraw();
// Counts the OpenGL contexts made so far; objects made in an older context are remade.
unsigned EngineContextNumber();
// True between a successful EngineInit and EngineTerm.
bool EngineInitialised();

} // namespace platform::scene::detail
