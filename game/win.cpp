/*
 * Runs the program from WinMain to its exit code: it opens the main window, starts the engine,
 * then handles window messages and sends an idle event for each frame that is due. MainWindowProc
 * turns window messages into AppEvents; keys and mouse go to the input-device slots, while sizes,
 * timer ticks and dropped files go through RouteAppEvent. ChooseRenderDevice fills Device and may
 * replace the window size in App, and PresentFrame later counts down the benchmark frames kept
 * there. RenderEngineRunning and WindowInFront link WinMain, the window procedure and the message
 * loop, so the order in which they change matters.
 */
#include "game/win.h"

#include "game/FramePacer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "platform/system/Settings.h"
#include "platform/system/Tsc.h"
#include "resources/StartWord.h"
#include "util/str.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace window = platform::window;
using window::MessageType;

PlatformData Platform;
// 1 from a successful engine start until the message loop ends. While it is 0, MainWindowProc
// drops size and timer messages instead of passing them to the game.
int RenderEngineRunning = 0;
int WindowInFront = 1;
// 0 makes the next mouse move record its position without sending an event, so there is no delta
// against a stale position.
int MouseSeen = 0;
DeviceChoice Device;
int DeviceDialogRuns = 0;

namespace {

constexpr char kWindowClassName[] = "RwAppClass";
constexpr char kErrorCaption[] = "RenderWare(tm) Application Error";
constexpr char kWarningCaption[] = "RenderWare(tm) Application Warning";
// The timer that keeps idle events coming while the window is in the background.
constexpr std::uintptr_t kBackgroundTimer = 1;
constexpr std::uint32_t kBackgroundTimerMs = 20;
// Dropped file names are cut to this many characters.
constexpr int kMaxDroppedPath = 259;
// The benchmark's count of clocks leaves out the cost of reading the counter.
constexpr std::uint64_t kCounterReadClocks = 14;

// A replacement may return, unlike std::exit; PresentFrame then returns as well, with the frame
// count left at 0.
ExitFunction gBenchmarkExit = std::exit;

// Indexed by the result of GetScanCode: 0..127 for plain keys, 128..255 for extended ones.
// Printable keys map to their own unshifted character, so entry 16 is 'q', and entries not set
// below stay KeyNone.
constexpr std::array<int, 256> MakeScanCodeKeyTable() {
    std::array<int, 256> table{};
    table.fill(KeyNone);
    table[1] = KeyEsc;
    constexpr std::string_view kRow1 = "1234567890-=";
    for (std::size_t i = 0; i < kRow1.size(); ++i) {
        table[2 + i] = kRow1[i];
    }
    table[14] = KeyBackspace;
    table[15] = KeyTab;
    constexpr std::string_view kRow2 = "qwertyuiop[]";
    for (std::size_t i = 0; i < kRow2.size(); ++i) {
        table[16 + i] = kRow2[i];
    }
    table[28] = KeyEnter;
    table[29] = KeyLeftControl;
    // The row fills entries 30..41 and ends just before left shift at 42. Adding or dropping a
    // character in a row string would shift the keys after it or overwrite a neighbour.
    constexpr std::string_view kRow3 = "asdfghjkl;'`";
    for (std::size_t i = 0; i < kRow3.size(); ++i) {
        table[30 + i] = kRow3[i];
    }
    table[42] = KeyLeftShift;
    table[43] = '#';
    constexpr std::string_view kRow4 = "zxcvbnm,./";
    for (std::size_t i = 0; i < kRow4.size(); ++i) {
        table[44 + i] = kRow4[i];
    }
    table[54] = KeyRightShift;
    table[55] = KeyPadMultiply;
    table[56] = KeyLeftAlt;
    table[57] = ' ';
    table[58] = KeyCapsLock;
    // Relies on the codes KeyF1 to KeyF10 being consecutive; F11 and F12 have scan codes apart
    // from this run and are set below.
    for (int i = 0; i < 10; ++i) {
        table[59 + i] = KeyF1 + i;
    }
    table[69] = KeyNumLock;
    table[71] = KeyPad7;
    table[72] = KeyPad8;
    table[73] = KeyPad9;
    table[74] = KeyPadMinus;
    table[75] = KeyPad4;
    table[76] = KeyPad5;
    table[77] = KeyPad6;
    table[78] = KeyPadPlus;
    table[79] = KeyPad1;
    table[80] = KeyPad2;
    table[81] = KeyPad3;
    table[82] = KeyPad0;
    table[83] = KeyPadPoint;
    table[86] = '\\';
    table[87] = KeyF11;
    table[88] = KeyF12;
    // Extended keys: scan code + 128.
    table[156] = KeyPadEnter;
    table[157] = KeyRightControl;
    table[181] = KeyPadDivide;
    table[184] = KeyRightAlt;
    // 197 is 69 + 128, so Num Lock gives the same key with or without the extended bit.
    table[197] = KeyNumLock;
    table[199] = KeyHome;
    table[200] = KeyUp;
    table[201] = KeyPageUp;
    table[203] = KeyLeft;
    table[205] = KeyRight;
    table[207] = KeyEnd;
    table[208] = KeyDown;
    table[209] = KeyPageDown;
    table[210] = KeyInsert;
    table[211] = KeyDelete;
    return table;
}

// A word passes the start-word check when its first character is the start word's first letter
// or its third character the start word's third letter; a word of fewer than three characters
// has no third character.
bool PassesStartWord(std::string_view word) {
    // Either match is enough and case counts. The size tests come first so that a short word is
    // not indexed past its end.
    return (!word.empty() && word[0] == kStartWord[0]) ||
           (word.size() >= 3 && word[2] == kStartWord[2]);
}

void SendKey(AppEvent event, std::uintptr_t wParam, std::intptr_t lParam) {
    const int scanCode = GetScanCode(wParam, lParam);
    // GetScanCode answers 0..255, which keeps the table index in range. A key without an entry is
    // still sent, as KeyNone with its scan code. The data lives on this stack frame, so a handler
    // must copy what it wants to keep.
    KeyEventData key{scanCode, ScanCodeKeyTable[scanCode]};
    SendKeyboardEvent(event, &key);
}

void SendButtonDown(WindowHandle windowHandle, AppEvent event, std::uintptr_t wParam,
                    std::intptr_t lParam) {
    // With the mouse captured, the moves and the release still reach this window when the pointer
    // leaves it during a drag.
    window::SetCapture(windowHandle);
    MouseEventData mouse;
    mouse.x = static_cast<float>(window::PointLParamX(lParam));
    mouse.y = static_cast<float>(window::PointLParamY(lParam));
    mouse.shift = (wParam & window::kMouseShift) != 0 ? 1 : 0;
    mouse.control = (wParam & window::kMouseControl) != 0 ? 1 : 0;
    SendMouseEvent(event, &mouse);
}

void SendButtonUp(AppEvent event) {
    window::ReleaseCapture();
    // Release events carry no position, so their handlers receive a null data pointer.
    SendMouseEvent(event, nullptr);
}

// Sends the position together with the distance since the last move: from (100, 50) to (104, 47)
// the deltas are 4 and -3.
void SendMouseMove(std::intptr_t lParam) {
    const float x = static_cast<float>(window::PointLParamX(lParam));
    const float y = static_cast<float>(window::PointLParamY(lParam));
    if (MouseSeen != 0) {
        MouseEventData mouse;
        mouse.x = x;
        mouse.y = y;
        mouse.deltaX = x - Platform.lastMouseX;
        mouse.deltaY = y - Platform.lastMouseY;
        SendMouseEvent(AppMouseMove, &mouse);
    } else {
        MouseSeen = 1;
    }
    Platform.lastMouseX = x;
    Platform.lastMouseY = y;
}

void SendDroppedFiles(window::DropHandle drop) {
    char path[kMaxDroppedPath + 1];
    // Files go out from the last index to the first, and all share one buffer, so a handler must
    // copy a path that it needs after it returns. The drop is finished once the names have been
    // read.
    for (int index = window::GetDroppedFileCount(drop) - 1; index >= 0; --index) {
        window::GetDroppedFile(drop, index, path, sizeof path);
        RouteAppEvent(AppFileLoad, path);
    }
    window::FinishDrop(drop);
}

// Ends the loading with the failure box and the window gone, as every late start failure does.
int FailEngineStart(WindowHandle windowHandle) {
    ShowAppError("Failed to Initialise RenderWare");
    window::DestroyWindow(windowHandle);
    // The engine did not start, so no AppEngineStop is sent; AppTerminate still answers the
    // AppInitialise that succeeded in WinMain.
    RouteAppEvent(AppTerminate, nullptr);
    return kFailedStartExitCode;
}

// Waiting messages are emptied before a frame is considered, so input reaches the game ahead of
// the idle event. The result is the quit message's code, or 0 when quitRequested ends the loop.
int RunMessageLoop() {
    FramePacer pacer(platform::scene::SwapIntervalTaken(),
                     platform::scene::DisplayRefreshPeriodMs());
    while (App.quitRequested == 0) {
        window::Message message;
        if (window::PeekMessage(&message)) {
            if (message.type == MessageType::Quit) {
                return static_cast<int>(message.wParam);
            }
            window::DispatchMessage(message);
            continue;
        }
        // In the background the loop sleeps until a message comes. The timer that the Activate
        // case starts supplies them, and MainWindowProc turns its ticks into idle events.
        if (WindowInFront == 0) {
            window::WaitMessage();
            continue;
        }
        // Until the frame is due the loop waits, and a message ends the wait at once.
        const std::uint64_t nowMs = window::GetMessageClockMs();
        if (const std::uint32_t waitMs = pacer.MsUntilDue(nowMs); waitMs != 0) {
            window::WaitMessageTimeout(waitMs);
            continue;
        }
        // The pacer gets the same clock reading that found the frame due, taken before the frame's
        // work, so the time spent in the idle event does not move the frame's start.
        pacer.FrameBegins(nowMs);
        RouteAppEvent(AppIdle, nullptr);
    }
    return 0;
}

// Answers null for no selection (-1) or a row past the end. The pointer leads into the combo's
// vector, so it is valid until that list is refilled.
ComboItem* SelectedItem(ComboBox& combo) {
    if (combo.selected < 0 || combo.selected >= static_cast<int>(combo.items.size())) {
        return nullptr;
    }
    return &combo.items[static_cast<std::size_t>(combo.selected)];
}

void EndDialog(DeviceDialog* dialog, int result) {
    dialog->ended = true;
    dialog->result = result;
}

// A 32-bit number of the settings key, or fallback when it is missing or not a number.
int ReadRenderWareNumber(const char* name, int fallback) {
    if (!platform::system::OpenSettingsKey(kRenderWareKey)) {
        return fallback;
    }
    std::optional<std::uint32_t> value = platform::system::ReadSettingNumber(kRenderWareKey, name);
    // Values above 2147483647 wrap to negative: a stored 0xFFFFFFFF reads as -1, which
    // PresentFrame treats as no benchmark.
    return value ? static_cast<int>(*value) : fallback;
}

} // namespace

const std::array<int, 256> ScanCodeKeyTable = MakeScanCodeKeyTable();

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand) {
    if (previousInstance != nullptr) {
        window::MessageBox("A RenderWare(tm) Application is already running...", kErrorCaption,
                           window::kBoxIconError);
        return 0;
    }
    // Each failure has said why (a box, or the window system's line on stderr without a display).
    if (RouteAppEvent(AppInitialise, nullptr) == kEventFailed) {
        return kFailedStartExitCode;
    }
    if (RegisterMainWindowClass(instance) == 0) {
        return kFailedStartExitCode;
    }
    WindowHandle mainWindow = CreateMainWindow(instance);
    if (mainWindow == nullptr) {
        return kFailedStartExitCode;
    }
    // SetMousePosition and the other window helpers below act on Platform.window, so it has to be
    // filled in before they are called.
    Platform.window = mainWindow;
    Platform.instance = instance;

    if (!CheckStartWord(commandLine)) {
        window::DestroyWindow(mainWindow);
        return 0;
    }
    if (RouteAppEvent(AppEngineStart, mainWindow) == kEventFailed) {
        return FailEngineStart(mainWindow);
    }
    // Opens the gate for size and timer messages. Any that arrived while the window was being
    // created were dropped, which is why the camera size is sent explicitly below.
    RenderEngineRunning = 1;
    // The window had to be created before the video mode was known, so a full-screen choice swaps
    // the framed style for a plain popup one here.
    if (Platform.fullScreen != 0) {
        window::SetWindowStyle(mainWindow, window::kStylePopup);
    }
    // The second pass over the same words: CheckStartWord sent them as AppStartWord before the
    // engine ran, and now they go out as command-line words with the engine up.
    for (std::string& word : SplitBlankWords(commandLine)) {
        RouteAppEvent(AppCommandLineWord, word.data());
    }
    AppRect size{0, 0, App.windowWidth, App.windowHeight};
    RouteAppEvent(AppCameraSize, &size);
    window::ShowWindow(mainWindow, showCommand);
    window::UpdateWindow(mainWindow);
    SetMousePosition(static_cast<float>(App.windowWidth / 2),
                     static_cast<float>(App.windowHeight / 2));

    const int exitCode = RunMessageLoop();

    // Cleared before the teardown, so that messages handled while the engine stops and the window
    // goes away do not reach a stopped engine. The engine is stopped while its window still
    // exists.
    RenderEngineRunning = 0;
    RouteAppEvent(AppEngineStop, nullptr);
    window::DestroyWindow(mainWindow);
    RouteAppEvent(AppTerminate, nullptr);
    return exitCode;
}

// Words are sent as they pass, so those before a failing word have already been delivered when the
// answer is false. An empty or null command line passes without an event.
bool CheckStartWord(const char* commandLine) {
    for (std::string& word : SplitBlankWords(commandLine)) {
        if (!PassesStartWord(word)) {
            return false;
        }
        RouteAppEvent(AppStartWord, word.data());
    }
    return true;
}

std::uint16_t RegisterMainWindowClass(void* instance) {
    (void)instance;
    return window::RegisterWindowClass(
        {kWindowClassName, MainWindowProc, window::CursorShape::Arrow});
}

WindowHandle CreateMainWindow(void* instance) {
    (void)instance;
    window::Rect rect{0, 0, App.windowWidth, App.windowHeight};
    // App holds the size of the drawing area, and this call grows it by the window frame. If the
    // frame took 8 pixels at the sides and bottom and 31 at the top, 640 x 480 would become (-8,
    // -31, 648, 488), so the outer size is the difference of the edges, 656 x 519.
    window::AdjustWindowRect(&rect, window::kStyleOverlapped);
    return window::CreateWindow(kWindowClassName, App.windowTitle, window::kStyleOverlapped,
                                window::kDefaultPosition, window::kDefaultPosition,
                                rect.right - rect.left, rect.bottom - rect.top);
}

// Uses the handle it is given rather than Platform.window, because messages such as Create arrive
// during CreateWindow, before WinMain has stored the handle.
std::intptr_t MainWindowProc(WindowHandle windowHandle, MessageType type, std::uintptr_t wParam,
                             std::intptr_t lParam) {
    switch (type) {
    case MessageType::Create:
        window::AcceptDroppedFiles(windowHandle, true);
        return 0;
    case MessageType::Destroy:
        window::FreeCursorClip();
        // Puts the quit message in the queue; RunMessageLoop ends when it takes it out.
        window::PostQuitMessage(0);
        return 0;
    case MessageType::Size:
        if (RenderEngineRunning != 0) {
            // The mask keeps both sizes in 0..65535: a width of 40000 read as the signed 16-bit
            // value -25536 comes back as 40000.
            AppRect size{0, 0, window::PointLParamX(lParam) & 0xFFFF,
                         window::PointLParamY(lParam) & 0xFFFF};
            RouteAppEvent(AppCameraSize, &size);
        }
        return 0;
    case MessageType::SizeQuery:
        SetWindowTrackSize(reinterpret_cast<window::SizeLimits*>(lParam));
        return 0;
    case MessageType::Activate:
        if (wParam == window::kActivateInactive) {
            // The timer must run while the window is inactive, since RunMessageLoop then sends no
            // frames itself. It is removed on activation, or frames would come from both the timer
            // and the pacer.
            window::SetTimer(windowHandle, kBackgroundTimer, kBackgroundTimerMs);
            WindowInFront = 0;
        } else {
            window::KillTimer(windowHandle, kBackgroundTimer);
            WindowInFront = 1;
        }
        return 0;
    case MessageType::Timer:
        // The timer's id is not looked at, so a timer set through SetWindowTimer also produces
        // idle events.
        if (RenderEngineRunning != 0) {
            RouteAppEvent(AppIdle, nullptr);
        }
        return 0;
    case MessageType::KeyDown:
    case MessageType::SystemKeyDown:
        // Auto-repeat sends nothing: only a key that was up before goes down.
        if ((lParam & window::kKeyWasDownBit) == 0) {
            SendKey(AppKeyDown, wParam, lParam);
        }
        return 0;
    case MessageType::KeyUp:
    case MessageType::SystemKeyUp:
        SendKey(AppKeyUp, wParam, lParam);
        return 0;
    case MessageType::LeftButtonDown:
        SendButtonDown(windowHandle, AppLeftButtonDown, wParam, lParam);
        return 0;
    case MessageType::RightButtonDown:
        SendButtonDown(windowHandle, AppRightButtonDown, wParam, lParam);
        return 0;
    case MessageType::LeftButtonUp:
        SendButtonUp(AppLeftButtonUp);
        return 0;
    case MessageType::RightButtonUp:
        SendButtonUp(AppRightButtonUp);
        return 0;
    case MessageType::MouseMove:
        SendMouseMove(lParam);
        return 0;
    case MessageType::DropFiles:
        SendDroppedFiles(reinterpret_cast<window::DropHandle>(wParam));
        return 0;
    case MessageType::None:
    // On Win32 the default action for Close destroys the window, and the Destroy case then posts
    // the quit message.
    case MessageType::Close:
    case MessageType::Quit:
        return window::DefaultWindowProc(windowHandle, type, wParam, lParam);
    }
    return window::DefaultWindowProc(windowHandle, type, wParam, lParam);
}

// The largest outer size equals the starting one, so the user can shrink the window but not
// enlarge it. In full screen the smallest size is the same too, which fixes the window.
void SetWindowTrackSize(window::SizeLimits* limits) {
    if (limits == nullptr) {
        return;
    }
    window::Rect rect{0, 0, App.windowWidth, App.windowHeight};
    window::AdjustWindowRect(&rect, window::kStyleOverlapped);
    const window::Point outer{rect.right - rect.left, rect.bottom - rect.top};
    limits->maxSize = outer;
    limits->maxTrackSize = outer;
    if (Platform.fullScreen != 0) {
        limits->minTrackSize = outer;
    }
}

// Takes bits 16..23 of lParam and sets bit 7 for extended keys. Left control arrives as 29; right
// control is 29 with the extended bit, giving 157, its own table entry.
int GetScanCode(std::uintptr_t wParam, std::intptr_t lParam) {
    (void)wParam;
    int scanCode = static_cast<int>((lParam >> 16) & 0xFF);
    if ((lParam & window::kKeyExtendedBit) != 0) {
        scanCode |= 0x80;
    }
    return scanCode;
}

std::uint32_t GetMilliseconds() {
    // The clock is already as fine as a millisecond; there is no timer period to set.
    return platform::system::NowMs();
}

void SetWindowTitle(const char* text) {
    window::SetWindowText(Platform.window, text != nullptr ? text : "");
}

int ShowMouseCursor(int show) {
    return window::ShowCursor(show != 0);
}

void SetMousePosition(float x, float y) {
    // Makes the move caused by this jump count as a first one: SendMouseMove then records the new
    // position and the game sees no sudden delta.
    MouseSeen = 0;
    window::Point point{static_cast<int>(x), static_cast<int>(y)};
    window::ClientToScreen(Platform.window, &point);
    window::SetCursorPos(point.x, point.y);
}

void SetAlwaysOnTop(int topmost) {
    window::SetTopmost(Platform.window, topmost != 0);
}

bool SetWindowTimer(std::uintptr_t id, std::uint32_t intervalMs) {
    // Id 1 on this window belongs to the background timer, which the Activate case starts and
    // kills, so other timers need another id.
    return window::SetTimer(Platform.window, id, intervalMs);
}

bool KillWindowTimer(std::uintptr_t id) {
    return window::KillTimer(Platform.window, id);
}

void ShowErrorBox(const char* text) {
    window::MessageBox(text, kErrorCaption,
                       window::kBoxIconError | window::kBoxTopmost | window::kBoxTaskModal);
}

void ShowWarningBox(const char* text) {
    window::MessageBox(text, kWarningCaption,
                       window::kBoxIconWarning | window::kBoxTopmost | window::kBoxTaskModal);
}

// Counts a frame even when the camera is null. With a frame count of 3, the first two calls leave
// 2 and 1, and the third reaches 0, reports the clocks if asked and ends the program with code 0.
void PresentFrame(platform::scene::Camera* camera) {
    if (camera != nullptr) {
        camera->ShowRaster();
    }
    // Counted down first: a count of 0 means no benchmark run and never ends the program.
    if (Device.benchmarkFrameCount <= 0) {
        return;
    }
    --Device.benchmarkFrameCount;
    if (Device.benchmarkFrameCount != 0) {
        return;
    }
    if (Device.displayClocks != 0) {
        // The start value is taken in ChooseRenderDevice, so the total also covers the rest of the
        // start-up, not just the counted frames.
        const std::uint64_t clocks =
            platform::system::ReadTimeStampCounter() - Device.benchmarkStart - kCounterReadClocks;
        std::string text;
        std::string caption;
        FormatString(text, "%24.0f Elapsed Clocks", static_cast<double>(clocks));
        FormatString(caption, "%s(%d)", "win", 260);
        window::MessageBox(text, caption, window::kBoxIconInformation);
    }
    gBenchmarkExit(0);
}

void SetBenchmarkExit(ExitFunction exitFunction) {
    gBenchmarkExit = exitFunction != nullptr ? exitFunction : std::exit;
}

// The caller owns the copy and gives it back through FreePathname, which matches the array new.
// Null comes back for a null path or when memory runs out.
char* MakePathname(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::strlen(path);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        return nullptr;
    }
    // The length + 1 copies the terminator along with the text, so "UMV/models" becomes a complete
    // "UMV\models".
    std::replace_copy(path, path + length + 1, copy, '/', '\\');
    return copy;
}

void FreePathname(char* path) {
    delete[] path;
}

char GetPathSeparator() {
    return '\\';
}

const void* DefaultMemoryHooks() {
    return nullptr;
}

bool SetupFileSystem() {
    return true;
}

bool SupportsNativeTextures() {
    return true;
}

// Must run before ChooseRenderDevice, whose full-screen flag it would otherwise wipe out. The
// window and instance handles are left alone.
bool InitPlatformData() {
    Platform.fullScreen = 0;
    Platform.lastMouseX = 0.0f;
    Platform.lastMouseY = 0.0f;
    return true;
}

void ShutdownPlatformData() {}

void DebugOutput(const char* text) {
    platform::system::Log(platform::system::LogLevel::kDebug, platform::system::LogCategory::kGame,
                          "%s", text != nullptr ? text : "");
}

bool ChooseRenderDevice() {
    namespace scene = platform::scene;
    const int count = scene::GetNumSubSystems();
    if (count <= 0) {
        return false;
    }
    // Capped before the loop, so a system with more subsystems than kMaxSubSystems does not write
    // past the descriptions.
    Device.subsystemCount = std::min(count, kMaxSubSystems);
    for (int index = 0; index < Device.subsystemCount; ++index) {
        scene::SubSystemInfo info;
        Device.descriptions[index] = scene::GetSubSystemInfo(index, &info) ? info.name : "";
    }
    Device.chosenSubsystem = scene::GetCurrentSubSystem();

    const int autoRenderer = ReadRenderWareNumber("AutoRenderer", 0);
    // Passing the present value as the fallback lets a missing setting leave it unchanged;
    // FrameCount below works the same way.
    Device.displayClocks = ReadRenderWareNumber("DisplayClocks", Device.displayClocks);
    Device.benchmarkStart = platform::system::ReadTimeStampCounter();

    if (autoRenderer == 0 && RunDeviceDialog() == 0) {
        return false;
    }
    // The subsystem has to be set first, because a video mode number is an index into the modes of
    // the current subsystem.
    if (!scene::SetSubSystem(Device.chosenSubsystem) ||
        !scene::SetVideoMode(Device.chosenVideoMode)) {
        return false;
    }
    scene::VideoModeInfo mode;
    if (scene::GetVideoModeInfo(Device.chosenVideoMode, &mode) &&
        (mode.flags & scene::kVideoModeFullScreen) != 0) {
        // A full-screen mode dictates the window size, and WinMain afterwards sends this size to
        // the camera. A windowed mode keeps the size already in App.
        App.windowWidth = mode.width;
        App.windowHeight = mode.height;
        Platform.fullScreen = 1;
    }
    Device.benchmarkFrameCount = ReadRenderWareNumber("FrameCount", Device.benchmarkFrameCount);
    return true;
}

std::intptr_t DeviceDialogProc(DeviceDialog* dialog, DialogMessage message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    (void)lParam;
    switch (message) {
    case DialogMessage::InitDialog:
        // Dialog 104 is never seen: it ends with OK as soon as it is up.
        EndDialog(dialog, 1);
        return 1;
    case DialogMessage::Command: {
        // The low 16 bits name the control and the next 16 the notification: 0x00010005 would be
        // control 5 with notification 1.
        const int control = static_cast<int>(wParam & 0xFFFF);
        const int notification = static_cast<int>((wParam >> 16) & 0xFFFF);
        if (control == kDialogOk && notification == kNotifyClicked) {
            EndDialog(dialog, 1);
            return 1;
        }
        if (control == kDeviceExitButton && notification == kNotifyClicked) {
            EndDialog(dialog, 0);
            return 1;
        }
        if (control == kSubsystemCombo && notification == kNotifySelectionChange) {
            ChangeDeviceSubsystem(dialog);
            return 1;
        }
        if (control == kVideoModeCombo && notification == kNotifySelectionChange) {
            if (const ComboItem* item = SelectedItem(dialog->videoModes)) {
                // Takes the mode number stored with the row, not the row itself, since
                // FillVideoModeList skips modes it cannot describe. If mode 1 were skipped, row 1
                // would hold mode 2.
                Device.chosenVideoMode = static_cast<int>(item->data);
            }
            return 1;
        }
        return 0;
    }
    }
    return 0;
}

void ChangeDeviceSubsystem(DeviceDialog* dialog) {
    if (dialog->subsystems.selected == Device.chosenSubsystem) {
        return;
    }
    const ComboItem* item = SelectedItem(dialog->subsystems);
    if (item == nullptr) {
        return;
    }
    Device.chosenSubsystem = static_cast<int>(item->data);
    // Comes before the list is refilled, because FillVideoModeList asks for the modes of the
    // subsystem that is current at that moment.
    platform::scene::SetSubSystem(Device.chosenSubsystem);
    FillVideoModeList(&dialog->videoModes);
    dialog->videoModes.selected = platform::scene::GetCurrentVideoMode();
}

void FillVideoModeList(ComboBox* combo) {
    combo->items.clear();
    // The old selection would point into a list that no longer exists, so none is selected until
    // the caller picks one.
    combo->selected = -1;
    const int count = platform::scene::GetNumVideoModes();
    for (int index = 0; index < count; ++index) {
        platform::scene::VideoModeInfo mode;
        if (!platform::scene::GetVideoModeInfo(index, &mode)) {
            continue;
        }
        const bool fullScreen = (mode.flags & platform::scene::kVideoModeFullScreen) != 0;
        std::string text;
        // A full-screen mode reads like "640 x 480 x 16 (Fullscreen)". The casts make the
        // arguments match the %lu conversions.
        FormatString(text, "%lu x %lu x %lu %s", static_cast<unsigned long>(mode.width),
                     static_cast<unsigned long>(mode.height),
                     static_cast<unsigned long>(mode.depth), fullScreen ? "(Fullscreen)" : "");
        combo->items.push_back({text, index});
    }
}

// Runs without waiting for a user: InitDialog ends the dialog with 1 at once. A dialog that had
// not ended would answer 0, which ChooseRenderDevice takes as a cancelled start.
int RunDeviceDialog() {
    ++DeviceDialogRuns;
    DeviceDialog dialog;
    DeviceDialogProc(&dialog, DialogMessage::InitDialog, 0, 0);
    return dialog.ended ? dialog.result : 0;
}
