// The main window on a real X display (a private Xvfb): key presses and a mouse drag made with
// xdotool reach the skeleton's keyboard and mouse slots as the game would see them.

#include "game/win.h"

#include "platform/system/Clock.h"
#include "tests/game/GameFixture.h"
#include "tests/support/XvfbDisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace gametest {
namespace {

using ::testing::ElementsAre;

// How long the loop waits for xdotool's input before giving up.
constexpr std::uint32_t kDeadlineMs = 20000;

pid_t StartXdotool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("xdotool"));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

class WinDisplayTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
        // The real SDL backend on the private display.
        platform::window::SetBackend(nullptr);
        PlayTheGameForWinMain(320, 240);
    }
    void TearDown() override {
        if (xdotool > 0) {
            waitpid(xdotool, nullptr, 0);
        }
        GameFixture::TearDown();
    }

    // Runs WinMain; at the first idle event starts xdotool with `script`, then quits once
    // `done` holds, or at the deadline.
    void RunWith(const std::vector<std::string>& script, std::function<bool()> done) {
        game.actions[AppIdle] = [this, script, done](void*) {
            const std::uint32_t now = platform::system::NowMs();
            if (xdotool == -1) {
                started = now;
                xdotool = StartXdotool(script);
                if (xdotool <= 0) {
                    ADD_FAILURE() << "xdotool did not start";
                    RouteAppEvent(AppQuit, nullptr);
                }
            }
            if (done() || now - started > kDeadlineMs) {
                RouteAppEvent(AppQuit, nullptr);
            }
            return kEventHandled;
        };
        EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::window::kShowNormal), 0);
    }

    pid_t xdotool = -1;
    std::uint32_t started = 0;
};

// xdotool finds the window by its title, gives it the keyboard and puts the pointer in it.
std::vector<std::string> OnTheWindow(std::vector<std::string> then) {
    std::vector<std::string> script = {
        "search",      "--sync", "--name", "^RenderWare Application$",
        "windowfocus", "--sync", "%1",     "mousemove",
        "--window",    "%1",     "40",     "30",
        "sleep",       "0.3"};
    script.insert(script.end(), then.begin(), then.end());
    return script;
}

TEST_F(WinDisplayTest, KeyPressesReachTheKeyboardHandlerAsKeyCodes) {
    const std::vector<int> wanted = {'a', KeyEsc, KeyUp, KeyPadEnter, KeyF1, KeyEnter, ' ', '1'};
    RunWith(OnTheWindow({"key", "--delay", "30", "a", "Escape", "Up", "KP_Enter", "F1", "Return",
                         "space", "1"}),
            [this, &wanted] {
                int ups = 0;
                for (AppEvent event : game.keyEvents) {
                    ups += event == AppKeyUp ? 1 : 0;
                }
                return ups >= static_cast<int>(wanted.size());
            });
    std::vector<int> downs;
    std::vector<int> ups;
    for (std::size_t i = 0; i < game.keyEvents.size(); ++i) {
        (game.keyEvents[i] == AppKeyDown ? downs : ups).push_back(game.keys[i].keyCode);
    }
    EXPECT_EQ(downs, wanted);
    EXPECT_EQ(ups, wanted);
}

TEST_F(WinDisplayTest, AKeyHeldLongerThanTheRepeatDelayGivesOneDownAndOneUp) {
    RunWith(OnTheWindow({"keydown", "x", "sleep", "1.2", "keyup", "x"}),
            [this] { return !game.keyEvents.empty() && game.keyEvents.back() == AppKeyUp; });
    EXPECT_THAT(game.keyEvents, ElementsAre(AppKeyDown, AppKeyUp));
    ASSERT_EQ(game.keys.size(), 2u);
    EXPECT_EQ(game.keys[0].keyCode, 'x');
}

TEST_F(WinDisplayTest, AMouseDragArrivesAsButtonMoveAndRelease) {
    RunWith(
        OnTheWindow({"mousemove", "--window", "%1",    "50",  "40",        "sleep",    "0.2",
                     "mousedown", "1",        "sleep", "0.2", "mousemove", "--window", "%1",
                     "90",        "70",       "sleep", "0.2", "mouseup",   "1"}),
        [this] { return !game.mouseEvents.empty() && game.mouseEvents.back() == AppLeftButtonUp; });
    // Moves before the press only place the pointer; keep the drag itself.
    std::vector<AppEvent> drag;
    MouseEventData press;
    MouseEventData lastMove;
    bool pressed = false;
    for (std::size_t i = 0; i < game.mouseEvents.size(); ++i) {
        if (game.mouseEvents[i] == AppLeftButtonDown) {
            pressed = true;
            press = game.mice[i];
        }
        if (!pressed) {
            continue;
        }
        if (drag.empty() || drag.back() != game.mouseEvents[i]) {
            drag.push_back(game.mouseEvents[i]);
        }
        if (game.mouseEvents[i] == AppMouseMove) {
            lastMove = game.mice[i];
        }
    }
    EXPECT_THAT(drag, ElementsAre(AppLeftButtonDown, AppMouseMove, AppLeftButtonUp));
    EXPECT_EQ(press.x, 50.0f);
    EXPECT_EQ(press.y, 40.0f);
    EXPECT_EQ(lastMove.x, 90.0f);
    EXPECT_EQ(lastMove.y, 70.0f);
}

TEST_F(WinDisplayTest, AKeyEndsAWaitForTheNextFrameAtOnce) {
    // The window as WinMain shows it; its loop waits between paced frames, here for far longer.
    MakeMainWindow();
    platform::window::ShowWindow(Platform.window, platform::window::kShowNormal);
    constexpr std::uint32_t kWaitMs = 10000;
    xdotool = StartXdotool(OnTheWindow({"key", "a"}));
    ASSERT_GT(xdotool, 0) << "xdotool did not start";
    started = platform::system::NowMs();
    std::uint32_t keyWaitMs = 0;
    bool keySeen = false;
    while (!keySeen && platform::system::NowMs() - started < kDeadlineMs) {
        const std::uint32_t waitStarted = platform::system::NowMs();
        platform::window::WaitMessageTimeout(kWaitMs);
        const std::uint32_t waitedMs = platform::system::NowMs() - waitStarted;
        platform::window::Message message;
        while (platform::window::PeekMessage(&message)) {
            if (message.type == platform::window::MessageType::KeyDown && !keySeen) {
                keySeen = true;
                keyWaitMs = waitedMs;
            }
        }
    }
    ASSERT_TRUE(keySeen) << "the key never came";
    // Other messages (focus, the pointer) end waits too; the one the key ended was not waited
    // out to its end.
    EXPECT_LT(keyWaitMs, kWaitMs / 2);
}

} // namespace
} // namespace gametest
