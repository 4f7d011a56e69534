/*
 * Feeds the window system from two stores instead of a display: a queue of messages ready now and
 * a map of messages keyed by the virtual time at which they fall due. Wait only moves the clock;
 * Pump then shifts what has fallen due into the queue and hands the whole queue over. Calls that
 * would act on the screen are recorded for a test to read, or do nothing.
 */
#include "platform/window/ScriptedBackend.h"

#include "platform/window/Window.h"

#include <algorithm>
#include <memory>

namespace platform::window {

void ScriptedBackend::Post(const Message& message) {
    posted_.push_back(message);
}

void ScriptedBackend::PostAt(std::uint64_t atMs, const Message& message) {
    later_.emplace(atMs, message);
}

Message ScriptedBackend::KeyMessage(WindowHandle window, int scanCode, bool extended, bool down,
                                    bool wasDown, bool system) {
    // A release is reported as a key that was down before, whatever wasDown says, because a key
    // can only go up from being held.
    MessageType type = down ? (system ? MessageType::SystemKeyDown : MessageType::KeyDown)
                            : (system ? MessageType::SystemKeyUp : MessageType::KeyUp);
    return {window, type, 0, MakeKeyLParam(scanCode, extended, down ? wasDown : true, !down)};
}

void ScriptedBackend::PostKey(WindowHandle window, int scanCode, bool extended, bool down,
                              bool wasDown, bool system) {
    Post(KeyMessage(window, scanCode, extended, down, wasDown, system));
}

void ScriptedBackend::PostMouse(WindowHandle window, MessageType type, int x, int y,
                                std::uintptr_t keyBits) {
    Post({window, type, keyBits, MakePointLParam(x, y)});
}

void ScriptedBackend::PostDroppedFiles(WindowHandle window, const std::vector<std::string>& files) {
    // The message carries the drop as a pointer in an integer. This backend keeps no pointer to it
    // and does not delete it, so ownership goes with the message.
    auto* drop = new DropObject{files};
    Post({window, MessageType::DropFiles, reinterpret_cast<std::uintptr_t>(drop), 0});
}

void ScriptedBackend::PostSize(WindowHandle window, int width, int height) {
    Post({window, MessageType::Size, 0, MakePointLParam(width, height)});
}

void ScriptedBackend::PostActivate(WindowHandle window, bool active) {
    Post({window, MessageType::Activate, active ? kActivateActive : kActivateInactive, 0});
}

bool ScriptedBackend::CreateNativeWindow(WindowObject& window) {
    // The failure is used up by one call, so the creation after it succeeds again.
    if (failNextCreate_) {
        failNextCreate_ = false;
        return false;
    }
    (void)window;
    return true;
}

void ScriptedBackend::ShowNativeWindow(WindowObject& window, bool show) {
    (void)window;
    (void)show;
}

void ScriptedBackend::ApplySizeLimits(WindowObject& window, const SizeLimits& limits) {
    (void)window;
    lastLimits_ = limits;
}

Point ScriptedBackend::ClientOrigin(WindowObject& window) {
    (void)window;
    return origin_;
}

SDL_Window* ScriptedBackend::SdlWindow(WindowObject& window) {
    (void)window;
    return nullptr;
}

void ScriptedBackend::Pump(std::vector<Message>& out) {
    // Due messages line up behind those already posted, earliest first; those with equal times
    // keep the order in which they were added.
    while (!later_.empty() && later_.begin()->first <= nowMs_) {
        posted_.push_back(later_.begin()->second);
        later_.erase(later_.begin());
    }
    while (!posted_.empty()) {
        out.push_back(posted_.front());
        posted_.pop_front();
    }
}

void ScriptedBackend::Wait(std::uint32_t timeoutMs) {
    if (!posted_.empty()) {
        return;
    }
    // At 1000 with a time-out of 50, a message due at 1020 ends the wait there and adds 20 to
    // waitedMs_; without it the clock goes to 1050. The max keeps an overdue message from turning
    // the clock back.
    std::uint64_t untilMs = timeoutMs == kWaitForever ? nowMs_ : nowMs_ + timeoutMs;
    if (!later_.empty() && (timeoutMs == kWaitForever || later_.begin()->first < untilMs)) {
        untilMs = std::max(nowMs_, later_.begin()->first);
    }
    waitedMs_ += untilMs - nowMs_;
    nowMs_ = untilMs;
}

void ScriptedBackend::WarpCursor(int screenX, int screenY) {
    warps_.push_back({screenX, screenY});
}

int ScriptedBackend::ShowMessageBox(const std::string& text, const std::string& caption,
                                    std::uint32_t flags) {
    boxes_.push_back({text, caption, flags});
    return kBoxAnswerOk;
}

void ScriptedBackend::Forget(WindowObject& window) {
    // Captured() would otherwise go on answering a pointer to a window that is gone.
    if (captured_ == &window) {
        captured_ = nullptr;
    }
}

ScriptedBackend& UseScriptedBackend() {
    auto backend = std::make_unique<ScriptedBackend>();
    // The reference is taken before the move, which empties the local pointer but leaves the
    // object at its address.
    ScriptedBackend& scripted = *backend;
    SetBackend(std::move(backend));
    return scripted;
}

} // namespace platform::window
