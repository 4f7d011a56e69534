/*
 * Drives the application skeleton through a recording game fixture and checks three areas: event
 * routing, the engine's start and stop sequence, and small text helpers. A test sets the answer
 * the game should give in game.answers, calls one skeleton function, then compares game.trace,
 * where routed events and kit calls stand in the order they happened. App, Platform, the image
 * path and the image readers are shared state, so tests reset what they depend on. Tests that go
 * through several cases clear the trace between them, as entries would otherwise add up.
 */
#include "game/skeleton.h"

#include "platform/scene/Texture.h"
#include "tests/game/GameFixture.h"
#include "tests/support/Files.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace gametest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using RouterTest = GameFixture;

// The game sees the event first, as "route 1". Both handled and failed are final answers and come
// back unchanged; not handled alone lets the default split the text and route each word as event
// 2.
TEST_F(RouterTest, TheGamesAnswerComesFirstAndOnlyNotHandledRunsTheDefault) {
    std::string words = "alpha beta";
    game.answers[AppCommandLineWord] = kEventHandled;
    EXPECT_EQ(RouteAppEvent(AppCommandLineWord, words.data()), kEventHandled);
    EXPECT_THAT(Routed(), ElementsAre("route 1 alpha beta"));

    game.trace.clear();
    game.answers[AppCommandLineWord] = kEventFailed;
    EXPECT_EQ(RouteAppEvent(AppCommandLineWord, words.data()), kEventFailed);
    EXPECT_THAT(Routed(), ElementsAre("route 1 alpha beta"));

    game.trace.clear();
    // The caller gets kEventHandled here although the game declined, because the default's own
    // answer replaces the game's.
    game.answers[AppCommandLineWord] = kEventNotHandled;
    EXPECT_EQ(RouteAppEvent(AppCommandLineWord, words.data()), kEventHandled);
    EXPECT_THAT(Routed(), ElementsAre("route 1 alpha beta", "route 2 alpha", "route 2 beta"));
}

TEST_F(RouterTest, EventsWithoutADefaultAnswerNotHandled) {
    // The cast sends a bare number through the router, which has to fall through to the same
    // answer as the named events.
    for (AppEvent event : {AppCameraSize, AppFileLoad, AppInputAttach, AppPluginAttach, AppIdle,
                           AppStartWord, AppNoOp, static_cast<AppEvent>(21)}) {
        EXPECT_EQ(RouteAppEvent(event, nullptr), kEventNotHandled) << event;
    }
}

TEST_F(RouterTest, QuitIsRequestedWhateverTheGameAnswers) {
    for (int answer : {kEventNotHandled, kEventHandled, kEventFailed}) {
        // Cleared on each pass, since the 1 left by the previous answer would otherwise satisfy
        // the check below.
        App.quitRequested = 0;
        game.answers[AppQuit] = answer;
        EXPECT_EQ(RouteAppEvent(AppQuit, nullptr), answer);
        EXPECT_EQ(App.quitRequested, 1) << "answer " << answer;
    }
}

TEST_F(RouterTest, WithoutTheGamesHandlerEveryEventGetsItsDefault) {
    // A null handler takes the game out of the route, so what comes back is the default's answer
    // alone.
    SetGameEventHandler(nullptr);
    EXPECT_EQ(RouteAppEvent(AppDebugInit, nullptr), kEventHandled);
    EXPECT_EQ(RouteAppEvent(AppIdle, nullptr), kEventNotHandled);
    SetGameEventHandler(TestHandler);
    // Setting a handler returns the one it replaces, which is why the line above has to put
    // TestHandler in place first.
    EXPECT_EQ(SetGameEventHandler(TestHandler), TestHandler);
}

TEST_F(RouterTest, KeyAndMouseEventsBeforeTheHandlersAreAttachedAnswerNotHandled) {
    // InitApp clears the handlers of device slots 0 to 2, so events sent from here on find nobody
    // to answer them.
    InitApp();
    KeyEventData key{30, 'a'};
    MouseEventData mouse;
    EXPECT_EQ(SendKeyboardEvent(AppKeyDown, &key), kEventNotHandled);
    EXPECT_EQ(SendMouseEvent(AppMouseMove, &mouse), kEventNotHandled);
    EXPECT_EQ(SendDevice2Event(AppIdle, nullptr), kEventNotHandled);
    EXPECT_EQ(SendDevice3Event(AppIdle, nullptr), kEventNotHandled);
    EXPECT_THAT(game.keyEvents, IsEmpty());

    // Slots run from 0 to 3, so 4 and -1 lie just outside either end and must be refused without
    // attaching anything.
    EXPECT_FALSE(AttachInputHandler(4, TestKeyboard));
    EXPECT_FALSE(AttachInputHandler(-1, TestKeyboard));
    AttachTestInput();
    EXPECT_EQ(SendKeyboardEvent(AppKeyDown, &key), kEventHandled);
    EXPECT_EQ(SendMouseEvent(AppMouseMove, &mouse), kEventHandled);
    EXPECT_THAT(game.keyEvents, ElementsAre(AppKeyDown));
    EXPECT_THAT(game.mouseEvents, ElementsAre(AppMouseMove));
    // Input events go straight to the device handlers and leave no entry among the routed events.
    EXPECT_TRUE(Routed().empty());
}

TEST_F(RouterTest, InitAppResetsTheSkeletonButNotTheFourthSlot) {
    AttachTestInput();
    // Asserted because the check on slot 3 near the end means nothing unless the handler really
    // was attached here.
    ASSERT_TRUE(AttachInputHandler(3, TestKeyboard));
    App.quitRequested = 1;
    App.windowTitle = "old";
    Platform.fullScreen = 1;
    Platform.lastMouseX = 9.0f;
    EXPECT_TRUE(InitApp());
    EXPECT_EQ(App.windowTitle, "RenderWare Application");
    EXPECT_EQ(App.windowWidth, 0);
    EXPECT_EQ(App.windowHeight, 0);
    EXPECT_EQ(App.quitRequested, 0);
    // The loop stops before slot 3 on purpose: InitApp resets the first three slots and leaves the
    // fourth attached.
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(App.devices[slot].kind, slot);
        EXPECT_EQ(App.devices[slot].handler, nullptr);
        EXPECT_EQ(App.devices[slot].attached, 0);
    }
    EXPECT_EQ(App.devices[3].attached, 1);
    EXPECT_EQ(Platform.fullScreen, 0);
    EXPECT_EQ(Platform.lastMouseX, 0.0f);
}

TEST_F(RouterTest, TheCommandLineIsSplitIntoFileEventsOfAtMost255Characters) {
    struct {
        // Null, empty and blank text produce no file event but still succeed. Runs of spaces count
        // as one separator, so " a  b " gives exactly "a" and "b".
        const char* text;
        std::vector<std::string> files;
    } cases[] = {
        {nullptr, {}}, {"", {}}, {"    ", {}}, {"single", {"single"}}, {" a  b ", {"a", "b"}},
    };
    for (const auto& c : cases) {
        game.files.clear();
        EXPECT_TRUE(SplitCommandLine(c.text));
        EXPECT_EQ(game.files, c.files) << (c.text ? c.text : "(null)");
    }
    game.files.clear();
    // Of 300 characters the first 255 are kept and the other 45 dropped. They must not turn up as
    // a word of their own, so exactly two files are expected.
    const std::string longWord(300, 'w');
    EXPECT_TRUE(SplitCommandLine((longWord + " next").c_str()));
    ASSERT_EQ(game.files.size(), 2u);
    EXPECT_EQ(game.files[0], std::string(255, 'w'));
    EXPECT_EQ(game.files[1], "next");
}

class EngineStartTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        MakeMainWindow();
        settings->Set("Software\\Criterion\\RenderWare", "AutoRenderer", "1");
        // The game attaches its plug-ins and input handlers.
        game.answers[AppPluginAttach] = kEventHandled;
        game.answers[AppInputAttach] = kEventHandled;
        // Entries recorded during the set-up would otherwise stand in front of the sequence under
        // test.
        game.trace.clear();
    }
    // The engine-life calls and routed events, without the device queries.
    Trace Sequence() const {
        Trace sequence;
        for (const std::string& entry : game.trace) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test: an entry beginning "kit Get" is dropped while "kit EngineOpen" stays.
            if (entry.rfind("kit Get", 0) != 0) {
                sequence.push_back(entry);
            }
        }
        return sequence;
    }
};

TEST_F(EngineStartTest, StartsTheKitInItsFixedOrderAndStopsItInReverse) {
    EXPECT_TRUE(StartRenderEngine(Platform.window));
    // Routes 8, 4 and 14 are the plug-in, input and device selection events. Plug-ins and input
    // come before EngineOpen, and the device is selected between EngineOpen and EngineStart.
    EXPECT_THAT(Sequence(), ElementsAre("kit EngineInit", "route 3", "route 8", "route 4",
                                        "kit EngineOpen", "route 14", "kit SetSubSystem",
                                        "kit SetVideoMode", "kit EngineStart", "route 9"));
    game.trace.clear();
    StopRenderEngine();
    EXPECT_THAT(Sequence(), ElementsAre("kit EngineStop", "kit EngineClose", "kit EngineTerm"));
}

// What is undone depends on how far the start came. A failure before EngineOpen calls no undo
// step, a failing EngineOpen calls EngineTerm, and later failures call EngineClose and then
// EngineTerm.
TEST_F(EngineStartTest, AFailingStepUndoesOnlyTheOpenDeviceAndStartSteps) {
    struct {
        const char* failingCall;
        // The value -1 means that no event fails in this case and the named kit call does.
        int failingEvent;
        Trace expected;
    } cases[] = {
        {"EngineInit", -1, {"kit EngineInit"}},
        {"", AppPluginAttach, {"kit EngineInit", "route 3", "route 8"}},
        {"", AppInputAttach, {"kit EngineInit", "route 3", "route 8", "route 4"}},
        {"EngineOpen",
         -1,
         {"kit EngineInit", "route 3", "route 8", "route 4", "kit EngineOpen", "kit EngineTerm"}},
        {"",
         AppSelectDevice,
         {"kit EngineInit", "route 3", "route 8", "route 4", "kit EngineOpen", "route 14",
          "kit EngineClose", "kit EngineTerm"}},
        {"SetVideoMode",
         -1,
         {"kit EngineInit", "route 3", "route 8", "route 4", "kit EngineOpen", "route 14",
          "kit SetSubSystem", "kit SetVideoMode", "kit EngineClose", "kit EngineTerm"}},
        {"EngineStart",
         -1,
         {"kit EngineInit", "route 3", "route 8", "route 4", "kit EngineOpen", "route 14",
          "kit SetSubSystem", "kit SetVideoMode", "kit EngineStart", "kit EngineClose",
          "kit EngineTerm"}},
    };
    for (const auto& c : cases) {
        game.failingKitCalls = {c.failingCall};
        // An earlier case may have left these answers at failed, so both are set again before the
        // case picks its own failure.
        game.answers[AppPluginAttach] = kEventHandled;
        game.answers[AppInputAttach] = kEventHandled;
        // The set-up gives this event no answer, so its entry is removed, which lets the default
        // choose the device again.
        game.answers.erase(AppSelectDevice);
        if (c.failingEvent >= 0) {
            game.answers[c.failingEvent] = kEventFailed;
        }
        game.trace.clear();
        EXPECT_FALSE(StartRenderEngine(Platform.window));
        EXPECT_EQ(Sequence(), c.expected) << "failing " << c.failingCall << c.failingEvent;
        // Leave the kit terminated for the next case, as a failed start leaves it.
        game.failingKitCalls.clear();
        platform::scene::EngineTerm();
    }
}

TEST_F(EngineStartTest, TheImageReadersEventRegistersTheReadersByDefault) {
    // A BMP picture that only a registered reader reads.
    const testsupport::TempFolder folder("skeleton");
    const std::string bmp = (folder / "picture.bmp").string();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(SDL_SaveBMP(surface, bmp.c_str()), 0);
    SDL_FreeSurface(surface);
    // With the readers gone the first read must give null, which proves that the later success
    // comes from the engine start and not from an earlier registration.
    platform::scene::UnregisterImageFormats();
    EXPECT_EQ(std::unique_ptr<platform::scene::Image>(platform::scene::ReadImage(bmp)), nullptr);

    EXPECT_TRUE(StartRenderEngine(Platform.window));
    EXPECT_NE(std::unique_ptr<platform::scene::Image>(platform::scene::ReadImage(bmp)), nullptr);
    EXPECT_TRUE(RegisterImageReaders()) << "registering again is harmless";
    EXPECT_NE(std::unique_ptr<platform::scene::Image>(platform::scene::ReadImage(bmp)), nullptr);
}

// The extension is cut at the last dot, but only if that dot follows the last separator:
// "folder.d\\file" keeps its whole name, and "c.x.y" loses just ".y". A backslash is appended even
// after forward slashes.
TEST(TexturePath, TheModelsNameWithoutExtensionBecomesTheImageFolder) {
    struct {
        const char* model;
        const char* imagePath;
    } cases[] = {
        {"UMV\\models\\Speaker2.dff", "UMV\\models\\Speaker2\\"},
        {"UMV/models/Rhino.DFF", "UMV/models/Rhino\\"},
        {"c:model.dff", "c:model\\"},
        {"noextension", "noextension\\"},
        {"folder.d\\file", "folder.d\\file\\"},
        {"a/b\\c.x.y", "a/b\\c.x\\"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SetTexturePathFromModel(c.model));
        EXPECT_EQ(platform::scene::GetImagePath(), c.imagePath) << c.model;
    }
    // The image path is global to the scene library, so it is cleared for the tests that run after
    // this one.
    platform::scene::SetImagePath("");
}

// A result is a character code, a key constant passed through, or 255 for a key without a
// character. Keypad digits act as navigation keys whether shifted or not, and 'A' gives 255
// because letters are expected as lower-case key codes.
TEST(KeyCodeToChar, PlainAndShiftedCharacters) {
    struct {
        int keyCode;
        bool shifted;
        int expected;
    } cases[] = {
        {'a', false, 'a'},
        {'a', true, 'A'},
        {'z', true, 'Z'},
        {'1', true, '!'},
        {'0', true, ')'},
        {';', true, ':'},
        {'/', true, '?'},
        {' ', true, ' '},
        {KeyEsc, false, 27},
        {KeyBackspace, true, 8},
        {KeyTab, false, 9},
        {KeyEnter, false, 13},
        {KeyPadEnter, true, 13},
        {10, false, 13},
        {KeyDelete, false, 127},
        {KeyPadPoint, false, 127},
        {KeyPadDivide, false, '/'},
        {KeyPadPlus, true, '+'},
        {KeyPad5, false, ' '},
        {KeyPad0, false, KeyInsert},
        {KeyPad7, false, KeyHome},
        {KeyPad3, false, KeyPageDown},
        {KeyPad8, false, KeyUp},
        {KeyPad6, true, KeyRight},
        {KeyF1, false, KeyF1},
        {KeyF12, true, KeyF12},
        {KeyHome, false, KeyHome},
        {KeyNumLock, false, KeyNumLock},
        {KeyCapsLock, false, KeyCapsLock},
        {KeyLeftShift, false, 255},
        {KeyRightControl, false, 255},
        {KeyLeftAlt, true, 255},
        {'A', false, 255},
        {200, false, 255},
        {KeyNone, false, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCodeToChar(c.keyCode, c.shifted), c.expected)
            << c.keyCode << (c.shifted ? " shifted" : "");
    }
}

} // namespace
} // namespace gametest
