#pragma once
// The platform layer of the game core: the entry sequence (WinMain), the main window of class
// "RwAppClass" and its procedure, the message loop that drives the game by idle events (paced by
// FramePacer.h while the window is in front; from the 20 ms timer while it is not), the
// scan-code table, the millisecond clock, the fatal-error boxes, path conversion and the choice
// of the scene kit's device and video mode (dialog 104). Everything it learns goes to the
// skeleton (skeleton.h) as AppEvents, or to the keyboard and mouse slots.
//
// Sections: event data and key codes; state; entry and window; services; device choice.
//
// Thread safety: the program's one thread; nothing here is locked.

#include "game/skeleton.h"
#include "platform/window/Window.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::scene {
class Camera;
}

// --- Event data and key codes -------------------------------------------------------------------

// The data of AppCameraSize.
struct AppRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The data of AppKeyDown and AppKeyUp.
struct KeyEventData {
    int scanCode = 0;
    int keyCode = 0;
};

// The data of the button-down and mouse-move events, in client pixels. A button-down fills the
// position, shift and control; a move the position and delta; the rest stays 0.
struct MouseEventData {
    float x = 0.0f;
    float y = 0.0f;
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    int shift = 0;
    int control = 0;
};

// Printable keys carry the lower-case character of their unshifted symbol; the others these.
enum KeyCode : int {
    KeyEsc = 128,
    KeyF1 = 129, // F1..F10 are 129..138
    KeyF10 = 138,
    KeyF11 = 139,
    KeyF12 = 140,
    KeyInsert = 141,
    KeyDelete = 142,
    KeyHome = 143,
    KeyEnd = 144,
    KeyPageUp = 145,
    KeyPageDown = 146,
    KeyUp = 147,
    KeyDown = 148,
    KeyLeft = 149,
    KeyRight = 150,
    KeyPad0 = 151,
    KeyPadPoint = 152,
    KeyPad7 = 153,
    KeyPad1 = 154,
    KeyPad9 = 155,
    KeyPad3 = 156,
    KeyPad8 = 157,
    KeyPad2 = 158,
    KeyPad4 = 159,
    KeyPad6 = 160,
    KeyNumLock = 161,
    KeyPadDivide = 162,
    KeyPadMultiply = 163,
    KeyPadMinus = 164,
    KeyPadPlus = 165,
    KeyPadEnter = 166,
    KeyPad5 = 167,
    KeyBackspace = 168,
    KeyTab = 169,
    KeyCapsLock = 170,
    KeyEnter = 171,
    KeyLeftShift = 172,
    KeyRightShift = 173,
    KeyLeftControl = 174,
    KeyRightControl = 175,
    KeyLeftAlt = 176,
    KeyRightAlt = 177,
    KeyNone = 255,
};

// KeyCode by scan code of the first scan-code set, plus 128 for extended keys; 255 unlisted.
extern const std::array<int, 256> ScanCodeKeyTable;

// --- State --------------------------------------------------------------------------------------

struct PlatformData {
    WindowHandle window = nullptr;
    void* instance = nullptr;
    int fullScreen = 0;
    float lastMouseX = 0.0f; // client pixels
    float lastMouseY = 0.0f;
};
extern PlatformData Platform;

// 1 from the engine start's success until just before the engine stop.
extern int RenderEngineRunning;
// 1 while the window is in front; starts at 1.
extern int WindowInFront;
// 0 after every SetMousePosition, 1 once a mouse move has been seen.
extern int MouseSeen;

constexpr int kMaxSubSystems = 16;

struct DeviceChoice {
    int subsystemCount = 0;
    std::string descriptions[kMaxSubSystems];
    int chosenSubsystem = 0;
    int chosenVideoMode = 0;
    int benchmarkFrameCount = 0;      // frames left to show before the benchmark ends the program
    int displayClocks = 0;            // 1: the benchmark's end shows the elapsed clocks
    std::uint64_t benchmarkStart = 0; // time-stamp counter at the device choice
};
extern DeviceChoice Device;

// --- Entry and window ---------------------------------------------------------------------------

// The exit code of a start that failed (initialise, window, engine start), after its reason was
// shown: the program never ends as if it had run when it could not.
constexpr int kFailedStartExitCode = 1;

// The entry sequence; answers the exit code. A previous instance ends it at once with a box, and
// a command-line word that is no start word silently, both with 0.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
std::uint16_t RegisterMainWindowClass(void* instance);
WindowHandle CreateMainWindow(void* instance);
std::intptr_t MainWindowProc(WindowHandle window, platform::window::MessageType type,
                             std::uintptr_t wParam, std::intptr_t lParam);
void SetWindowTrackSize(platform::window::SizeLimits* limits);
// Bits 16-23 of lParam, plus 128 for an extended key.
int GetScanCode(std::uintptr_t wParam, std::intptr_t lParam);
// Checks each command-line word against the start word and sends every passing word as
// AppStartWord; false at the first word that fails. An empty command line passes.
bool CheckStartWord(const char* commandLine);

// --- Services -----------------------------------------------------------------------------------

std::uint32_t GetMilliseconds();
void SetWindowTitle(const char* text);
int ShowMouseCursor(int show);
// Moves the cursor to a client position; the next mouse move is not sent.
void SetMousePosition(float x, float y);
void SetAlwaysOnTop(int topmost);
bool SetWindowTimer(std::uintptr_t id, std::uint32_t intervalMs);
bool KillWindowTimer(std::uintptr_t id);
void ShowErrorBox(const char* text);
void ShowWarningBox(const char* text);
// Shows the camera's raster (a null camera shows nothing), then counts the benchmark frame.
void PresentFrame(platform::scene::Camera* camera);
// What ends the program when the benchmark count runs out; std::exit unless a test sets one.
using ExitFunction = void (*)(int exitCode);
void SetBenchmarkExit(ExitFunction exitFunction);

// A heap copy with every "/" turned into "\"; null when memory runs out or for a null path.
char* MakePathname(const char* path);
// Frees a MakePathname copy; null is ignored.
void FreePathname(char* path);
char GetPathSeparator();

const void* DefaultMemoryHooks();
bool SetupFileSystem();
bool SupportsNativeTextures();
bool InitPlatformData();
void ShutdownPlatformData();
void DebugOutput(const char* text);

// --- Device choice ------------------------------------------------------------------------------

// The settings key whose values steer the device choice.
inline constexpr char kRenderWareKey[] = "Software\\Criterion\\RenderWare";

bool ChooseRenderDevice();

// Dialog 104, "Device Selection": what of it the device choice uses. The dialog layer proper
// draws dialogs from their resources; this one ends itself as soon as it is initialised.
constexpr int kDeviceDialog = 104;
constexpr int kDialogOk = 1;
constexpr int kDeviceExitButton = 1002;
constexpr int kSubsystemCombo = 1000;
constexpr int kVideoModeCombo = 1001;
constexpr int kNotifyClicked = 0;
constexpr int kNotifySelectionChange = 1;

struct ComboItem {
    std::string text;
    long data = 0;
};

struct ComboBox {
    std::vector<ComboItem> items;
    int selected = -1;
};

struct DeviceDialog {
    ComboBox subsystems;
    ComboBox videoModes;
    bool ended = false;
    int result = 0;
};

enum class DialogMessage { InitDialog, Command };

// wParam of Command: the control number in the low 16 bits, the notification in the high 16.
std::intptr_t DeviceDialogProc(DeviceDialog* dialog, DialogMessage message, std::uintptr_t wParam,
                               std::intptr_t lParam);
void ChangeDeviceSubsystem(DeviceDialog* dialog);
void FillVideoModeList(ComboBox* combo);
// Runs dialog 104 modally; answers its result (0 when it did not end).
int RunDeviceDialog();
// How often dialog 104 has run, for tests.
extern int DeviceDialogRuns;
