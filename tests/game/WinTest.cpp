/*
 * Tests the window side of the program against a scripted window backend, from the key table up to
 * whole runs of WinMain. The WindowProcTest cases hand messages to MainWindowProc, while the
 * WinMainTest cases let the loop fetch them and end it by routing AppQuit from an idle event. The
 * events that come out are recorded in the fixture's game object: routed ones as "route" lines in
 * a trace, key and mouse events in lists of their own, which is where the checks look. Waiting is
 * measured on the backend's own clock, so frame and timer times can be compared to the
 * millisecond. Globals such as RenderEngineRunning and Platform.fullScreen steer what the window
 * procedure does, and tests set them directly.
 */
#include "game/win.h"

#include "game/FramePacer.h"
#include "resources/StartWord.h"
#include "tests/game/GameFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace gametest {
namespace {

namespace window = platform::window;
using ::testing::ElementsAre;
using window::MessageType;

// The expected table is put together from three sources: single keys, character rows and the first
// ten function keys. All 256 entries are then compared, so a key added to ScanCodeKeyTable without
// being listed here fails the test too.
TEST(ScanCodeKeyTable, HoldsTheListedKeysAndNoKeyEverywhereElse) {
    std::map<int, int> expected = {
        {1, KeyEsc},
        {14, KeyBackspace},
        {15, KeyTab},
        {28, KeyEnter},
        {29, KeyLeftControl},
        {42, KeyLeftShift},
        {43, '#'},
        {54, KeyRightShift},
        {55, KeyPadMultiply},
        {56, KeyLeftAlt},
        {57, ' '},
        {58, KeyCapsLock},
        {69, KeyNumLock},
        {71, KeyPad7},
        {72, KeyPad8},
        {73, KeyPad9},
        {74, KeyPadMinus},
        {75, KeyPad4},
        {76, KeyPad5},
        {77, KeyPad6},
        {78, KeyPadPlus},
        {79, KeyPad1},
        {80, KeyPad2},
        {81, KeyPad3},
        {82, KeyPad0},
        {83, KeyPadPoint},
        {86, '\\'},
        {87, KeyF11},
        {88, KeyF12},
        {156, KeyPadEnter},
        {157, KeyRightControl},
        {181, KeyPadDivide},
        {184, KeyRightAlt},
        {197, KeyNumLock},
        {199, KeyHome},
        {200, KeyUp},
        {201, KeyPageUp},
        {203, KeyLeft},
        {205, KeyRight},
        {207, KeyEnd},
        {208, KeyDown},
        {209, KeyPageDown},
        {210, KeyInsert},
        {211, KeyDelete},
    };
    // The character rows of the main block, by their first scan code.
    const struct {
        int first;
        std::string keys;
    } rows[] = {
        {2, "1234567890-="}, {16, "qwertyuiop[]"}, {30, "asdfghjkl;'`"}, {44, "zxcvbnm,./"}};
    // Each row runs on from its first scan code: 'q' is 16, 'w' is 17, and ']' at index 11 is 27.
    // The rows end at 13, 27, 41 and 53, just short of the control keys listed above, so none of
    // those is overwritten.
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.keys.size(); ++i) {
            expected[row.first + static_cast<int>(i)] = row.keys[i];
        }
    }
    // Codes 59 to 68 are F1 to F10, which needs those key codes to be consecutive. F11 and F12 lie
    // apart at 87 and 88 and are listed singly above.
    for (int i = 0; i < 10; ++i) {
        expected[59 + i] = KeyF1 + i;
    }
    // The lookup uses find, as operator[] would insert a zero entry for each unlisted code instead
    // of letting KeyNone stand for it.
    for (int scanCode = 0; scanCode < 256; ++scanCode) {
        auto found = expected.find(scanCode);
        const int want = found == expected.end() ? KeyNone : found->second;
        EXPECT_EQ(ScanCodeKeyTable[scanCode], want) << "scan code " << scanCode;
    }
}

// The extended bit tells apart keys that share a scan code: 0x1C is 28 for Enter, and 28 + 128 =
// 156 for Enter on the number pad. Both halves of such a pair are entries of ScanCodeKeyTable.
TEST(ScanCodes, TheExtendedBitAddsOneHundredAndTwentyEight) {
    struct {
        int scanCode;
        bool extended;
        int expected;
    } cases[] = {
        {0x1C, false, 28}, {0x1C, true, 156}, {0x48, true, 200},
        {0x48, false, 72}, {0x45, true, 197}, {0x00, false, 0},
    };
    for (const auto& c : cases) {
        // The first argument stays 0 throughout, so the result can only come from the bits packed
        // into the lParam.
        EXPECT_EQ(GetScanCode(0, window::MakeKeyLParam(c.scanCode, c.extended, false, false)),
                  c.expected)
            << c.scanCode << (c.extended ? " extended" : "");
    }
}

// Gives each test a main window with the recording input handlers attached, but no running message
// loop.
class WindowProcTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        MakeMainWindow();
        AttachTestInput();
        // Drops whatever making the window has routed, so that a test's trace starts with its own
        // first message.
        game.trace.clear();
    }
    // Calls the window procedure directly instead of going through the queue, so the effects are
    // there to check as soon as it returns.
    void Send(MessageType type, std::uintptr_t wParam, std::intptr_t lParam) {
        MainWindowProc(Platform.window, type, wParam, lParam);
    }
};

// The last two flags of MakeKeyLParam are "was already down" and "is being released". The three
// repeats have the first one set, and that is what must keep them from becoming further AppKeyDown
// events. Scan code 0x1E is 30, the 'a' that starts its row in the key table.
TEST_F(WindowProcTest, AHeldKeyGivesOneKeyDownAndOneKeyUp) {
    Send(MessageType::KeyDown, 0, window::MakeKeyLParam(0x1E, false, false, false));
    for (int repeat = 0; repeat < 3; ++repeat) {
        Send(MessageType::KeyDown, 0, window::MakeKeyLParam(0x1E, false, true, false));
    }
    Send(MessageType::KeyUp, 0, window::MakeKeyLParam(0x1E, false, true, true));
    ASSERT_THAT(game.keyEvents, ElementsAre(AppKeyDown, AppKeyUp));
    EXPECT_EQ(game.keys[0].scanCode, 0x1E);
    EXPECT_EQ(game.keys[0].keyCode, 'a');
    EXPECT_EQ(game.keys[1].keyCode, 'a');
}

// Alt arrives as a system key message and must end up in the same slot as ordinary keys: 0x38 is
// 56, KeyLeftAlt. The extended 0x48 becomes 72 + 128 = 200, the arrow key; without the bit it
// would be KeyPad8.
TEST_F(WindowProcTest, SystemAndExtendedKeysReachTheKeyboardSlot) {
    Send(MessageType::SystemKeyDown, 0, window::MakeKeyLParam(0x38, false, false, false));
    Send(MessageType::SystemKeyUp, 0, window::MakeKeyLParam(0x38, false, true, true));
    Send(MessageType::KeyDown, 0, window::MakeKeyLParam(0x48, true, false, false));
    ASSERT_THAT(game.keyEvents, ElementsAre(AppKeyDown, AppKeyUp, AppKeyDown));
    EXPECT_EQ(game.keys[0].keyCode, KeyLeftAlt);
    EXPECT_EQ(game.keys[2].scanCode, 200);
    EXPECT_EQ(game.keys[2].keyCode, KeyUp);
    EXPECT_TRUE(Routed().empty()) << "key events do not pass the router";
}

// Setting the position warps the real cursor, which makes the window system report a move the
// player never made. That first move has to be swallowed, or the game would take it for input.
TEST_F(WindowProcTest, TheFirstMouseMoveAfterSetMousePositionSendsNothing) {
    SetMousePosition(320.7f, 240.2f);
    ASSERT_EQ(backend->CursorWarps().size(), 1u);
    // Fractions are cut off, not rounded (320.7 gives 320), and the warp is in screen coordinates:
    // the window's inner area starts at (100, 50) here, so the cursor goes to (420, 290).
    EXPECT_EQ(backend->CursorWarps()[0].x, 100 + 320);
    EXPECT_EQ(backend->CursorWarps()[0].y, 50 + 240);

    Send(MessageType::MouseMove, 0, window::MakePointLParam(320, 240));
    EXPECT_TRUE(game.mouseEvents.empty());
    Send(MessageType::MouseMove, 0, window::MakePointLParam(325, 236));
    ASSERT_THAT(game.mouseEvents, ElementsAre(AppMouseMove));
    EXPECT_EQ(game.mice[0].x, 325.0f);
    EXPECT_EQ(game.mice[0].y, 236.0f);
    // Deltas count from the position that was set: 325 - 320 = 5 and 236 - 240 = -4.
    EXPECT_EQ(game.mice[0].deltaX, 5.0f);
    EXPECT_EQ(game.mice[0].deltaY, -4.0f);
    EXPECT_EQ(game.mice[0].shift, 0);
}

// A press captures the mouse, so that the release still reaches the window when the pointer has
// left it, and the release gives the capture back. Only presses carry a position and the shift and
// control state; releases come without data, so entries 1 and 3 are checked for just that.
TEST_F(WindowProcTest, ButtonsCaptureTheMouseAndCarryShiftAndControl) {
    Send(MessageType::LeftButtonDown, window::kMouseLeft | window::kMouseShift,
         window::MakePointLParam(10, 20));
    EXPECT_EQ(window::GetCapture(), Platform.window);
    Send(MessageType::LeftButtonUp, 0, window::MakePointLParam(10, 20));
    EXPECT_EQ(window::GetCapture(), nullptr);
    // The negative x stands for a point left of the window. It must come out as -3, which needs
    // the packed 16 bits read as signed.
    Send(MessageType::RightButtonDown, window::kMouseRight | window::kMouseControl,
         window::MakePointLParam(-3, 7));
    Send(MessageType::RightButtonUp, 0, 0);
    ASSERT_THAT(game.mouseEvents, ElementsAre(AppLeftButtonDown, AppLeftButtonUp,
                                              AppRightButtonDown, AppRightButtonUp));
    EXPECT_EQ(game.mice[0].x, 10.0f);
    EXPECT_EQ(game.mice[0].y, 20.0f);
    EXPECT_EQ(game.mice[0].shift, 1);
    EXPECT_EQ(game.mice[0].control, 0);
    EXPECT_FALSE(game.mouseHadData[1]);
    EXPECT_EQ(game.mice[2].x, -3.0f);
    EXPECT_EQ(game.mice[2].shift, 0);
    EXPECT_EQ(game.mice[2].control, 1);
    EXPECT_FALSE(game.mouseHadData[3]);
}

// The drop goes through the queue as a single message, and dispatching that one message must yield
// all three names.
TEST_F(WindowProcTest, DroppedFilesArriveLastToFirst) {
    backend->PostDroppedFiles(Platform.window, {"one.wav", "two.wav", "three.wav"});
    window::Message message;
    ASSERT_TRUE(window::PeekMessage(&message));
    window::DispatchMessage(message);
    EXPECT_THAT(game.files, ElementsAre("three.wav", "two.wav", "one.wav"));
}

// The same message is sent twice with only RenderEngineRunning changed, so the flag alone decides
// whether the size is passed on.
TEST_F(WindowProcTest, ResizingSendsACameraSizeOnlyWhileTheEngineRuns) {
    Send(MessageType::Size, 0, window::MakePointLParam(800, 600));
    EXPECT_TRUE(Routed().empty());
    RenderEngineRunning = 1;
    Send(MessageType::Size, 0, window::MakePointLParam(800, 600));
    EXPECT_THAT(Routed(), ElementsAre("route 0 0,0 800x600"));
}

TEST_F(WindowProcTest, TheBackgroundTimerRunsOnlyWhileTheWindowIsInactive) {
    Send(MessageType::Activate, window::kActivateInactive, 0);
    EXPECT_EQ(WindowInFront, 0);
    // Nothing else is queued, so the wait moves the backend's clock to the first timer tick, 20 ms
    // on.
    window::WaitMessage();
    window::Message message;
    ASSERT_TRUE(window::PeekMessage(&message));
    EXPECT_EQ(message.type, MessageType::Timer);
    EXPECT_EQ(backend->WaitedMs(), 20u);

    // One timer message is dispatched twice: with the engine stopped it routes nothing, with the
    // engine running it routes the idle event (17).
    window::DispatchMessage(message);
    EXPECT_TRUE(Routed().empty()) << "no idle event before the engine runs";
    RenderEngineRunning = 1;
    window::DispatchMessage(message);
    EXPECT_THAT(Routed(), ElementsAre("route 17"));

    Send(MessageType::Activate, window::kActivateActive, 0);
    EXPECT_EQ(WindowInFront, 1);
    window::WaitMessage();
    EXPECT_FALSE(window::PeekMessage(&message)) << "the timer is stopped";
}

TEST_F(WindowProcTest, SizeLimitsFollowTheWindowSize) {
    window::SizeLimits limits;
    // Recognisable starting values, to show whether SetWindowTrackSize leaves the smallest size
    // alone or overwrites it.
    limits.minTrackSize = {1, 2};
    SetWindowTrackSize(&limits);
    EXPECT_EQ(limits.maxSize.x, 640);
    EXPECT_EQ(limits.maxSize.y, 480);
    EXPECT_EQ(limits.maxTrackSize.x, 640);
    EXPECT_EQ(limits.minTrackSize.x, 1) << "only full screen fixes the smallest size";
    Platform.fullScreen = 1;
    SetWindowTrackSize(&limits);
    EXPECT_EQ(limits.minTrackSize.x, 640);
    EXPECT_EQ(limits.minTrackSize.y, 480);
}

// Destroying the window must post the Quit message, since that is what a message loop ends on; its
// wParam of 0 is the exit code. The cursor's confinement is released exactly once on the way.
TEST_F(WindowProcTest, DestroyingTheWindowEndsTheLoop) {
    window::DestroyWindow(Platform.window);
    window::Message message;
    ASSERT_TRUE(window::PeekMessage(&message));
    EXPECT_EQ(message.type, MessageType::Quit);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(backend->ClipFrees(), 1);
}

// A word passes when its first letter is 'u' or its third is 'b', in lower case only: "xxb" passes
// by its third letter, while "xb" has its 'b' in second place and fails. Each passing word routes
// one event, and checking stops at the first failure, so "umbra nope umbra" gives one event and
// not two.
TEST(StartWord, WordsPassOnTheFirstOrTheThirdLetter) {
    // The cases below are built around these two letters; another start word has to fail here, at
    // compile time, rather than in confusing case results.
    static_assert(kStartWord[0] == 'u' && kStartWord[2] == 'b');
    struct {
        const char* commandLine;
        bool passes;
        int startWordEvents;
    } cases[] = {
        {"", true, 0},
        {"     ", true, 0},
        {"umbra", true, 1},
        {"uxxxx", true, 1},
        {"xxbxx", true, 1},
        {"xxb", true, 1},
        {"u", true, 1},
        {"ux", true, 1},
        {"b", false, 0},
        {"xb", false, 0},
        {"x", false, 0},
        {"UMBRA", false, 0},
        {"  umbra   umbra ", true, 2},
        {"umbra nope umbra", false, 1},
    };
    // There is no fixture here, so the recording game is hooked up by hand. It is a local object,
    // which is why the handler and gGame must be cleared again before the test returns.
    TestGame game;
    gGame = &game;
    SetGameEventHandler(TestHandler);
    for (const auto& c : cases) {
        game.trace.clear();
        EXPECT_EQ(CheckStartWord(c.commandLine), c.passes) << '"' << c.commandLine << '"';
        EXPECT_EQ(static_cast<int>(game.trace.size()), c.startWordEvents)
            << '"' << c.commandLine << '"';
        for (const std::string& entry : game.trace) {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(entry.rfind("route 25 ", 0), 0u) << entry;
        }
    }
    SetGameEventHandler(nullptr);
    gGame = nullptr;
}

// Runs WinMain itself. Each test has to arrange its own end, by a quit from an idle event or a
// start that fails, as the loop would otherwise go on.
class WinMainTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        PlayTheGameForWinMain(640, 480);
    }
    // Quits at the idle event number `count`.
    void QuitAtIdle(int count) {
        game.actions[AppIdle] = [this, count](void*) {
            if (++idles == count) {
                RouteAppEvent(AppQuit, nullptr);
            }
            return kEventHandled;
        };
    }
    // Idle events seen so far in this test; the fixture is made anew for each test, so it starts
    // at 0.
    int idles = 0;
};

TEST_F(WinMainTest, RunsTheStartSequenceTheLoopAndTheShutdownInOrder) {
    QuitAtIdle(3);
    EXPECT_EQ(WinMain(nullptr, nullptr, "umbra", window::kShowNormal), 0);
    // The start word is checked between the initialise event (15) and the engine start (12). The
    // three 17s are the idle events, the last of which asked to quit, and no further one may
    // follow it.
    EXPECT_THAT(Routed(), ElementsAre("route 15", "route 25 umbra", "route 12", "route 1 umbra",
                                      "route 2 umbra", "route 0 0,0 640x480", "route 17",
                                      "route 17", "route 17", "route 20", "route 13", "route 16"));
    ASSERT_FALSE(backend->CursorWarps().empty());
    // The cursor is put in the middle of the window: 640 / 2 and 480 / 2, moved by the window's
    // screen origin.
    EXPECT_EQ(backend->CursorWarps().back().x, 100 + 320);
    EXPECT_EQ(backend->CursorWarps().back().y, 50 + 240);
    EXPECT_FALSE(window::IsWindow(Platform.window));
    EXPECT_EQ(RenderEngineRunning, 0);
}

// The 61 idle events span 60 frame periods, exactly one second. Each is measured against the first
// event, not the one before, so rounding cannot add up: with whole milliseconds the events fall
// 17, 34 and 50 ms after the first, whereas a fixed 17 ms wait would reach 1020 ms by the last.
TEST_F(WinMainTest, InFrontIdleEventsComeSixtyASecondWithTheLoopWaitingInBetween) {
    // Without a drawing context the kit's swap interval is not taken, as under Xvfb.
    std::vector<std::uint64_t> idleMs;
    game.actions[AppIdle] = [&](void*) {
        idleMs.push_back(backend->NowMs());
        if (idleMs.size() == 61) {
            RouteAppEvent(AppQuit, nullptr);
        }
        return kEventHandled;
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, "", window::kShowNormal), 0);
    ASSERT_EQ(idleMs.size(), 61u);
    for (std::size_t k = 1; k < idleMs.size(); ++k) {
        const double due = static_cast<double>(idleMs[0]) + k * FramePacer::kFramePeriodMs;
        EXPECT_GE(static_cast<double>(idleMs[k]), due) << "idle event " << k;
        EXPECT_LT(static_cast<double>(idleMs[k]), due + 1.0) << "idle event " << k;
    }
    EXPECT_EQ(idleMs.back() - idleMs.front(), 1000u);
    EXPECT_EQ(backend->WaitedMs(), 1000u) << "the loop waits for the frames' due times";
}

// The backend's time of every key the game received.
std::vector<std::uint64_t> gKeyTimesMs;
// The input handler is a plain function and cannot capture the fixture's backend, so it reads it
// from here. It must be set before TimedKeyboard is attached, as that does not test for null.
window::ScriptedBackend* gKeyClock = nullptr;
int TimedKeyboard(AppEvent event, void* data) {
    gKeyTimesMs.push_back(gKeyClock->NowMs());
    return TestKeyboard(event, data);
}

// The key is due 5 ms after the first idle event, in the middle of the 17 ms wait for the second.
// The loop must wake for it and then wait only the remaining 12 ms, neither drawing early nor
// starting the period afresh.
TEST_F(WinMainTest, AKeyReachesTheGameAtOnceWhileTheLoopWaitsForTheNextFrame) {
    gKeyTimesMs.clear();
    gKeyClock = backend;
    std::vector<std::uint64_t> idleMs;
    game.actions[AppIdle] = [&](void*) {
        idleMs.push_back(backend->NowMs());
        if (idleMs.size() == 1) {
            AttachInputHandler(kKeyboardDevice, TimedKeyboard);
            // Scan code 0x3B is 59, the first function key.
            backend->PostAt(idleMs[0] + 5, window::ScriptedBackend::KeyMessage(Platform.window,
                                                                               0x3B, false, true));
        }
        if (idleMs.size() == 3) {
            RouteAppEvent(AppQuit, nullptr);
        }
        return kEventHandled;
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, "", window::kShowNormal), 0);
    ASSERT_EQ(idleMs.size(), 3u);
    ASSERT_EQ(gKeyTimesMs.size(), 1u) << "the key was never taken";
    EXPECT_EQ(gKeyTimesMs[0], idleMs[0] + 5) << "the wait ends when the key comes";
    EXPECT_EQ(game.keys[0].keyCode, KeyF1);
    EXPECT_EQ(idleMs[1], idleMs[0] + 17) << "and the next frame still comes when it is due";
    gKeyClock = nullptr;
}

// The first idle event comes from the loop in front and sends the window to the background. The
// other three each take one timer tick, so 3 * 20 = 60 ms are waited in all.
TEST_F(WinMainTest, InTheBackgroundIdleEventsComeFromTheTwentyMillisecondTimer) {
    game.actions[AppIdle] = [this](void*) {
        ++idles;
        if (idles == 1) {
            backend->PostActivate(Platform.window, false);
        }
        if (idles == 4) {
            RouteAppEvent(AppQuit, nullptr);
        }
        return kEventHandled;
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, "", window::kShowNormal), 0);
    EXPECT_EQ(idles, 4);
    EXPECT_EQ(backend->WaitedMs(), 60u) << "three timer ticks of 20 ms after the first idle";
}

// The first word passes and routes its event, the second stops the run before the engine start
// (12). This counts as a normal end: exit code 0 and no error box.
TEST_F(WinMainTest, AFailingStartWordEndsBeforeTheEngineStarts) {
    EXPECT_EQ(WinMain(nullptr, nullptr, "umbra intruder", window::kShowNormal), 0);
    EXPECT_THAT(Routed(), ElementsAre("route 15", "route 25 umbra"));
    EXPECT_TRUE(backend->Boxes().empty());
}

// The null command line must be accepted as one without words, hence no event 25. After the failed
// engine start (12) the run still routes 16 but not 13, which belongs to the shutdown of an engine
// that did start.
TEST_F(WinMainTest, AFailingEngineStartShowsTheBoxAndTerminates) {
    game.answers[AppEngineStart] = kEventFailed;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, window::kShowNormal), kFailedStartExitCode)
        << "a start that failed does not end as if the game had run";
    EXPECT_THAT(Routed(), ElementsAre("route 15", "route 12", "route 16"));
    ASSERT_EQ(backend->Boxes().size(), 1u);
    EXPECT_EQ(backend->Boxes()[0].text, "Failed to Initialise RenderWare");
    EXPECT_EQ(backend->Boxes()[0].caption, "RenderWare(tm) Application Error");
    ASSERT_THAT(game.keyEvents, ElementsAre(AppKeyUp)) << "keys are released before the box";
    EXPECT_EQ(game.keys[0].keyCode, KeyNone);
    EXPECT_FALSE(window::IsWindow(Platform.window));
}

// A failure this early leaves nothing to undo, so unlike a failed engine start it routes no
// closing event 16.
TEST_F(WinMainTest, AFailingInitialiseEndsAtOnce) {
    game.actions.erase(AppInitialise);
    game.answers[AppInitialise] = kEventFailed;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", window::kShowNormal), kFailedStartExitCode);
    EXPECT_THAT(Routed(), ElementsAre("route 15"));
}

// Without a display the window cannot be made: the program ends with a failed start, not 0.
TEST_F(WinMainTest, AWindowThatCannotBeMadeEndsWithAFailedStart) {
    backend->FailNextCreate();
    EXPECT_EQ(WinMain(nullptr, nullptr, "", window::kShowNormal), kFailedStartExitCode);
    EXPECT_THAT(Routed(), ElementsAre("route 15"));
}

// Only the pointer being non-null marks an earlier instance; the 0 it points to plays no part.
TEST_F(WinMainTest, ASecondInstanceOnlyShowsItsBox) {
    int previous = 0;
    EXPECT_EQ(WinMain(nullptr, &previous, "", window::kShowNormal), 0);
    EXPECT_TRUE(Routed().empty());
    ASSERT_EQ(backend->Boxes().size(), 1u);
    EXPECT_EQ(backend->Boxes()[0].text, "A RenderWare(tm) Application is already running...");
    EXPECT_EQ(backend->Boxes()[0].caption, "RenderWare(tm) Application Error");
    EXPECT_EQ(backend->Boxes()[0].flags, window::kBoxIconError);
}

TEST_F(WinMainTest, TheWindowIsMadeOfClassRwAppClassWithTheSkeletonsTitle) {
    QuitAtIdle(1);
    // The window is looked at from inside the camera size event because it no longer exists once
    // WinMain returns.
    game.actions[AppCameraSize] = [](void*) {
        EXPECT_EQ(window::GetWindowText(Platform.window), "RenderWare Application");
        window::Rect client;
        EXPECT_TRUE(window::GetClientRect(Platform.window, &client));
        EXPECT_EQ(client.right, 640);
        EXPECT_EQ(client.bottom, 480);
        return kEventHandled;
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, "", window::kShowNormal), 0);
    // Registering the same name again gives 0, which shows that WinMain registered it and that the
    // class outlives its window.
    EXPECT_EQ(window::RegisterWindowClass({"RwAppClass", MainWindowProc}), 0)
        << "the class is registered";
}

// A box takes the keyboard away, so the game might never see a held key come up. Each box is
// therefore preceded by one AppKeyUp with 255 as both codes, standing for no single key: two
// boxes, two events.
TEST_F(GameFixture, ErrorAndWarningBoxesReleaseTheKeysFirst) {
    AttachTestInput();
    game.actions[AppKeyUp] = [](void*) { return kEventHandled; };
    ShowAppError("broken");
    ShowAppWarning("careful");
    ASSERT_THAT(game.keyEvents, ElementsAre(AppKeyUp, AppKeyUp));
    EXPECT_EQ(game.keys[0].scanCode, 255);
    EXPECT_EQ(game.keys[0].keyCode, 255);
    ASSERT_EQ(backend->Boxes().size(), 2u);
    EXPECT_EQ(backend->Boxes()[0].text, "broken");
    EXPECT_EQ(backend->Boxes()[0].caption, "RenderWare(tm) Application Error");
    EXPECT_EQ(backend->Boxes()[0].flags,
              window::kBoxIconError | window::kBoxTopmost | window::kBoxTaskModal);
    EXPECT_EQ(backend->Boxes()[1].caption, "RenderWare(tm) Application Warning");
    EXPECT_EQ(backend->Boxes()[1].flags,
              window::kBoxIconWarning | window::kBoxTopmost | window::kBoxTaskModal);
}

// Every slash is replaced one for one, so "//" becomes two backslashes and the length stays the
// same. The result is a new block even when nothing changes, and the caller has to hand it to
// FreePathname. Null gives null, and freeing null is allowed.
TEST(Pathnames, SlashesBecomeBackslashesInAHeapCopy) {
    struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"UMV/Splines/vekspline.SPL", "UMV\\Splines\\vekspline.SPL"},
        {"UMV\\Wave\\a.wav", "UMV\\Wave\\a.wav"},
        {"", ""},
        {"//", "\\\\"},
    };
    for (const auto& c : cases) {
        char* copy = MakePathname(c.path);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, c.expected);
        EXPECT_NE(copy, c.path);
        FreePathname(copy);
    }
    EXPECT_EQ(MakePathname(nullptr), nullptr);
    FreePathname(nullptr);
    EXPECT_EQ(GetPathSeparator(), '\\');
    EXPECT_EQ(GetAppPathSeparator(), '\\');
}

// The benchmark's end, caught instead of ending the test program.
std::vector<int> gExits;
// Unlike a real exit this returns, so PresentFrame carries on after it. The list is shared by the
// benchmark tests, and each clears it first.
void RecordExit(int code) {
    gExits.push_back(code);
}

// A count of 0 means no benchmark and must stay 0 however many frames are shown. A count of 3 goes
// down by one a frame and ends the program on the third, not on the frame after it.
TEST_F(GameFixture, TheBenchmarkCountEndsTheProgramOnlyWhenItRunsOut) {
    gExits.clear();
    SetBenchmarkExit(RecordExit);
    Device.benchmarkFrameCount = 0;
    for (int frame = 0; frame < 100; ++frame) {
        PresentFrame(nullptr);
    }
    EXPECT_TRUE(gExits.empty()) << "a count of 0 never ends the program";

    Device.benchmarkFrameCount = 3;
    PresentFrame(nullptr);
    PresentFrame(nullptr);
    EXPECT_TRUE(gExits.empty());
    PresentFrame(nullptr);
    EXPECT_THAT(gExits, ElementsAre(0));
    EXPECT_TRUE(backend->Boxes().empty()) << "no clocks box unless asked for";
}

TEST_F(GameFixture, TheBenchmarkShowsTheElapsedClocksWhenAsked) {
    gExits.clear();
    SetBenchmarkExit(RecordExit);
    Device.benchmarkFrameCount = 1;
    Device.displayClocks = 1;
    Device.benchmarkStart = 0;
    PresentFrame(nullptr);
    EXPECT_THAT(gExits, ElementsAre(0));
    ASSERT_EQ(backend->Boxes().size(), 1u);
    // The clock count differs from run to run, so only its form is checked.
    EXPECT_TRUE(
        std::regex_match(backend->Boxes()[0].text, std::regex(" *[0-9]{1,24} Elapsed Clocks")))
        << backend->Boxes()[0].text;
    // The number is padded to at least 24 characters, and " Elapsed Clocks" adds 15 more.
    EXPECT_GE(backend->Boxes()[0].text.size(), 24u + 15u);
    EXPECT_EQ(backend->Boxes()[0].caption, "win(260)");
    EXPECT_EQ(backend->Boxes()[0].flags, window::kBoxIconInformation);
}

} // namespace
} // namespace gametest
