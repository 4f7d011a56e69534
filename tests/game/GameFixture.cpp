/*
 * Runs the platform layer and the skeleton against scripted windows, settings in memory and a
 * scene kit whose calls are logged and can be made to fail. Routed events and kit calls go into
 * one shared trace in the order they happen, while the keyboard and mouse handlers keep separate
 * lists. The handlers are plain functions, so they reach the running test through a global pointer
 * that is valid between SetUp and TearDown.
 */
#include "tests/game/GameFixture.h"

#include <cstdio>

namespace gametest {

TestGame* gGame = nullptr;

std::string Describe(AppEvent event, void* data) {
    std::string text = std::to_string(static_cast<int>(event));
    if (data == nullptr) {
        return text;
    }
    switch (event) {
    case AppCommandLineWord:
    case AppFileLoad:
    case AppStartWord:
        text += std::string(" ") + static_cast<const char*>(data);
        break;
    case AppCameraSize: {
        const auto* rect = static_cast<const AppRect*>(data);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " %d,%d %dx%d", rect->x, rect->y, rect->width,
                      rect->height);
        text += buffer;
        break;
    }
    default:
        break;
    }
    return text;
}

// Logs before it answers, so kit calls made by an action follow their event in the trace. An
// action's own result is returned as it is; the answers map is read when no action is set.
int TestHandler(AppEvent event, void* data) {
    gGame->trace.push_back("route " + Describe(event, data));
    if (event == AppFileLoad && data != nullptr) {
        gGame->files.emplace_back(static_cast<const char*>(data));
    }
    auto action = gGame->actions.find(event);
    if (action != gGame->actions.end()) {
        return action->second(data);
    }
    auto answer = gGame->answers.find(event);
    return answer == gGame->answers.end() ? kEventNotHandled : answer->second;
}

int TestKeyboard(AppEvent event, void* data) {
    gGame->keyEvents.push_back(event);
    // Key events must carry data here; the mouse handler below also accepts null.
    gGame->keys.push_back(*static_cast<const KeyEventData*>(data));
    return kEventHandled;
}

int TestMouse(AppEvent event, void* data) {
    gGame->mouseEvents.push_back(event);
    gGame->mouseHadData.push_back(data != nullptr);
    gGame->mice.push_back(data != nullptr ? *static_cast<const MouseEventData*>(data)
                                          : MouseEventData{});
    return kEventHandled;
}

void GameFixture::SetUp() {
    // Comes first because the hooks and handlers installed below write through this pointer.
    gGame = &game;
    backend = &platform::window::UseScriptedBackend();
    settings = &platform::system::UseMemorySettings();
    platform::scene::EngineTestHooks hooks;
    hooks.onCall = [](const char* operation) {
        gGame->trace.push_back(std::string("kit ") + operation);
    };
    hooks.shouldFail = [](const char* operation) {
        return gGame->failingKitCalls.count(operation) != 0;
    };
    platform::scene::SetEngineTestHooks(hooks);
    SetGameEventHandler(TestHandler);
    App = AppGlobals{};
    Platform = PlatformData{};
    RenderEngineRunning = 0;
    WindowInFront = 1;
    MouseSeen = 0;
    Device = DeviceChoice{};
    App.windowWidth = 640;
    App.windowHeight = 480;
    App.windowTitle = "RenderWare Application";
}

void GameFixture::TearDown() {
    SetGameEventHandler(nullptr);
    // The hooks go before the kit is shut down; otherwise a call named in failingKitCalls would
    // fail again and leave the kit open for the next test.
    platform::scene::SetEngineTestHooks({});
    // Leaves the kit terminated whatever the test did; each call fails harmlessly when the kit
    // is not that far.
    platform::scene::EngineStop();
    platform::scene::EngineClose();
    platform::scene::EngineTerm();
    platform::window::SetBackend(nullptr);
    platform::system::SetSettingsBackend(nullptr);
    SetBenchmarkExit(nullptr);
    gGame = nullptr;
}

Trace GameFixture::Routed() const {
    Trace routed;
    for (const std::string& entry : game.trace) {
        // Searching backwards from position 0 can match at the start alone, so this tests the
        // prefix.
        if (entry.rfind("route ", 0) == 0) {
            routed.push_back(entry);
        }
    }
    return routed;
}

void GameFixture::AttachTestInput() {
    AttachInputHandler(kKeyboardDevice, TestKeyboard);
    AttachInputHandler(kMouseDevice, TestMouse);
}

void GameFixture::MakeMainWindow() {
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_NE(RegisterMainWindowClass(nullptr), 0);
    Platform.window = CreateMainWindow(nullptr);
    ASSERT_NE(Platform.window, nullptr);
}

void GameFixture::PlayTheGameForWinMain(int width, int height) {
    game.actions[AppInitialise] = [this, width, height](void*) {
        // Resets the skeleton, so the size and the input handlers have to follow it.
        InitApp();
        App.windowWidth = width;
        App.windowHeight = height;
        AttachTestInput();
        return kEventHandled;
    };
    game.answers[AppEngineStart] = kEventHandled;
    game.answers[AppEngineStop] = kEventHandled;
}

} // namespace gametest
