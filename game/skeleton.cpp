/*
 * Passes program events between the platform layer, the game and the built-in defaults.
 * RouteAppEvent asks the installed game handler and falls back on DefaultAction; several defaults,
 * such as the engine start, route further events in turn, so the game can step in at those points
 * too. Key and mouse events take another path, through the device slots in App, which
 * AttachInputHandler fills. App also carries the window size, title and quit flag that the
 * platform code reads. InitApp must run before keyboard and mouse handlers are attached, because
 * it empties their slots.
 */
#include "game/skeleton.h"

#include "game/win.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Texture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

AppGlobals App;

namespace {

// A command-line word handed on as a file is cut to this many characters.
constexpr std::size_t kMaxWordLength = 255;
// The option word with which the scene kit is initialised.
constexpr std::uint32_t kEngineOptions = 0x7FFFFFFF;

int NoGameHandler(AppEvent event, void* data) {
    (void)event;
    (void)data;
    return kEventNotHandled;
}

// Holds a function at all times, since SetGameEventHandler swaps null for NoGameHandler, so
// RouteAppEvent can call it without a check. It is initialised at compile time, so a handler
// installed by another file's static initialiser is not overwritten later.
AppEventHandler gGameHandler = NoGameHandler;

int SendToDevice(int slot, AppEvent event, void* data) {
    const InputDevice& device = App.devices[slot];
    // Both tests are needed: AttachInputHandler marks a slot attached even when it is given a null
    // handler. The slot number itself is not checked, so callers must pass 0 to 3.
    if (device.attached == 0 || device.handler == nullptr) {
        return kEventNotHandled;
    }
    return device.handler(event, data);
}

int Result(bool success) {
    return success ? kEventHandled : kEventFailed;
}

int DefaultAction(AppEvent event, void* data) {
    switch (event) {
    case AppCommandLineWord:
        return Result(SplitCommandLine(static_cast<const char*>(data)));
    case AppDebugInit:
        return Result(InitAppDebug());
    case AppImageReaders:
        return Result(RegisterImageReaders());
    case AppEngineStart:
        return Result(StartRenderEngine(static_cast<WindowHandle>(data)));
    case AppSelectDevice:
        return Result(SelectAppDevice());
    case AppInitialise:
        return Result(InitApp());
    case AppEngineStop:
        StopRenderEngine();
        return kEventHandled;
    case AppTerminate:
        TerminateApp();
        return kEventHandled;
    case AppCameraSize:
    case AppFileLoad:
    case AppInputAttach:
    case AppLeftButtonDown:
    case AppLeftButtonUp:
    case AppMouseMove:
    case AppPluginAttach:
    case AppRightButtonDown:
    case AppRightButtonUp:
    case AppIdle:
    case AppKeyDown:
    case AppKeyUp:
    case AppQuit:
    case AppStartWord:
    case AppNoOp:
        return kEventNotHandled;
    }
    return kEventNotHandled;
}

// The key-code tables of KeyCodeToChar: index key code, value character, 255 none.
struct CharTables {
    std::array<std::uint8_t, 256> plain;
    std::array<std::uint8_t, 256> shifted;
};

constexpr CharTables MakeCharTables() {
    CharTables t{};
    t.plain.fill(255);
    t.shifted.fill(255);
    for (int c = 'a'; c <= 'z'; ++c) {
        t.plain[c] = static_cast<std::uint8_t>(c);
        t.shifted[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
    }
    // Digit and punctuation keys with their shifted symbols on a US keyboard.
    constexpr std::string_view kKeys = "1234567890-=[];'`\\,./# ";
    constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?~ ";
    // The two strings are matched by position and must stay equally long: index 0 maps '1' to '!',
    // and index 12 maps '[' to '{'.
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        t.plain[static_cast<std::uint8_t>(kKeys[i])] = static_cast<std::uint8_t>(kKeys[i]);
        t.shifted[static_cast<std::uint8_t>(kKeys[i])] = static_cast<std::uint8_t>(kShifted[i]);
    }
    struct Pair {
        int code;
        int character;
    };
    constexpr Pair kSpecial[] = {
        {KeyEsc, 27},          {KeyBackspace, 8},        {KeyTab, 9},
        {KeyEnter, 13},        {KeyPadEnter, 13},        {10, 13},
        {KeyDelete, 127},      {KeyPadPoint, 127},       {KeyPadDivide, '/'},
        {KeyPadMultiply, '*'}, {KeyPadMinus, '-'},       {KeyPadPlus, '+'},
        {KeyPad5, ' '},        {KeyPad0, KeyInsert},     {KeyPad7, KeyHome},
        {KeyPad1, KeyEnd},     {KeyPad9, KeyPageUp},     {KeyPad3, KeyPageDown},
        {KeyPad8, KeyUp},      {KeyPad2, KeyDown},       {KeyPad4, KeyLeft},
        {KeyPad6, KeyRight},   {KeyNumLock, KeyNumLock}, {KeyCapsLock, KeyCapsLock},
    };
    for (const Pair& pair : kSpecial) {
        t.plain[pair.code] = static_cast<std::uint8_t>(pair.character);
        t.shifted[pair.code] = static_cast<std::uint8_t>(pair.character);
    }
    // Function keys F1..F12 and the navigation keys Insert..Right give themselves.
    for (int code = KeyF1; code <= KeyRight; ++code) {
        // KeyDelete keeps the 127 it was given above.
        if (code != KeyDelete) {
            t.plain[code] = static_cast<std::uint8_t>(code);
            t.shifted[code] = static_cast<std::uint8_t>(code);
        }
    }
    return t;
}

constexpr CharTables kCharTables = MakeCharTables();

} // namespace

AppEventHandler SetGameEventHandler(AppEventHandler handler) {
    AppEventHandler previous = gGameHandler;
    gGameHandler = handler != nullptr ? handler : NoGameHandler;
    return previous;
}

int RouteAppEvent(AppEvent event, void* data) {
    const int result = gGameHandler(event, data);
    if (event == AppQuit) {
        // Set between handler and default, so a handler that answers kEventHandled does not hold
        // back a quit. RunMessageLoop looks at the flag before taking its next message.
        App.quitRequested = 1;
    }
    if (result != kEventNotHandled) {
        return result;
    }
    return DefaultAction(event, data);
}

bool AttachInputHandler(int kind, AppEventHandler handler) {
    if (kind < 0 || kind >= kInputDeviceCount) {
        return false;
    }
    InputDevice& device = App.devices[kind];
    device.kind = kind;
    device.handler = handler;
    device.attached = 1;
    return true;
}

int SendKeyboardEvent(AppEvent event, void* data) {
    return SendToDevice(kKeyboardDevice, event, data);
}

int SendMouseEvent(AppEvent event, void* data) {
    return SendToDevice(kMouseDevice, event, data);
}

int SendDevice2Event(AppEvent event, void* data) {
    return SendToDevice(2, event, data);
}

int SendDevice3Event(AppEvent event, void* data) {
    return SendToDevice(3, event, data);
}

std::vector<std::string> SplitBlankWords(const char* text) {
    std::vector<std::string> words;
    std::string_view rest = text != nullptr ? text : "";
    while (true) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return words;
        }
        rest.remove_prefix(start);
        // For the last word find returns npos, the largest size, and min turns that into the rest
        // of the text. With "ab cde" the lengths are 2 and then 3.
        const std::size_t length = std::min(rest.find(' '), rest.size());
        words.emplace_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
}

bool SplitCommandLine(const char* text) {
    for (std::string& word : SplitBlankWords(text)) {
        if (word.size() > kMaxWordLength) {
            word.resize(kMaxWordLength);
        }
        // The handler gets a pointer into a temporary word, so it must copy the text to keep it.
        // Its answer is ignored, so one file that fails to load does not stop the following words.
        RouteAppEvent(AppFileLoad, word.data());
    }
    return true;
}

bool InitAppDebug() {
    return true;
}

// The default for AppInitialise. WinMain creates the window right afterwards from the title and
// size in App, so a game that wants its own must set them while handling the event and answer
// kEventHandled, or these values replace them.
bool InitApp() {
    App.windowTitle = "RenderWare Application";
    App.windowWidth = 0;
    App.windowHeight = 0;
    App.quitRequested = 0;
    for (int slot = 0; slot < 3; ++slot) {
        App.devices[slot] = InputDevice{slot, nullptr, 0};
    }
    return InitPlatformData();
}

void TerminateApp() {
    ShutdownPlatformData();
}

bool StartRenderEngine(WindowHandle window) {
    namespace scene = platform::scene;
    if (!scene::EngineInit(DefaultMemoryHooks(), kEngineOptions)) {
        return false;
    }
    SetupFileSystem();
    RouteAppEvent(AppDebugInit, nullptr);
    // Only kEventFailed ends the start. With no game handler both events come back as
    // kEventNotHandled, which counts as nothing to attach.
    if (RouteAppEvent(AppPluginAttach, nullptr) == kEventFailed ||
        RouteAppEvent(AppInputAttach, nullptr) == kEventFailed) {
        return false;
    }
    if (!scene::EngineOpen(platform::window::GetSdlWindow(window))) {
        scene::EngineTerm();
        return false;
    }
    // The device must be chosen while the engine is open but not yet started. EngineStart is
    // skipped when the choice fails, and either failure takes the same way back: close, then
    // terminate.
    if (RouteAppEvent(AppSelectDevice, window) == kEventFailed || !scene::EngineStart()) {
        scene::EngineClose();
        scene::EngineTerm();
        return false;
    }
    RouteAppEvent(AppImageReaders, nullptr);
    SupportsNativeTextures();
    return true;
}

void StopRenderEngine() {
    platform::scene::EngineStop();
    platform::scene::EngineClose();
    platform::scene::EngineTerm();
}

bool RegisterImageReaders() {
    if (!platform::scene::RegisterImageFormat("bmp")) {
        return false;
    }
    return platform::scene::RegisterImageFormat("png");
}

bool SetTexturePathFromModel(const char* modelPath) {
    if (modelPath == nullptr) {
        return false;
    }
    std::string path(modelPath);
    std::size_t nameStart = 0;
    for (char separator : {':', '/', '\\'}) {
        const std::size_t found = path.rfind(separator);
        if (found != std::string::npos && found + 1 > nameStart) {
            nameStart = found + 1;
        }
    }
    const std::size_t dot = path.rfind('.');
    // A dot before nameStart belongs to a folder and is left alone: "v1.2/car" has its dot at 2
    // and its name at 5, so the result is "v1.2/car\".
    if (dot != std::string::npos && dot >= nameStart) {
        path.resize(dot);
    }
    path += GetAppPathSeparator();
    platform::scene::SetImagePath(path);
    return true;
}

std::uint32_t ReadAppTimer() {
    return GetMilliseconds();
}

void SetAppWindowTitle(const char* title) {
    SetWindowTitle(title);
}

void ShowCameraRaster(platform::scene::Camera* camera) {
    PresentFrame(camera);
}

void SetAppMousePosition(float x, float y) {
    SetMousePosition(x, y);
}

bool SelectAppDevice() {
    return ChooseRenderDevice();
}

// The result is a new string that the caller owns and gives back through FreeAppPath; it is null
// when path is null or memory runs out.
char* MakeAppPath(const char* path) {
    return MakePathname(path);
}

void FreeAppPath(char* path) {
    FreePathname(path);
}

char GetAppPathSeparator() {
    return GetPathSeparator();
}

void SetAppAlwaysOnTop(int topmost) {
    SetAlwaysOnTop(topmost);
}

int ShowAppMouseCursor(int show) {
    return ShowMouseCursor(show);
}

void ShowAppError(const char* text) {
    KeyEventData release{KeyNone, KeyNone};
    // Sent before the box opens, so the game drops held keys even if their real key-ups do not
    // reach its window. The event data lives only for this call.
    SendKeyboardEvent(AppKeyUp, &release);
    ShowErrorBox(text);
}

void ShowAppWarning(const char* text) {
    KeyEventData release{KeyNone, KeyNone};
    SendKeyboardEvent(AppKeyUp, &release);
    ShowWarningBox(text);
}

int KeyCodeToChar(int keyCode, bool shifted) {
    if (keyCode < 0 || keyCode > 255) {
        return 255;
    }
    return shifted ? kCharTables.shifted[keyCode] : kCharTables.plain[keyCode];
}
