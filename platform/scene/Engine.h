#pragma once
// The scene kit's engine life: initialise, open on a window, choose a device subsystem and a
// video mode, start, stop, close, terminate. The game core's skeleton runs these in a fixed
// sequence at start-up and shutdown.
//
// Every operation answers true on success and false on failure; none throws.
// Thread safety: the game core's thread only.
//
// Tests watch the sequence and make chosen steps fail through SetEngineTestHooks.

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;

namespace platform::scene {

// One device subsystem (the kit draws with OpenGL into the SDL2 window; there is one).
struct SubSystemInfo {
    std::string name;
};

// One video mode. Bit 0 of flags: full screen.
struct VideoModeInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::uint32_t flags = 0;
};
constexpr std::uint32_t kVideoModeFullScreen = 0x1;

// Initialise the kit. memoryHooks must be null (the kit allocates by itself); options is the
// caller's option word, kept for the caller's sake.
bool EngineInit(const void* memoryHooks, std::uint32_t options);
// Size of the kit's resource arena in bytes.
bool SetResourceArenaSize(std::uint32_t bytes);
// Open the kit on a window. A null window opens it without display: nothing is drawn, but
// worlds, clumps, collision, streams and splines all work. A window must have been created with
// SDL_WINDOW_OPENGL (the kit draws through an OpenGL context that EngineStart makes on it);
// another window is refused. Mode 0 is the window as it is; the display's modes follow as
// full-screen modes, which EngineStart enters and EngineStop leaves.
bool EngineOpen(SDL_Window* window);

int GetNumSubSystems();
bool GetSubSystemInfo(int index, SubSystemInfo* info);
int GetCurrentSubSystem();
bool SetSubSystem(int index);

int GetNumVideoModes();
bool GetVideoModeInfo(int index, VideoModeInfo* info);
int GetCurrentVideoMode();
bool SetVideoMode(int index);

// Starting makes the OpenGL context and asks its driver to show each raster at the display's
// next refresh (a swap interval of one), so that showing waits for the display where it can.
bool EngineStart();
bool EngineStop();
bool EngineClose();
bool EngineTerm();

// Whether the driver took the swap interval of one that EngineStart asked for. A driver that
// refuses it shows every raster at once (Mesa's under Xvfb does); one that takes it may still
// not wait (a software renderer, a window the display does not show), which only the time that
// frames take can tell. False while the kit is not started on a window.
bool SwapIntervalTaken();
// The refresh period of the display that shows the kit's window in milliseconds; 0 when the
// display does not tell (Xvfb does not) or the kit has no window.
double DisplayRefreshPeriodMs();

// Test hooks. onCall, when set, is told the name of every engine-life operation above as it is
// called ("EngineInit", "EngineOpen", "SetSubSystem", ...). shouldFail, when set and answering
// true for a name, makes that operation fail without doing anything.
struct EngineTestHooks {
    std::function<void(const char* operation)> onCall;
    std::function<bool(const char* operation)> shouldFail;
};
void SetEngineTestHooks(EngineTestHooks hooks);

} // namespace platform::scene
