#pragma once
// A stand-in for the game's handler and a fixture that runs the platform layer and the skeleton
// on the scripted window backend, the memory settings store and the scene kit's test hooks.

#include "game/skeleton.h"
#include "game/win.h"
#include "platform/scene/Engine.h"
#include "platform/system/Settings.h"
#include "platform/window/ScriptedBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gametest {

// One thing the test saw: an event through the router ("route 12"), through a slot
// ("key 18 a"), or a call into the scene kit ("kit EngineOpen").
using Trace = std::vector<std::string>;

// The test's stand-in for the game. Its handler logs every routed event and answers from
// `answers` (default kEventNotHandled), after running `actions` for the event when one is set.
struct TestGame {
    Trace trace;
    std::map<int, int> answers;
    std::map<int, std::function<int(void* data)>> actions;
    std::vector<KeyEventData> keys; // what the keyboard slot received, in order
    std::vector<AppEvent> keyEvents;
    std::vector<AppEvent> mouseEvents; // what the mouse slot received
    std::vector<MouseEventData> mice;  // their data (zeros for none)
    std::vector<bool> mouseHadData;
    std::vector<std::string> files; // paths of AppFileLoad
    std::set<std::string> failingKitCalls;
};
extern TestGame* gGame;

int TestHandler(AppEvent event, void* data);
int TestKeyboard(AppEvent event, void* data);
int TestMouse(AppEvent event, void* data);
std::string Describe(AppEvent event, void* data);

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Routed events only ("route N ..."), in order.
    Trace Routed() const;
    // Attaches the test's keyboard and mouse handlers to the skeleton's slots.
    void AttachTestInput();
    // Registers the class and makes the main window (hidden), as WinMain would.
    void MakeMainWindow();
    // Answers like the game for a WinMain run: initialise resets the skeleton, sets the window
    // size and attaches the test's input handlers; the engine start and stop only answer.
    void PlayTheGameForWinMain(int width, int height);

    TestGame game;
    platform::window::ScriptedBackend* backend = nullptr;
    platform::system::MemorySettings* settings = nullptr;
};

} // namespace gametest
