/*
 * Joins the window system to SDL: calls on a WindowObject become calls on the SDL window kept in
 * its native field, and SDL events become messages. CreateNativeWindow starts video on demand and
 * enters the window in windowsById_, the map through which Translate finds the target of each
 * event by its SDL id. Wait takes at most one event out of SDL's queue and keeps it in waited_, so
 * a Pump has to follow for it to be delivered. Until StartVideo has succeeded, Pump and the cursor
 * calls do nothing and Wait merely sleeps.
 */
#include "platform/window/SdlBackend.h"

#include "platform/system/Log.h"
#include "platform/window/ScanCodes.h"
#include "platform/window/VideoDriver.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

namespace platform::window {
namespace {

SDL_Window* Native(const WindowObject& window) {
    return static_cast<SDL_Window*>(window.native);
}

// Builds the button and modifier bits that go with a mouse message. SDL_BUTTON turns a button
// number into its mask: the right button is number 3, so its mask is 1 << 2 = 4. KMOD_SHIFT and
// KMOD_CTRL each cover the left and the right key.
std::uintptr_t MouseKeyBits() {
    std::uintptr_t bits = 0;
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) {
        bits |= kMouseLeft;
    }
    if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) {
        bits |= kMouseRight;
    }
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) {
        bits |= kMouseShift;
    }
    if (mods & KMOD_CTRL) {
        bits |= kMouseControl;
    }
    return bits;
}

// Alt itself, F10, and every key while Alt is held are system keys.
bool IsSystemKey(const SDL_KeyboardEvent& key) {
    // Alt is tested by scan code as well as by modifier, because on its own release the modifier
    // bit is already cleared; without the code test its press would be a system key and its
    // release a plain one.
    const SDL_Scancode code = key.keysym.scancode;
    return code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT || code == SDL_SCANCODE_F10 ||
           (key.keysym.mod & KMOD_ALT) != 0;
}

} // namespace

SdlBackend::~SdlBackend() {
    // Only drops still in progress are in the map. A finished one was erased when its message was
    // sent and belongs to the receiver, so it is not deleted a second time here.
    for (auto& [id, drop] : drops_) {
        delete drop;
    }
    // SDL video stays up for the rest of the process: quitting it unloads the X and OpenGL
    // libraries, and the caches they keep would then show as leaks of no known library.
}

bool SdlBackend::StartVideo() {
    if (videoStarted_) {
        return true;
    }
    // Video that was started elsewhere in the process is taken over as it is: the hint and the
    // event settings below are then not applied.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        videoStarted_ = true;
        return true;
    }
    // A click that activates the window is also a click in it, as the game expects.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    std::string reason;
    if (!StartShownVideo(&reason)) {
        system::Log(system::LogLevel::kError, system::LogCategory::kWindow, "%s", reason.c_str());
        return false;
    }
    // Dropped files are delivered only to windows that accept them (ApplyAcceptDrops).
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    // Translate has no case for dropped text, and the string in such an event would have to be
    // released with SDL_free, so these events are turned off.
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    // Set only after success, so a failed start is tried again when the next window is created.
    videoStarted_ = true;
    return true;
}

bool SdlBackend::CreateNativeWindow(WindowObject& window) {
    if (!StartVideo()) {
        return false;
    }
    // kDefaultPosition is a marker and not a coordinate, so it is turned into SDL's own marker for
    // a position left to the system. Each axis is checked by itself.
    const int x = window.x == kDefaultPosition ? SDL_WINDOWPOS_UNDEFINED : window.x;
    const int y = window.y == kDefaultPosition ? SDL_WINDOWPOS_UNDEFINED : window.y;
    // The window is created hidden and appears only through ShowNativeWindow.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (window.style & kStyleOverlapped) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (window.style & kStylePopup) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    // The scene kit draws with OpenGL into this window; without OpenGL the window still serves
    // input and titles.
    SDL_Window* native = SDL_CreateWindow(window.title.c_str(), x, y, window.clientWidth,
                                          window.clientHeight, flags | SDL_WINDOW_OPENGL);
    if (native == nullptr) {
        native = SDL_CreateWindow(window.title.c_str(), x, y, window.clientWidth,
                                  window.clientHeight, flags);
    }
    if (native == nullptr) {
        system::Log(system::LogLevel::kError, system::LogCategory::kWindow,
                    "SDL window not created: %s", SDL_GetError());
        return false;
    }
    window.native = native;
    // The map keeps the address of the caller's object, so that object must stay in place until
    // DestroyNativeWindow or Forget removes the entry.
    windowsById_[SDL_GetWindowID(native)] = &window;
    return true;
}

void SdlBackend::DestroyNativeWindow(WindowObject& window) {
    if (window.native == nullptr) {
        return;
    }
    // The id has to be read while the SDL window still exists, so the entry goes first. Clearing
    // native at the end makes a second call return early.
    windowsById_.erase(SDL_GetWindowID(Native(window)));
    SDL_DestroyWindow(Native(window));
    window.native = nullptr;
}

void SdlBackend::ShowNativeWindow(WindowObject& window, bool show) {
    if (show) {
        SDL_ShowWindow(Native(window));
        SDL_RaiseWindow(Native(window));
    } else {
        SDL_HideWindow(Native(window));
    }
}

void SdlBackend::ApplyTitle(WindowObject& window) {
    SDL_SetWindowTitle(Native(window), window.title.c_str());
}

void SdlBackend::ApplyStyle(WindowObject& window) {
    // The popup bit alone decides here: with it the window loses both border and resizing, without
    // it the window gets both.
    const bool popup = (window.style & kStylePopup) != 0;
    SDL_SetWindowBordered(Native(window), popup ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(Native(window), popup ? SDL_FALSE : SDL_TRUE);
}

void SdlBackend::ApplyTopmost(WindowObject& window) {
    SDL_SetWindowAlwaysOnTop(Native(window), window.topmost ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::ApplySizeLimits(WindowObject& window, const SizeLimits& limits) {
    // SDL accepts only positive sizes, so a pair is applied only if both of its values are above
    // zero. A maximum of 800 x 0 is skipped whole, and the maximum set earlier stays in force.
    if (limits.maxTrackSize.x > 0 && limits.maxTrackSize.y > 0) {
        SDL_SetWindowMaximumSize(Native(window), limits.maxTrackSize.x, limits.maxTrackSize.y);
    }
    if (limits.minTrackSize.x > 0 && limits.minTrackSize.y > 0) {
        SDL_SetWindowMinimumSize(Native(window), limits.minTrackSize.x, limits.minTrackSize.y);
    }
}

void SdlBackend::ApplyAcceptDrops(WindowObject& window) {
    // SDL switches file drops on or off for the whole process, not per window, so they stay on
    // while at least one window accepts them: if A stops accepting and B still does, the events go
    // on. Translate then sorts out drops that land on a window that does not accept.
    bool anyAccepts = window.acceptsDrops;
    for (const auto& [id, other] : windowsById_) {
        anyAccepts = anyAccepts || other->acceptsDrops;
    }
    SDL_EventState(SDL_DROPFILE, anyAccepts ? SDL_ENABLE : SDL_DISABLE);
}

Point SdlBackend::ClientOrigin(WindowObject& window) {
    Point origin;
    SDL_GetWindowPosition(Native(window), &origin.x, &origin.y);
    return origin;
}

SDL_Window* SdlBackend::SdlWindow(WindowObject& window) {
    return Native(window);
}

// Null is an ordinary answer: an event may still be queued for a window already destroyed, or name
// no window at all. Translate makes no message for such an event.
WindowObject* SdlBackend::FindWindow(std::uint32_t windowId) const {
    auto found = windowsById_.find(windowId);
    return found == windowsById_.end() ? nullptr : found->second;
}

void SdlBackend::Pump(std::vector<Message>& out) {
    if (!videoStarted_) {
        return;
    }
    // Events kept by Wait left SDL's queue before those still in it, so they are translated first
    // to keep the order of input.
    for (const SDL_Event& event : waited_) {
        Translate(event, out);
    }
    waited_.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        Translate(event, out);
    }
}

void SdlBackend::Wait(std::uint32_t timeoutMs) {
    if (!videoStarted_) {
        // Without video there are no window events to wait for, so an endless wait becomes a sleep
        // of 10 ms, after which the caller gets control back.
        SDL_Delay(timeoutMs == kWaitForever ? 10 : timeoutMs);
        return;
    }
    SDL_Event event;
    const int got = timeoutMs == kWaitForever
                        ? SDL_WaitEvent(&event)
                        : SDL_WaitEventTimeout(&event, static_cast<int>(timeoutMs));
    if (got != 0) {
        // SDL has removed the event from its own queue by now; if it were not kept here, the input
        // that ended the wait would be lost.
        waited_.push_back(event);
    }
}

std::uint64_t SdlBackend::NowMs() {
    return SDL_GetTicks64();
}

// Appends the messages for one event, or none if the event has no counterpart or no known window.
// It also settles ownership for drops: the file name in the event is released here, and the
// collected DropObject is either passed on or deleted.
void SdlBackend::Translate(const SDL_Event& event, std::vector<Message>& out) {
    switch (event.type) {
    case SDL_WINDOWEVENT: {
        WindowObject* window = FindWindow(event.window.windowID);
        if (window == nullptr) {
            return;
        }
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.push_back({window, MessageType::Size, 0,
                           MakePointLParam(event.window.data1, event.window.data2)});
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back({window, MessageType::Activate, kActivateActive, 0});
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.push_back({window, MessageType::Activate, kActivateInactive, 0});
            return;
        case SDL_WINDOWEVENT_CLOSE:
            out.push_back({window, MessageType::Close, 0, 0});
            return;
        default:
            return;
        }
    }
    case SDL_QUIT:
        // SDL's answer to SIGINT and SIGTERM, and to the last window being closed. Every window
        // is asked to close, as when its close button is pressed, so a program ends through its
        // own close handling; a window whose close event came in this same batch is asked once.
        for (const auto& entry : windowsById_) {
            WindowObject* window = entry.second;
            // The search covers all of out, so a second quit in the same batch adds nothing
            // either. With windows A and B and a Close for A already in out, only B gets a new
            // one.
            const bool closing = std::any_of(out.begin(), out.end(), [window](const Message& m) {
                return m.window == window && m.type == MessageType::Close;
            });
            if (!closing) {
                out.push_back({window, MessageType::Close, 0, 0});
            }
        }
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        WindowObject* window = FindWindow(event.key.windowID);
        const Set1ScanCode scan = ToSet1ScanCode(event.key.keysym.scancode);
        // Code 0 means that the key has no place in the set, so there is nothing a message could
        // carry.
        if (window == nullptr || scan.code == 0) {
            return;
        }
        const bool down = event.type == SDL_KEYDOWN;
        const bool system = IsSystemKey(event.key);
        // Pressing F4 with Alt held gives SystemKeyDown; the same key without Alt gives KeyDown.
        MessageType type = down ? (system ? MessageType::SystemKeyDown : MessageType::KeyDown)
                                : (system ? MessageType::SystemKeyUp : MessageType::KeyUp);
        // A release always follows a held key; an SDL repeat is a key that was down before.
        const bool wasDown = !down || event.key.repeat != 0;
        out.push_back({window, type, 0, MakeKeyLParam(scan.code, scan.extended, wasDown, !down)});
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        WindowObject* window = FindWindow(event.button.windowID);
        if (window == nullptr) {
            return;
        }
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        MessageType type;
        if (event.button.button == SDL_BUTTON_LEFT) {
            type = down ? MessageType::LeftButtonDown : MessageType::LeftButtonUp;
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            type = down ? MessageType::RightButtonDown : MessageType::RightButtonUp;
        } else {
            // Buttons other than left and right, such as the middle one, produce no message.
            return;
        }
        out.push_back(
            {window, type, MouseKeyBits(), MakePointLParam(event.button.x, event.button.y)});
        return;
    }
    case SDL_MOUSEMOTION: {
        WindowObject* window = FindWindow(event.motion.windowID);
        if (window == nullptr) {
            return;
        }
        out.push_back({window, MessageType::MouseMove, MouseKeyBits(),
                       MakePointLParam(event.motion.x, event.motion.y)});
        return;
    }
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE: {
        WindowObject* window = FindWindow(event.drop.windowID);
        const bool accepted = window != nullptr && window->acceptsDrops;
        // A reference to the map's slot, so the assignment below stores the new object in the map.
        // The first event of a drop creates the slot with a null pointer, which stays null as long
        // as the window does not accept drops.
        DropObject*& drop = drops_[event.drop.windowID];
        if (accepted && drop == nullptr) {
            drop = new DropObject;
        }
        if (event.type == SDL_DROPFILE && event.drop.file != nullptr) {
            if (accepted) {
                drop->files.emplace_back(event.drop.file);
            }
            // SDL hands the file name over to the receiver of the event, so it is freed even when
            // the drop is refused.
            SDL_free(event.drop.file);
        }
        if (event.type == SDL_DROPCOMPLETE) {
            // An accepted drop has its object by now, since it is made above if it was absent.
            // With at least one file the object goes out in the message and the receiver owns it;
            // otherwise it is deleted, which does nothing for a null pointer.
            if (accepted && !drop->files.empty()) {
                out.push_back(
                    {window, MessageType::DropFiles, reinterpret_cast<std::uintptr_t>(drop), 0});
            } else {
                delete drop;
            }
            // Removes only the pointer, not the object, so the next drop on this window starts
            // with an empty slot.
            drops_.erase(event.drop.windowID);
        }
        return;
    }
    default:
        return;
    }
}

void SdlBackend::WarpCursor(int screenX, int screenY) {
    if (videoStarted_) {
        SDL_WarpMouseGlobal(screenX, screenY);
    }
}

void SdlBackend::ShowSystemCursor(bool visible) {
    if (videoStarted_) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void SdlBackend::Capture(WindowObject* window) {
    if (videoStarted_) {
        // The window only tells on from off: null ends the capture, and SDL is not told which
        // window asked.
        SDL_CaptureMouse(window != nullptr ? SDL_TRUE : SDL_FALSE);
    }
}

void SdlBackend::FreeCursorClip() {
    // Releases the mouse grab on every registered window, so the caller need not know which one
    // holds it. Entries are added only after native is set, so each has an SDL window.
    for (const auto& [id, window] : windowsById_) {
        SDL_SetWindowMouseGrab(Native(*window), SDL_FALSE);
    }
}

int SdlBackend::ShowMessageBox(const std::string& text, const std::string& caption,
                               std::uint32_t flags) {
    Uint32 sdlFlags = SDL_MESSAGEBOX_INFORMATION;
    // The bits under 0xF0 are compared as one value, so an icon that merely shares a bit with
    // another is not mistaken for it. Any other value shows the information icon.
    if ((flags & 0xF0) == kBoxIconError) {
        sdlFlags = SDL_MESSAGEBOX_ERROR;
    } else if ((flags & 0xF0) == kBoxIconWarning) {
        sdlFlags = SDL_MESSAGEBOX_WARNING;
    }
    // A nonzero result means that the box could not be shown; its text is then logged so that it
    // is not lost. The answer is OK in both cases, since SDL's simple box has a single button.
    if (SDL_ShowSimpleMessageBox(sdlFlags, caption.c_str(), text.c_str(), nullptr) != 0) {
        system::Log(system::LogLevel::kError, system::LogCategory::kMessageBox, "%s: %s",
                    caption.c_str(), text.c_str());
    }
    return kBoxAnswerOk;
}

void SdlBackend::Forget(WindowObject& window) {
    // Searches by address and not by id, because native may already be null and the id can then no
    // longer be asked for. After DestroyNativeWindow there is normally nothing left to remove.
    // Going on from the iterator that erase returns keeps the loop valid.
    for (auto it = windowsById_.begin(); it != windowsById_.end();) {
        it = it->second == &window ? windowsById_.erase(it) : std::next(it);
    }
}

} // namespace platform::window
