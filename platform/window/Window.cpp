/*
 * Keeps window records, window classes, a message queue and timers in one shared state, and passes
 * the native work to a replaceable Backend. A program registers a class, creates a window from it,
 * then loops: PeekMessage moves the backend's input into the queue and hands out one message, and
 * DispatchMessage calls the procedure of its window. Timer and Quit messages are not queued but
 * made during the peek, once the queue is empty. Window handles are plain pointers to records
 * owned here, so the functions that use one look it up first and turn down an unknown window.
 */
#include "platform/window/Window.h"

#include "platform/window/Backend.h"
#include "platform/window/SdlBackend.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

namespace platform::window {
namespace {

// One running timer, identified by window and id together: two windows may use the same id. dueMs
// is a time on the backend's clock, not a remaining delay.
struct Timer {
    WindowHandle window = nullptr;
    std::uintptr_t id = 0;
    std::uint32_t intervalMs = 0;
    std::uint64_t dueMs = 0;
};

// The window system's state: the window thread's alone.
struct WindowSystem {
    // Declared first and so destroyed last at program exit, after the window records. Null until
    // CurrentBackend first needs it.
    std::unique_ptr<Backend> backend;
    std::map<std::string, WindowClass> classes;
    // The next atom to give out. Starting well above 0 keeps the first atoms apart from the 0 that
    // means failure.
    std::uint16_t nextAtom = 0xC000;
    // Held through unique_ptr so that a record keeps its address, which is its handle, when the
    // vector grows or closes a gap.
    std::vector<std::unique_ptr<WindowObject>> windows;
    std::deque<Message> queue;
    std::vector<Timer> timers;
    // Quit is a flag beside the queue, not an entry in it, which lets queued messages and due
    // timers go first.
    bool quitPending = false;
    int quitCode = 0;
    int cursorCount = 0;
    WindowHandle capture = nullptr;
};

// Built on first use, so no other static object can reach the state before it is constructed.
WindowSystem& System() {
    static WindowSystem system;
    return system;
}

// Makes the SDL backend on the first call that needs one, so a program that calls SetBackend first
// never constructs it.
Backend& CurrentBackend() {
    WindowSystem& system = System();
    if (!system.backend) {
        system.backend = std::make_unique<SdlBackend>();
    }
    return *system.backend;
}

// Compares addresses only and never reads through the handle, so a pointer to a record already
// freed can be asked about.
bool Known(WindowHandle window) {
    const auto& windows = System().windows;
    return window != nullptr && std::any_of(windows.begin(), windows.end(),
                                            [&](const auto& w) { return w.get() == window; });
}

// Appends the backend's new messages behind those already waiting, in the order the backend gave
// them.
void PumpBackend() {
    std::vector<Message> incoming;
    CurrentBackend().Pump(incoming);
    for (const Message& message : incoming) {
        System().queue.push_back(message);
    }
}

// The timer that falls due first, or null.
Timer* NextTimer() {
    auto& timers = System().timers;
    auto it = std::min_element(timers.begin(), timers.end(),
                               [](const Timer& a, const Timer& b) { return a.dueMs < b.dueMs; });
    // Points into the timer vector, so it holds only until a timer is added or removed. When
    // several are due at the same time, the one added first wins.
    return it == timers.end() ? nullptr : &*it;
}

// Lets the procedure narrow the limits before the backend applies them. They start with maxima of
// 32767 and with zero for the minimum size and the maximum position, which stand if the procedure
// changes nothing. The structure lives on this stack frame, so a procedure must not keep the
// pointer.
void SendSizeQuery(WindowObject& window) {
    SizeLimits limits;
    limits.maxSize = {INT16_MAX, INT16_MAX};
    limits.maxTrackSize = {INT16_MAX, INT16_MAX};
    window.procedure(&window, MessageType::SizeQuery, 0, reinterpret_cast<std::intptr_t>(&limits));
    CurrentBackend().ApplySizeLimits(window, limits);
}

} // namespace

std::intptr_t MakeKeyLParam(int scanCode, bool extended, bool wasDown, bool released) {
    // The low bits carry a repeat count of 1, as in a Win32 key message. An extended key with scan
    // code 0x1C that was down and is now released gives 0xC11C0001: 0x1, 0x1C0000, 0x1000000,
    // 0x40000000 and 0x80000000 together.
    std::intptr_t lParam = 1 | (static_cast<std::intptr_t>(scanCode & 0xFF) << 16);
    if (extended) {
        lParam |= kKeyExtendedBit;
    }
    if (wasDown) {
        lParam |= kKeyWasDownBit;
    }
    if (released) {
        lParam |= kKeyReleasedBit;
    }
    return lParam;
}

std::intptr_t MakePointLParam(int x, int y) {
    // Both halves are masked and joined as unsigned values, so a negative x cannot spill into the
    // bits of y. The point (-1, 2) becomes 0x2FFFF. Coordinates outside -32768 to 32767 lose their
    // upper bits.
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                      static_cast<std::uint32_t>(x & 0xFFFF));
}

int PointLParamX(std::intptr_t lParam) {
    // The cast to 16 signed bits brings the sign back: 0xFFFF in the low half reads as -1.
    return static_cast<std::int16_t>(lParam & 0xFFFF);
}

int PointLParamY(std::intptr_t lParam) {
    return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
}

std::uint16_t RegisterWindowClass(const WindowClass& windowClass) {
    WindowSystem& system = System();
    if (windowClass.name.empty() || windowClass.procedure == nullptr ||
        system.classes.count(windowClass.name) != 0) {
        return 0;
    }
    system.classes[windowClass.name] = windowClass;
    // Atoms count up with each class accepted: 0xC000, then 0xC001. A refused class uses none up.
    return system.nextAtom++;
}

WindowHandle CreateWindow(const std::string& className, const std::string& title,
                          std::uint32_t style, int x, int y, int width, int height) {
    WindowSystem& system = System();
    auto found = system.classes.find(className);
    if (found == system.classes.end()) {
        return nullptr;
    }
    auto window = std::make_unique<WindowObject>();
    window->className = className;
    // The procedure is copied from the class into the record, so messages reach it without another
    // class lookup.
    window->procedure = found->second.procedure;
    window->title = title;
    window->style = style;
    window->x = x;
    window->y = y;
    // The outer size equals the client size (AdjustWindowRect).
    window->clientWidth = width == kDefaultPosition ? 640 : width;
    // Width and height fall back separately: a default width with a height of 600 gives 640 by
    // 600. The position is stored as given, kDefaultPosition included.
    window->clientHeight = height == kDefaultPosition ? 480 : height;
    // The native window comes before the record joins the list, so a failure here only frees the
    // record and the procedure never hears of the window.
    if (!CurrentBackend().CreateNativeWindow(*window)) {
        return nullptr;
    }
    // Taken before the move below, which leaves the unique_ptr empty.
    WindowHandle handle = window.get();
    system.windows.push_back(std::move(window));
    // The record is listed by now, so the procedure can already use the handle with the other
    // functions while it answers SizeQuery and Create.
    SendSizeQuery(*handle);
    handle->procedure(handle, MessageType::Create, 0, 0);
    return handle;
}

bool DestroyWindow(WindowHandle window) {
    WindowSystem& system = System();
    if (!Known(window)) {
        return false;
    }
    // Destroy is sent while the record and the native window still exist, so the procedure can
    // still use both. The clean-up comes afterwards and so also catches timers started and
    // messages posted during this call.
    window->procedure(window, MessageType::Destroy, 0, 0);
    std::erase_if(system.timers, [&](const Timer& t) { return t.window == window; });
    // Messages still queued for the window are dropped with it.
    std::erase_if(system.queue, [&](const Message& m) {
        if (m.window != window) {
            return false;
        }
        // A queued drop is owned by its message, and nobody will receive that message now, so the
        // drop is freed here. The predicate runs once for each message, so each drop is freed
        // once.
        if (m.type == MessageType::DropFiles) {
            FinishDrop(reinterpret_cast<DropHandle>(m.wParam));
        }
        return true;
    });
    // Capture is let go while the native window still exists, and GetCapture cannot go on
    // answering a freed handle.
    if (system.capture == window) {
        system.capture = nullptr;
        CurrentBackend().Capture(nullptr);
    }
    CurrentBackend().DestroyNativeWindow(*window);
    CurrentBackend().Forget(*window);
    // Frees the record, and must come last: the two backend calls above still read it. The handle
    // is invalid from here on.
    std::erase_if(system.windows, [&](const auto& w) { return w.get() == window; });
    return true;
}

bool IsWindow(WindowHandle window) {
    return Known(window);
}

void AdjustWindowRect(Rect* rect, std::uint32_t style) {
    (void)rect;
    (void)style;
}

void ShowWindow(WindowHandle window, int showCommand) {
    if (!Known(window)) {
        return;
    }
    // Any command other than kShowHide shows the window.
    window->visible = showCommand != kShowHide;
    CurrentBackend().ShowNativeWindow(*window, window->visible);
}

void UpdateWindow(WindowHandle window) {
    (void)window;
}

void SetWindowStyle(WindowHandle window, std::uint32_t style) {
    if (!Known(window)) {
        return;
    }
    // The record changes first, because the backend is handed only the record and takes the new
    // value from there. The title, topmost and drop setters below follow the same order.
    window->style = style;
    CurrentBackend().ApplyStyle(*window);
}

std::uint32_t GetWindowStyle(WindowHandle window) {
    return Known(window) ? window->style : 0;
}

void SetWindowText(WindowHandle window, const std::string& text) {
    if (!Known(window)) {
        return;
    }
    window->title = text;
    CurrentBackend().ApplyTitle(*window);
}

std::string GetWindowText(WindowHandle window) {
    return Known(window) ? window->title : std::string();
}

void SetTopmost(WindowHandle window, bool topmost) {
    if (!Known(window)) {
        return;
    }
    window->topmost = topmost;
    CurrentBackend().ApplyTopmost(*window);
}

bool GetClientRect(WindowHandle window, Rect* rect) {
    if (!Known(window) || rect == nullptr) {
        return false;
    }
    *rect = Rect{0, 0, window->clientWidth, window->clientHeight};
    return true;
}

bool ClientToScreen(WindowHandle window, Point* point) {
    if (!Known(window) || point == nullptr) {
        return false;
    }
    // The point is moved in place by the client area's screen origin: with the origin at (100,
    // 50), the point (10, 20) becomes (110, 70).
    Point origin = CurrentBackend().ClientOrigin(*window);
    point->x += origin.x;
    point->y += origin.y;
    return true;
}

SDL_Window* GetSdlWindow(WindowHandle window) {
    return Known(window) ? CurrentBackend().SdlWindow(*window) : nullptr;
}

std::intptr_t DefaultWindowProc(WindowHandle window, MessageType type, std::uintptr_t wParam,
                                std::intptr_t lParam) {
    (void)lParam;
    switch (type) {
    case MessageType::Close:
        // The handle is dead once this returns, so a procedure that passes Close on must not use
        // the window afterwards.
        DestroyWindow(window);
        return 0;
    case MessageType::DropFiles:
        // This frees the drop, so a procedure either passes DropFiles on to here or finishes the
        // drop itself, not both.
        FinishDrop(reinterpret_cast<DropHandle>(wParam));
        return 0;
    default:
        return 0;
    }
}

std::intptr_t SendMessage(WindowHandle window, MessageType type, std::uintptr_t wParam,
                          std::intptr_t lParam) {
    // The window may have gone since the message was made, for instance through an earlier message
    // of the same loop. The call bypasses the queue and so overtakes whatever waits there.
    if (!Known(window)) {
        return 0;
    }
    return window->procedure(window, type, wParam, lParam);
}

bool PeekMessage(Message* message) {
    WindowSystem& system = System();
    PumpBackend();
    // Size changes reach the window's record before its procedure hears of them.
    if (!system.queue.empty()) {
        *message = system.queue.front();
        system.queue.pop_front();
        // A posted Size message may name a window that is unknown, so the record is touched only
        // after the lookup.
        if (message->type == MessageType::Size && Known(message->window)) {
            // The readers give signed values while a size is unsigned, so the mask undoes the
            // sign: a width of 40000 is read as -25536 and masked back to 40000.
            message->window->clientWidth = PointLParamX(message->lParam) & 0xFFFF;
            message->window->clientHeight = PointLParamY(message->lParam) & 0xFFFF;
        }
        return true;
    }
    // Reached only with an empty queue, so a steady flow of messages holds timers back.
    Timer* timer = NextTimer();
    const std::uint64_t now = CurrentBackend().NowMs();
    if (timer != nullptr && timer->dueMs <= now) {
        *message = Message{timer->window, MessageType::Timer, timer->id, 0};
        // Counts from now, not from the missed due time, so a late timer fires once and not in a
        // burst: due at 100 with an interval of 50 and peeked at 230, it gives one message and is
        // next due at 280.
        timer->dueMs = now + timer->intervalMs;
        return true;
    }
    if (system.quitPending) {
        // Cleared on the way out, so each request to quit yields Quit once.
        system.quitPending = false;
        *message =
            Message{nullptr, MessageType::Quit, static_cast<std::uintptr_t>(system.quitCode), 0};
        return true;
    }
    return false;
}

void WaitMessage() {
    WaitMessageTimeout(Backend::kWaitForever);
}

void WaitMessageTimeout(std::uint32_t timeoutMs) {
    WindowSystem& system = System();
    // Input that has already arrived is collected first, or the wait could sleep although a
    // message is there. Nothing is taken from the queue; the caller peeks for it.
    PumpBackend();
    if (!system.queue.empty() || system.quitPending) {
        return;
    }
    if (Timer* timer = NextTimer()) {
        const std::uint64_t now = CurrentBackend().NowMs();
        const std::uint64_t untilTimerMs = timer->dueMs <= now ? 0 : timer->dueMs - now;
        // The comparison is made in 64 bits so that a far-off timer is not cut down to a short
        // wait. The result is never above timeoutMs and so fits 32 bits again: a timeout of 100
        // with a timer due in 30 waits 30.
        timeoutMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(timeoutMs, untilTimerMs));
    }
    // A timer already due leaves 0, and the backend is not asked to wait at all.
    if (timeoutMs != 0) {
        CurrentBackend().Wait(timeoutMs);
    }
}

std::uint64_t GetMessageClockMs() {
    return CurrentBackend().NowMs();
}

std::intptr_t DispatchMessage(const Message& message) {
    return SendMessage(message.window, message.type, message.wParam, message.lParam);
}

void PostMessage(WindowHandle window, MessageType type, std::uintptr_t wParam,
                 std::intptr_t lParam) {
    // The window is not checked here. DispatchMessage looks it up later and answers 0 for an
    // unknown one.
    System().queue.push_back(Message{window, type, wParam, lParam});
}

void PostQuitMessage(int exitCode) {
    System().quitPending = true;
    // A second call before Quit is handed out replaces the code and does not add a second Quit.
    System().quitCode = exitCode;
}

bool SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) {
    if (!Known(window)) {
        return false;
    }
    auto& timers = System().timers;
    // Removing the old entry first keeps one timer for each window and id. A restart also begins a
    // full new interval: set at 1000 with 250, it falls due at 1250.
    std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    timers.push_back(Timer{window, id, intervalMs, CurrentBackend().NowMs() + intervalMs});
    return true;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) {
    // Timer messages are made at the peek, so killing a timer leaves none of its own waiting in
    // the queue. False means that no such timer was running.
    return std::erase_if(System().timers,
                         [&](const Timer& t) { return t.window == window && t.id == id; }) != 0;
}

int ShowCursor(bool show) {
    WindowSystem& system = System();
    const bool wasVisible = system.cursorCount >= 0;
    system.cursorCount += show ? 1 : -1;
    const bool visible = system.cursorCount >= 0;
    // The backend is told only when the count crosses between 0 and -1. From 0, two hides give -1
    // and -2 with one call; two shows then give -1 and 0, and only the second brings the cursor
    // back.
    if (visible != wasVisible) {
        CurrentBackend().ShowSystemCursor(visible);
    }
    return system.cursorCount;
}

bool SetCursorPos(int x, int y) {
    CurrentBackend().WarpCursor(x, y);
    return true;
}

void SetCapture(WindowHandle window) {
    // An unknown window, null included, leaves the present capture as it is. ReleaseCapture is the
    // way to end it.
    if (!Known(window)) {
        return;
    }
    System().capture = window;
    CurrentBackend().Capture(window);
}

void ReleaseCapture() {
    System().capture = nullptr;
    CurrentBackend().Capture(nullptr);
}

WindowHandle GetCapture() {
    return System().capture;
}

void FreeCursorClip() {
    CurrentBackend().FreeCursorClip();
}

void AcceptDroppedFiles(WindowHandle window, bool accept) {
    if (!Known(window)) {
        return;
    }
    window->acceptsDrops = accept;
    CurrentBackend().ApplyAcceptDrops(*window);
}

int GetDroppedFileCount(DropHandle drop) {
    return drop == nullptr ? 0 : static_cast<int>(drop->files.size());
}

int GetDroppedFile(DropHandle drop, int index, char* buffer, int bufferSize) {
    if (drop == nullptr || index < 0 || index >= GetDroppedFileCount(drop) || buffer == nullptr ||
        bufferSize <= 0) {
        return 0;
    }
    const std::string& file = drop->files[static_cast<std::size_t>(index)];
    // One byte is kept for the terminator; the check above makes bufferSize at least 1, so the
    // subtraction cannot wrap. "a.wav" in a buffer of 4 becomes "a.w" and answers 3. The cut
    // counts bytes and may fall inside a multi-byte character.
    const std::size_t length = std::min(file.size(), static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, file.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

void FinishDrop(DropHandle drop) {
    // The handle and the file names behind it are invalid afterwards.
    delete drop;
}

int MessageBox(const std::string& text, const std::string& caption, std::uint32_t flags) {
    return CurrentBackend().ShowMessageBox(text, caption, flags);
}

void SetBackend(std::unique_ptr<Backend> backend) {
    WindowSystem& system = System();
    // The windows go newest first through the old backend, which must still be in place for that.
    // Their procedures get no Destroy message, so clean-up that a program does there does not run
    // on this path.
    while (!system.windows.empty()) {
        WindowHandle window = system.windows.back().get();
        CurrentBackend().DestroyNativeWindow(*window);
        CurrentBackend().Forget(*window);
        system.windows.pop_back();
    }
    // The queue holds drops as bare numbers, so clearing it would not free them; they are finished
    // first.
    for (const Message& message : system.queue) {
        if (message.type == MessageType::DropFiles) {
            FinishDrop(reinterpret_cast<DropHandle>(message.wParam));
        }
    }
    system.queue.clear();
    system.timers.clear();
    system.classes.clear();
    system.quitPending = false;
    system.quitCode = 0;
    system.cursorCount = 0;
    system.capture = nullptr;
    // Comes last, since the assignment destroys the old backend. The atom counter is not reset, so
    // classes registered afterwards continue the numbering.
    system.backend = std::move(backend);
}

} // namespace platform::window
