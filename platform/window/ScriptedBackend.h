#pragma once
// The test backend of the window system: no display. Tests post the messages that the system
// would send; the backend records what the program showed (boxes, titles, cursor moves) and keeps
// a virtual clock that a wait moves on to the next timer, so timers run without real waiting.
//
// Thread safety: the window thread (the test's) only.

#include "platform/window/Backend.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace platform::window {

class ScriptedBackend final : public Backend {
public:
    struct BoxRecord {
        std::string text;
        std::string caption;
        std::uint32_t flags = 0;
    };

    // --- What a test posts ---
    // Any message; it reaches the queue at the next peek or wait.
    void Post(const Message& message);
    // A message that the system sends when the virtual clock reaches atMs: a wait that would
    // last beyond that moment ends there, as a real wait ends when a message arrives.
    void PostAt(std::uint64_t atMs, const Message& message);
    // The message of a key going down (wasDown: an auto-repeat) or up.
    static Message KeyMessage(WindowHandle window, int scanCode, bool extended, bool down,
                              bool wasDown = false, bool system = false);
    // A key going down (wasDown: an auto-repeat) or up.
    void PostKey(WindowHandle window, int scanCode, bool extended, bool down, bool wasDown = false,
                 bool system = false);
    void PostMouse(WindowHandle window, MessageType type, int x, int y, std::uintptr_t keyBits = 0);
    // The files of one drop, in the order the system lists them.
    void PostDroppedFiles(WindowHandle window, const std::vector<std::string>& files);
    // The client area changes to width x height.
    void PostSize(WindowHandle window, int width, int height);
    void PostActivate(WindowHandle window, bool active);
    // Moves the virtual clock on.
    void AdvanceMs(std::uint64_t ms) { nowMs_ += ms; }

    // --- What the program did ---
    const std::vector<BoxRecord>& Boxes() const { return boxes_; }
    const std::vector<Point>& CursorWarps() const { return warps_; }
    bool CursorVisible() const { return cursorVisible_; }
    WindowObject* Captured() const { return captured_; }
    int ClipFrees() const { return clipFrees_; }
    // Milliseconds the program waited in total.
    std::uint64_t WaitedMs() const { return waitedMs_; }
    // Where the client area lies on the virtual screen.
    void SetClientOrigin(Point origin) { origin_ = origin; }
    // Makes the next window creation fail.
    void FailNextCreate() { failNextCreate_ = true; }
    // The last size limits applied to any window.
    const SizeLimits& LastSizeLimits() const { return lastLimits_; }

    // --- Backend ---
    bool CreateNativeWindow(WindowObject& window) override;
    void DestroyNativeWindow(WindowObject& window) override { (void)window; }
    void ShowNativeWindow(WindowObject& window, bool show) override;
    void ApplyTitle(WindowObject& window) override { (void)window; }
    void ApplyStyle(WindowObject& window) override { (void)window; }
    void ApplyTopmost(WindowObject& window) override { (void)window; }
    void ApplySizeLimits(WindowObject& window, const SizeLimits& limits) override;
    void ApplyAcceptDrops(WindowObject& window) override { (void)window; }
    Point ClientOrigin(WindowObject& window) override;
    SDL_Window* SdlWindow(WindowObject& window) override;
    void Pump(std::vector<Message>& out) override;
    // With nothing posted, the virtual clock moves on by the time-out or to the next message
    // posted for a later moment, whichever comes first (a wait without either returns at once,
    // so a test never hangs).
    void Wait(std::uint32_t timeoutMs) override;
    std::uint64_t NowMs() override { return nowMs_; }
    void WarpCursor(int screenX, int screenY) override;
    void ShowSystemCursor(bool visible) override { cursorVisible_ = visible; }
    void Capture(WindowObject* window) override { captured_ = window; }
    void FreeCursorClip() override { ++clipFrees_; }
    int ShowMessageBox(const std::string& text, const std::string& caption,
                       std::uint32_t flags) override;
    void Forget(WindowObject& window) override;

private:
    std::deque<Message> posted_;
    std::multimap<std::uint64_t, Message> later_; // by the moment they are sent
    std::vector<BoxRecord> boxes_;
    std::vector<Point> warps_;
    std::uint64_t nowMs_ = 1000;
    std::uint64_t waitedMs_ = 0;
    bool cursorVisible_ = true;
    WindowObject* captured_ = nullptr;
    int clipFrees_ = 0;
    Point origin_{100, 50};
    bool failNextCreate_ = false;
    SizeLimits lastLimits_;
};

// SetBackend with a fresh scripted backend; answers it (owned by the window system).
ScriptedBackend& UseScriptedBackend();

} // namespace platform::window
