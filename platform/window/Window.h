#pragma once
// The window system of the game core: window classes and windows, a message queue with
// non-blocking peek and blocking wait, window timers, the cursor (show, warp, capture),
// always-on-top, titles, dropped files and message boxes.
//
// Sections: messages and their parameters; window classes and windows; the message loop and
// timers; cursor and capture; dropped files; message boxes; backends.
//
// The real backend draws on SDL2 (platform/window/SdlBackend.h): SDL scan codes arrive as the
// first scan-code set, with the extended bit for the keys that carry it. The scripted backend
// (platform/window/ScriptedBackend.h, in a test-only target) lets tests post messages and
// records what was shown.
//
// Thread safety: none. Every function belongs to the program's one window thread.

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform::window {

struct WindowObject;
struct DropObject;
using WindowHandle = WindowObject*;
using DropHandle = DropObject*;

// --- Messages -----------------------------------------------------------------------------------

enum class MessageType {
    None,
    Create,          // sent from CreateWindow, before it returns
    Destroy,         // sent from DestroyWindow, before the window goes
    Size,            // lParam: client width in the low 16 bits, height in the high 16 bits
    SizeQuery,       // lParam: a SizeLimits* that the procedure may change
    Activate,        // wParam: kActivateInactive or kActivateActive
    Timer,           // wParam: the timer id
    KeyDown,         // wParam: 0; lParam: MakeKeyLParam layout
    KeyUp,           // as KeyDown
    SystemKeyDown,   // Alt, F10 and keys pressed while Alt is held; as KeyDown
    SystemKeyUp,     // as KeyDown
    LeftButtonDown,  // wParam: kMouse* bits; lParam: MakePointLParam
    LeftButtonUp,    // as LeftButtonDown
    RightButtonDown, // as LeftButtonDown
    RightButtonUp,   // as LeftButtonDown
    MouseMove,       // as LeftButtonDown
    DropFiles,       // wParam: a DropHandle; the procedure ends it with FinishDrop
    Close,           // the user asked to close the window; the default destroys it
    Quit,            // from PostQuitMessage; wParam: the exit code
};

struct Message {
    WindowHandle window = nullptr;
    MessageType type = MessageType::None;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

using WindowProc = std::intptr_t (*)(WindowHandle window, MessageType type, std::uintptr_t wParam,
                                     std::intptr_t lParam);

// Key message lParam: bits 16-23 scan code (first scan-code set), bit 24 extended key, bit 30
// the key was down before this message (auto-repeat), bit 31 the key is being released.
constexpr std::intptr_t kKeyExtendedBit = std::intptr_t{1} << 24;
constexpr std::intptr_t kKeyWasDownBit = std::intptr_t{1} << 30;
constexpr std::intptr_t kKeyReleasedBit = std::intptr_t{1} << 31;
std::intptr_t MakeKeyLParam(int scanCode, bool extended, bool wasDown, bool released);

// Mouse message wParam bits.
constexpr std::uintptr_t kMouseLeft = 0x1;
constexpr std::uintptr_t kMouseRight = 0x2;
constexpr std::uintptr_t kMouseShift = 0x4;
constexpr std::uintptr_t kMouseControl = 0x8;

// A point in the low (x) and high (y) 16 bits, each signed.
std::intptr_t MakePointLParam(int x, int y);
int PointLParamX(std::intptr_t lParam);
int PointLParamY(std::intptr_t lParam);

constexpr std::uintptr_t kActivateInactive = 0;
constexpr std::uintptr_t kActivateActive = 1;

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Outer sizes a window may take; the procedure fills it on SizeQuery.
struct SizeLimits {
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;
    Point maxTrackSize;
};

// --- Window classes and windows -----------------------------------------------------------------

enum class CursorShape { Arrow };

struct WindowClass {
    std::string name;
    WindowProc procedure = nullptr;
    CursorShape cursor = CursorShape::Arrow;
};

// Registers a class; answers its atom, or 0 when the name is empty or taken or there is no
// procedure.
std::uint16_t RegisterWindowClass(const WindowClass& windowClass);

// Window styles. An overlapped window has a title bar and a sizing frame; a pop-up has neither.
constexpr std::uint32_t kStyleOverlapped = 0x1;
constexpr std::uint32_t kStylePopup = 0x2;
// Position or size that the system chooses.
constexpr int kDefaultPosition = INT32_MIN;

// Creates a hidden window of a registered class with the given outer size; sends Create to its
// procedure before returning. Null when the class is unknown or the backend fails.
WindowHandle CreateWindow(const std::string& className, const std::string& title,
                          std::uint32_t style, int x, int y, int width, int height);
// Sends Destroy, then frees the window and its timers. False for an unknown window.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// Turns a client rectangle into the outer rectangle of a window of that style. The frame of an
// SDL window belongs to the window manager and is not part of the size SDL sets, so the outer
// rectangle equals the client rectangle.
void AdjustWindowRect(Rect* rect, std::uint32_t style);

// Show commands.
constexpr int kShowHide = 0;
constexpr int kShowNormal = 1;
void ShowWindow(WindowHandle window, int showCommand);
// Nothing is painted through messages here; kept as the step of the start sequence.
void UpdateWindow(WindowHandle window);
void SetWindowStyle(WindowHandle window, std::uint32_t style);
std::uint32_t GetWindowStyle(WindowHandle window);
void SetWindowText(WindowHandle window, const std::string& text);
std::string GetWindowText(WindowHandle window);
// Keeps the window where it is and puts it above (or no longer above) all other windows.
void SetTopmost(WindowHandle window, bool topmost);
bool GetClientRect(WindowHandle window, Rect* rect);
bool ClientToScreen(WindowHandle window, Point* point);
// The SDL window behind a window, for drawing into it; null under the scripted backend.
SDL_Window* GetSdlWindow(WindowHandle window);

// The default answers: Close destroys the window, DropFiles finishes the drop, SizeQuery and all
// others answer 0.
std::intptr_t DefaultWindowProc(WindowHandle window, MessageType type, std::uintptr_t wParam,
                                std::intptr_t lParam);
// Calls the window's procedure at once.
std::intptr_t SendMessage(WindowHandle window, MessageType type, std::uintptr_t wParam,
                          std::intptr_t lParam);

// --- Message loop and timers --------------------------------------------------------------------

// Takes the next message without waiting: posted and system messages first, then a due timer,
// then the quit message once PostQuitMessage was called. False when none waits.
bool PeekMessage(Message* message);
// Blocks until a message waits (a timer falling due counts).
void WaitMessage();
// Blocks until a message waits (a timer falling due counts) or timeoutMs has passed, whichever
// comes first; a message that arrives during the wait ends it at once.
void WaitMessageTimeout(std::uint32_t timeoutMs);
// Milliseconds of the clock that timers and waits run on.
std::uint64_t GetMessageClockMs();
// Calls the procedure of the message's window; answers its result (0 without a window).
std::intptr_t DispatchMessage(const Message& message);
// Puts a message at the end of the queue.
void PostMessage(WindowHandle window, MessageType type, std::uintptr_t wParam,
                 std::intptr_t lParam);
// Asks the loop to end: PeekMessage hands out Quit with this code once the queue is empty.
void PostQuitMessage(int exitCode);

// Starts (or restarts) timer id of the window: a Timer message every intervalMs.
bool SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs);
bool KillTimer(WindowHandle window, std::uintptr_t id);

// --- Cursor and capture -------------------------------------------------------------------------

// Raises (show) or lowers the cursor's show count; the cursor is visible while it is 0 or more.
// Answers the new count.
int ShowCursor(bool show);
// Moves the cursor to a point in screen coordinates.
bool SetCursorPos(int x, int y);
// While captured, the mouse messages of the window keep coming when the cursor leaves it.
void SetCapture(WindowHandle window);
void ReleaseCapture();
WindowHandle GetCapture();
// Frees the cursor from any confinement.
void FreeCursorClip();

// --- Dropped files ------------------------------------------------------------------------------

// Lets the window receive DropFiles messages (or no longer).
void AcceptDroppedFiles(WindowHandle window, bool accept);
int GetDroppedFileCount(DropHandle drop);
// Copies file `index` into buffer (cut to bufferSize - 1 characters and terminated); answers the
// number of characters copied, 0 for a bad index.
int GetDroppedFile(DropHandle drop, int index, char* buffer, int bufferSize);
// Frees the drop; a null drop is ignored.
void FinishDrop(DropHandle drop);

// --- Message boxes ------------------------------------------------------------------------------

constexpr std::uint32_t kBoxOk = 0x0;
constexpr std::uint32_t kBoxIconError = 0x10;
constexpr std::uint32_t kBoxIconWarning = 0x30;
constexpr std::uint32_t kBoxIconInformation = 0x40;
constexpr std::uint32_t kBoxTaskModal = 0x2000;
constexpr std::uint32_t kBoxTopmost = 0x40000;
constexpr int kBoxAnswerOk = 1;

// Shows a modal box without owner and waits until it is closed; answers kBoxAnswerOk.
int MessageBox(const std::string& text, const std::string& caption, std::uint32_t flags);

// --- Backends -----------------------------------------------------------------------------------

class Backend;

// Destroys every window, forgets classes, queue, timers and capture, and makes `backend` the one
// in use. A null backend selects the SDL backend again (created when first needed).
void SetBackend(std::unique_ptr<Backend> backend);

} // namespace platform::window
