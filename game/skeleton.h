#pragma once
// The application skeleton between the platform layer (win.h) and the game: every happening of
// the program is an AppEvent with an optional data pointer. RouteAppEvent offers each one to the
// game's handler first and, when the handler answers kEventNotHandled, carries out the
// skeleton's default action. The skeleton also keeps the input-device slots through which key
// and mouse events reach their handlers, starts and stops the scene kit in its fixed order, and
// forwards the game's requests to the platform layer.
//
// Sections: events and results; the game's handler; the skeleton's state; routing and input
// slots; defaults and the engine life; forwarders.
//
// Thread safety: the window thread only.

#include "platform/window/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::scene {
class Camera;
}

using platform::window::WindowHandle;

// --- Events and results -------------------------------------------------------------------------

enum AppEvent : int {
    AppCameraSize = 0,      // data: AppRect
    AppCommandLineWord = 1, // data: the word (char*)
    AppFileLoad = 2,        // data: the path (char*)
    AppDebugInit = 3,
    AppInputAttach = 4,
    AppLeftButtonDown = 5, // data: MouseEventData
    AppLeftButtonUp = 6,
    AppMouseMove = 7, // data: MouseEventData
    AppPluginAttach = 8,
    AppImageReaders = 9,
    AppRightButtonDown = 10, // data: MouseEventData
    AppRightButtonUp = 11,
    AppEngineStart = 12, // data: the window
    AppEngineStop = 13,
    AppSelectDevice = 14, // data: the window
    AppInitialise = 15,
    AppTerminate = 16,
    AppIdle = 17,
    AppKeyDown = 18, // data: KeyEventData
    AppKeyUp = 19,   // data: KeyEventData
    AppQuit = 20,
    AppStartWord = 25, // data: the word (char*)
    AppNoOp = 26,
};

// Handler results.
constexpr int kEventFailed = 0;
constexpr int kEventHandled = 1;
constexpr int kEventNotHandled = 2;

using AppEventHandler = int (*)(AppEvent event, void* data);

// --- The game's handler -------------------------------------------------------------------------

// Installs the handler that RouteAppEvent offers every event first (the game core installs its
// HandleAppEvent before WinMain runs; tests install their own). Null installs the default, which
// handles nothing. Answers the handler installed before.
AppEventHandler SetGameEventHandler(AppEventHandler handler);

// --- The skeleton's state -----------------------------------------------------------------------

constexpr int kKeyboardDevice = 0;
constexpr int kMouseDevice = 1;
constexpr int kInputDeviceCount = 4;

struct InputDevice {
    int kind = 0;
    AppEventHandler handler = nullptr;
    int attached = 0;
};

struct AppGlobals {
    std::string windowTitle;
    int windowWidth = 0;  // pixels
    int windowHeight = 0; // pixels
    int quitRequested = 0;
    InputDevice devices[kInputDeviceCount];
};
extern AppGlobals App;

// --- Routing and input slots --------------------------------------------------------------------

// The game's handler first; on kEventNotHandled the default action. AppQuit sets quit requested
// whatever the handler answers.
int RouteAppEvent(AppEvent event, void* data);
// Fills the slot of device kind 0..3; false for any other kind.
bool AttachInputHandler(int kind, AppEventHandler handler);
// Call the handler of slot 0, 1, 2 or 3; kEventNotHandled when none is attached.
int SendKeyboardEvent(AppEvent event, void* data);
int SendMouseEvent(AppEvent event, void* data);
int SendDevice2Event(AppEvent event, void* data);
int SendDevice3Event(AppEvent event, void* data);

// --- Defaults and the engine life ---------------------------------------------------------------

// The blank-separated words of a text; none for a null text.
std::vector<std::string> SplitBlankWords(const char* text);
// Sends every blank-separated word as AppFileLoad; a word is cut to 255 characters. True.
bool SplitCommandLine(const char* text);
bool InitAppDebug();
// Resets the skeleton's state and the platform data.
bool InitApp();
void TerminateApp();
// Initialise, plug-ins and input handlers, open on the window, device, start, image readers;
// undoes the open, device and start steps when one fails.
bool StartRenderEngine(WindowHandle window);
void StopRenderEngine();
// The BMP reader, then the PNG reader; false when either fails.
bool RegisterImageReaders();
// Makes the folder named after the model file (its name without extension, plus the path
// separator) the image search path: "UMV\models\Speaker2.dff" gives "UMV\models\Speaker2\".
bool SetTexturePathFromModel(const char* modelPath);

// --- Forwarders ---------------------------------------------------------------------------------

std::uint32_t ReadAppTimer();
void SetAppWindowTitle(const char* title);
void ShowCameraRaster(platform::scene::Camera* camera);
void SetAppMousePosition(float x, float y);
bool SelectAppDevice();
char* MakeAppPath(const char* path);
void FreeAppPath(char* path);
char GetAppPathSeparator();
void SetAppAlwaysOnTop(int topmost);
int ShowAppMouseCursor(int show);

// Release every key for the game (a key-up of code 255 to the keyboard slot), then the box.
void ShowAppError(const char* text);
void ShowAppWarning(const char* text);

// The character of a key code, plain or shifted; 255 for none.
int KeyCodeToChar(int keyCode, bool shifted);
