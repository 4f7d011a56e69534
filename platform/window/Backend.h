#pragma once
// What a window-system backend provides: native windows, the events of the system turned into
// messages, a clock, the cursor and message boxes. The window system (Window.cpp) keeps classes,
// the queue and the timers itself and asks the backend only for these.
//
// Thread safety: the window thread only, like the window system.

#include "platform/window/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::window {

// One window as the window system keeps it. The backend may hang its own data on `native`.
struct WindowObject {
    std::string className;
    WindowProc procedure = nullptr;
    std::string title;
    std::uint32_t style = 0;
    int x = 0;
    int y = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool visible = false;
    bool topmost = false;
    bool acceptsDrops = false;
    void* native = nullptr;
};

struct DropObject {
    std::vector<std::string> files;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Makes the native window for `window` (whose fields hold the wanted title, style and client
    // size; the backend may correct the position and size). False on failure.
    virtual bool CreateNativeWindow(WindowObject& window) = 0;
    virtual void DestroyNativeWindow(WindowObject& window) = 0;
    virtual void ShowNativeWindow(WindowObject& window, bool show) = 0;
    virtual void ApplyTitle(WindowObject& window) = 0;
    virtual void ApplyStyle(WindowObject& window) = 0;
    virtual void ApplyTopmost(WindowObject& window) = 0;
    virtual void ApplySizeLimits(WindowObject& window, const SizeLimits& limits) = 0;
    virtual void ApplyAcceptDrops(WindowObject& window) = 0;
    // Screen position of the client area's top-left corner.
    virtual Point ClientOrigin(WindowObject& window) = 0;
    virtual SDL_Window* SdlWindow(WindowObject& window) = 0;

    // Appends the messages of every system event that waits, without blocking.
    virtual void Pump(std::vector<Message>& out) = 0;
    // Blocks until a system event waits or timeoutMs has passed (kWaitForever: no time-out).
    virtual void Wait(std::uint32_t timeoutMs) = 0;
    static constexpr std::uint32_t kWaitForever = UINT32_MAX;
    // Milliseconds of the backend's clock; timers run on it.
    virtual std::uint64_t NowMs() = 0;

    virtual void WarpCursor(int screenX, int screenY) = 0;
    virtual void ShowSystemCursor(bool visible) = 0;
    virtual void Capture(WindowObject* window) = 0;
    virtual void FreeCursorClip() = 0;
    virtual int ShowMessageBox(const std::string& text, const std::string& caption,
                               std::uint32_t flags) = 0;

    // Called by the window system when a window goes, so that the backend drops its references.
    virtual void Forget(WindowObject& window) { (void)window; }
};

} // namespace platform::window
