#pragma once
// The real window-system backend: SDL2 video. SDL video is started when the first window is made
// (on a driver that shows windows only; see VideoDriver.h) and stays up until the process ends.
// Message boxes that SDL cannot show (no display) go to standard error, so that a program without a
// display reports its fault instead of hanging.
//
// Thread safety: the window thread only.

#include "platform/window/Backend.h"

#include <SDL2/SDL_events.h>

#include <map>
#include <vector>

namespace platform::window {

class SdlBackend final : public Backend {
public:
    SdlBackend() = default;
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool CreateNativeWindow(WindowObject& window) override;
    void DestroyNativeWindow(WindowObject& window) override;
    void ShowNativeWindow(WindowObject& window, bool show) override;
    void ApplyTitle(WindowObject& window) override;
    void ApplyStyle(WindowObject& window) override;
    void ApplyTopmost(WindowObject& window) override;
    void ApplySizeLimits(WindowObject& window, const SizeLimits& limits) override;
    void ApplyAcceptDrops(WindowObject& window) override;
    Point ClientOrigin(WindowObject& window) override;
    SDL_Window* SdlWindow(WindowObject& window) override;

    void Pump(std::vector<Message>& out) override;
    void Wait(std::uint32_t timeoutMs) override;
    std::uint64_t NowMs() override;

    void WarpCursor(int screenX, int screenY) override;
    void ShowSystemCursor(bool visible) override;
    void Capture(WindowObject* window) override;
    void FreeCursorClip() override;
    int ShowMessageBox(const std::string& text, const std::string& caption,
                       std::uint32_t flags) override;
    void Forget(WindowObject& window) override;

private:
    bool StartVideo();
    WindowObject* FindWindow(std::uint32_t windowId) const;
    void Translate(const SDL_Event& event, std::vector<Message>& out);

    bool videoStarted_ = false;
    std::map<std::uint32_t, WindowObject*> windowsById_;
    // Events taken by Wait, handed out by the next Pump.
    std::vector<SDL_Event> waited_;
    // Files of a drop in progress, by window id.
    std::map<std::uint32_t, DropObject*> drops_;
};

} // namespace platform::window
