/*
 * Holds one engine life for the whole process and moves it through its stages, each operation
 * checking the current stage and answering false when called out of order. The public operations
 * first pass through Refused, which lets test hooks see or fail the call before any state is
 * touched; the two display queries and the detail functions skip it. Opening records the window
 * and lists its modes, choosing only stores an index, and starting acts on that index and makes
 * the OpenGL context. Stopping and closing undo this in reverse, and the detail functions show the
 * result to the rest of the kit.
 */
#include "platform/scene/Engine.h"

#include "platform/scene/EngineState.h"
#include "platform/scene/Texture.h"

#include <SDL.h>

#include <utility>
#include <vector>

namespace platform::scene {
namespace {

// The engine life runs in one order: initialised, opened, started, and back the same way.
enum class Stage { Terminated, Initialised, Opened, Started };

// The window is borrowed: it is dropped on close and never destroyed here, so it has to outlive
// the stretch from EngineOpen to EngineClose. The GL context is owned, made in EngineStart and
// deleted in EngineStop. The hooks and contextNumber outlast EngineTerm.
struct EngineLife {
    Stage stage = Stage::Terminated;
    std::uint32_t options = 0;
    std::uint32_t resourceArenaBytes = 0;
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    bool swapIntervalTaken = false;
    unsigned contextNumber = 0;
    std::vector<VideoModeInfo> videoModes;
    int currentVideoMode = 0;
    EngineTestHooks hooks;
};

// Built on first use, so hooks can be installed before EngineInit.
EngineLife& Life() {
    static EngineLife life;
    return life;
}

// Tells the test hook about the call and answers whether the hook wants it to fail.
bool Refused(const char* operation) {
    EngineLife& life = Life();
    if (life.hooks.onCall) {
        life.hooks.onCall(operation);
    }
    // An empty std::function throws when called, hence the test before each call.
    return life.hooks.shouldFail && life.hooks.shouldFail(operation);
}

// Mode 0 is the window as it is; the display's own modes follow as full-screen modes. Without a
// window there is a single 640 x 480 mode so that the device choice runs the same way.
std::vector<VideoModeInfo> ListVideoModes(SDL_Window* window) {
    std::vector<VideoModeInfo> modes;
    VideoModeInfo windowed{640, 480, 32, 0};
    if (window == nullptr) {
        modes.push_back(windowed);
        return modes;
    }
    SDL_GetWindowSize(window, &windowed.width, &windowed.height);
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode desktop;
    if (display >= 0 && SDL_GetDesktopDisplayMode(display, &desktop) == 0) {
        windowed.depth = static_cast<std::int32_t>(SDL_BITSPERPIXEL(desktop.format));
    }
    modes.push_back(windowed);
    // SDL answers a negative count on error, which leaves the loop unentered and only the windowed
    // mode in the list.
    int count = display >= 0 ? SDL_GetNumDisplayModes(display) : 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0) {
            // A skipped mode shifts the later ones down: if the second of three cannot be read,
            // the third lands at index 2 instead of 3. An index in this list therefore can't be
            // handed back to SDL as its own mode index.
            continue;
        }
        modes.push_back({mode.w, mode.h, static_cast<std::int32_t>(SDL_BITSPERPIXEL(mode.format)),
                         kVideoModeFullScreen});
    }
    return modes;
}

bool EnterFullScreen(SDL_Window* window, const VideoModeInfo& info) {
    // Only the size is asked for. Format and refresh rate stay zero, which leaves SDL to fall back
    // on the desktop's.
    SDL_DisplayMode wanted{};
    wanted.w = info.width;
    wanted.h = info.height;
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode closest;
    if (display < 0 || SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr) {
        return false;
    }
    // The display mode is set first because SDL applies it when the window goes full screen.
    return SDL_SetWindowDisplayMode(window, &closest) == 0 &&
           SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

} // namespace

bool EngineInit(const void* memoryHooks, std::uint32_t options) {
    if (Refused("EngineInit")) {
        return false;
    }
    EngineLife& life = Life();
    // A second EngineInit without an EngineTerm between fails and keeps the first call's options.
    if (life.stage != Stage::Terminated || memoryHooks != nullptr) {
        return false;
    }
    life.stage = Stage::Initialised;
    life.options = options;
    return true;
}

bool SetResourceArenaSize(std::uint32_t bytes) {
    if (Refused("SetResourceArenaSize")) {
        return false;
    }
    EngineLife& life = Life();
    if (life.stage == Stage::Terminated) {
        return false;
    }
    // The kit allocates as it goes; the arena size is kept only as the caller's budget.
    life.resourceArenaBytes = bytes;
    return true;
}

bool EngineOpen(SDL_Window* window) {
    if (Refused("EngineOpen")) {
        return false;
    }
    EngineLife& life = Life();
    if (life.stage != Stage::Initialised) {
        return false;
    }
    // Drawing needs an OpenGL context on the window, which SDL can only make for a window
    // created with SDL_WINDOW_OPENGL.
    if (window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        SDL_SetError("the scene kit needs a window created with SDL_WINDOW_OPENGL");
        return false;
    }
    life.window = window;
    life.videoModes = ListVideoModes(window);
    life.currentVideoMode = 0;
    life.stage = Stage::Opened;
    return true;
}

int GetNumSubSystems() {
    // Stage is compared by order, so this holds both when opened and when started; reordering the
    // enumerators would break such tests.
    if (Refused("GetNumSubSystems") || Life().stage < Stage::Opened) {
        return 0;
    }
    return 1;
}

bool GetSubSystemInfo(int index, SubSystemInfo* info) {
    if (Refused("GetSubSystemInfo")) {
        return false;
    }
    if (Life().stage < Stage::Opened || index != 0 || info == nullptr) {
        return false;
    }
    info->name = Life().window != nullptr ? "OpenGL" : "Headless";
    return true;
}

int GetCurrentSubSystem() {
    if (Refused("GetCurrentSubSystem") || Life().stage < Stage::Opened) {
        return -1;
    }
    return 0;
}

bool SetSubSystem(int index) {
    if (Refused("SetSubSystem")) {
        return false;
    }
    // Unlike the getters, the setters need exactly the opened stage: once started, the choice is
    // fixed until EngineStop.
    return Life().stage == Stage::Opened && index == 0;
}

int GetNumVideoModes() {
    if (Refused("GetNumVideoModes") || Life().stage < Stage::Opened) {
        return 0;
    }
    return static_cast<int>(Life().videoModes.size());
}

bool GetVideoModeInfo(int index, VideoModeInfo* info) {
    if (Refused("GetVideoModeInfo")) {
        return false;
    }
    EngineLife& life = Life();
    if (life.stage < Stage::Opened || info == nullptr || index < 0 ||
        index >= static_cast<int>(life.videoModes.size())) {
        return false;
    }
    *info = life.videoModes[static_cast<std::size_t>(index)];
    return true;
}

int GetCurrentVideoMode() {
    if (Refused("GetCurrentVideoMode") || Life().stage < Stage::Opened) {
        return -1;
    }
    return Life().currentVideoMode;
}

bool SetVideoMode(int index) {
    if (Refused("SetVideoMode")) {
        return false;
    }
    EngineLife& life = Life();
    if (life.stage != Stage::Opened || index < 0 ||
        index >= static_cast<int>(life.videoModes.size())) {
        return false;
    }
    // Nothing changes on screen yet; EngineStart reads the index.
    life.currentVideoMode = index;
    return true;
}

bool EngineStart() {
    if (Refused("EngineStart")) {
        return false;
    }
    EngineLife& life = Life();
    if (life.stage != Stage::Opened) {
        return false;
    }
    if (life.window != nullptr) {
        // The index is in range: EngineOpen resets it to 0, the list always holds at least the
        // windowed mode, and SetVideoMode checks its bounds.
        const VideoModeInfo& mode =
            life.videoModes[static_cast<std::size_t>(life.currentVideoMode)];
        if ((mode.flags & kVideoModeFullScreen) != 0 && !EnterFullScreen(life.window, mode)) {
            return false;
        }
        // SDL reads these attributes when it creates the context, so they come before it.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        life.glContext = SDL_GL_CreateContext(life.window);
        if (life.glContext == nullptr) {
            return false;
        }
        SDL_GL_MakeCurrent(life.window, life.glContext);
        // The interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
        life.swapIntervalTaken = SDL_GL_SetSwapInterval(1) == 0;
        // Never reset, so start, stop, start gives 1 and then 2, and an object stamped 1 is known
        // to be stale. A start without a window leaves it alone.
        ++life.contextNumber;
    }
    life.stage = Stage::Started;
    return true;
}

bool EngineStop() {
    if (Refused("EngineStop")) {
        return false;
    }
    EngineLife& life = Life();
    if (life.stage != Stage::Started) {
        return false;
    }
    if (life.glContext != nullptr) {
        // The context is released from the thread before it is deleted.
        SDL_GL_MakeCurrent(life.window, nullptr);
        SDL_GL_DeleteContext(life.glContext);
        life.glContext = nullptr;
        life.swapIntervalTaken = false;
    }
    // Asks the window itself, not the chosen mode, so a window that was made full screen elsewhere
    // is also returned to windowed.
    if (life.window != nullptr && (SDL_GetWindowFlags(life.window) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(life.window, 0);
    }
    // Back to opened, so another mode can be chosen and the engine started again.
    life.stage = Stage::Opened;
    return true;
}

bool EngineClose() {
    if (Refused("EngineClose")) {
        return false;
    }
    EngineLife& life = Life();
    if (life.stage != Stage::Opened) {
        return false;
    }
    life.window = nullptr;
    life.videoModes.clear();
    life.currentVideoMode = 0;
    life.stage = Stage::Initialised;
    return true;
}

bool EngineTerm() {
    if (Refused("EngineTerm")) {
        return false;
    }
    EngineLife& life = Life();
    if (life.stage != Stage::Initialised) {
        return false;
    }
    life.stage = Stage::Terminated;
    life.resourceArenaBytes = 0;
    UnregisterImageFormats();
    return true;
}

bool SwapIntervalTaken() {
    const EngineLife& life = Life();
    return life.stage == Stage::Started && life.swapIntervalTaken;
}

// Needs only an open window, not a started engine. SDL gives a rate of 0 when it is unknown; 60 Hz
// gives about 16.67 ms.
double DisplayRefreshPeriodMs() {
    SDL_Window* window = Life().window;
    SDL_DisplayMode mode{};
    if (window == nullptr || SDL_GetWindowDisplayMode(window, &mode) != 0 ||
        mode.refresh_rate <= 0) {
        return 0.0;
    }
    return 1000.0 / mode.refresh_rate;
}

// Replaces both hooks at once; a default-constructed value removes them.
void SetEngineTestHooks(EngineTestHooks hooks) {
    Life().hooks = std::move(hooks);
}

namespace detail {

SDL_Window* EngineWindow() {
    return Life().window;
}
// Goes by the context, not the stage, so an engine started without a window answers false.
bool EngineCanDraw() {
    return Life().glContext != nullptr;
}
unsigned EngineContextNumber() {
    return Life().contextNumber;
}
bool EngineInitialised() {
    return Life().stage != Stage::Terminated;
}

} // namespace detail
} // namespace platform::scene
