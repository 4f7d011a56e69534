/*
 * Checks the life cycle of the scene kit: init, open, start, then stop, close and terminate in the
 * opposite order. The kit's state is global, so the fixture installs test hooks before each case,
 * undoes whatever steps are left afterwards and removes the hooks last. Through the hooks each
 * case can see which operations ran and make a chosen one fail. Most cases run headless by opening
 * with a null window; the window cases add a private X display and a real OpenGL context.
 */
#include "platform/scene/Engine.h"

#include "tests/support/XvfbDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ps = platform::scene;

namespace {

// Records the names the hooks see and fails the operation named in failOn.
struct EngineLog {
    std::vector<std::string> calls;
    // Empty means that nothing fails, as no operation has an empty name.
    std::string failOn;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The first hook notes the operation, and the second makes it fail by returning true. Both
        // capture this, so TearDown must remove them before the fixture is destroyed.
        ps::SetEngineTestHooks({[this](const char* op) { log.calls.push_back(op); },
                                [this](const char* op) { return log.failOn == op; }});
    }
    void TearDown() override {
        // Leave the kit terminated whatever the test did, so the next case starts afresh.
        log.failOn.clear();
        // The results are ignored on purpose: steps that do not apply to the current state just
        // return false.
        ps::EngineStop();
        ps::EngineClose();
        ps::EngineTerm();
        ps::SetEngineTestHooks({});
    }
    EngineLog log;
};

// The chain stops at the first step that fails and leaves the earlier ones done, so after a false
// result the caller has to undo them. The arena of 2 MiB is set between init and open.
bool StartHeadless() {
    return ps::EngineInit(nullptr, 0x7FFFFFFF) && ps::SetResourceArenaSize(2u << 20) &&
           ps::EngineOpen(nullptr) && ps::SetSubSystem(ps::GetCurrentSubSystem()) &&
           ps::SetVideoMode(0) && ps::EngineStart();
}

TEST_F(EngineTest, HeadlessLifeRunsInOrderAndHooksSeeEveryStep) {
    ASSERT_TRUE(StartHeadless());
    ASSERT_TRUE(ps::EngineStop());
    ASSERT_TRUE(ps::EngineClose());
    ASSERT_TRUE(ps::EngineTerm());
    // GetCurrentSubSystem comes before SetSubSystem because it is evaluated as the latter's
    // argument.
    std::vector<std::string> expected{
        "EngineInit",   "SetResourceArenaSize", "EngineOpen", "GetCurrentSubSystem", "SetSubSystem",
        "SetVideoMode", "EngineStart",          "EngineStop", "EngineClose",         "EngineTerm"};
    EXPECT_EQ(log.calls, expected);
}

TEST_F(EngineTest, HeadlessDeviceHasOneSubSystemAndOneWindowedMode) {
    ASSERT_TRUE(ps::EngineInit(nullptr, 0));
    EXPECT_EQ(ps::GetNumSubSystems(), 0) << "no subsystem before the kit is open";
    ASSERT_TRUE(ps::EngineOpen(nullptr));
    EXPECT_EQ(ps::GetNumSubSystems(), 1);
    ps::SubSystemInfo sub;
    EXPECT_TRUE(ps::GetSubSystemInfo(0, &sub));
    EXPECT_FALSE(sub.name.empty());
    EXPECT_FALSE(ps::GetSubSystemInfo(1, &sub));
    EXPECT_FALSE(ps::SetSubSystem(1));
    ASSERT_EQ(ps::GetNumVideoModes(), 1);
    ps::VideoModeInfo mode;
    ASSERT_TRUE(ps::GetVideoModeInfo(0, &mode));
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 480);
    EXPECT_EQ(mode.flags & ps::kVideoModeFullScreen, 0u);
    EXPECT_FALSE(ps::GetVideoModeInfo(1, &mode));
    EXPECT_FALSE(ps::GetVideoModeInfo(-1, &mode));
    EXPECT_FALSE(ps::SetVideoMode(1));
    // The refused mode 1 left the current mode alone.
    EXPECT_EQ(ps::GetCurrentVideoMode(), 0);
}

TEST_F(EngineTest, StepsOutOfOrderFail) {
    EXPECT_FALSE(ps::EngineOpen(nullptr)) << "open before init";
    EXPECT_FALSE(ps::EngineStart());
    EXPECT_FALSE(ps::EngineTerm());
    // Only the address matters here: a non-null first argument is refused, and the kit stays
    // uninitialised so that the next init succeeds.
    int hooks = 0;
    EXPECT_FALSE(ps::EngineInit(&hooks, 0)) << "memory hooks are not supported";
    ASSERT_TRUE(ps::EngineInit(nullptr, 0));
    EXPECT_FALSE(ps::EngineInit(nullptr, 0)) << "init twice";
    EXPECT_FALSE(ps::EngineStart()) << "start before open";
    ASSERT_TRUE(ps::EngineOpen(nullptr));
    // Each refusal leaves the state unchanged, which is what allows the sequence to carry on after
    // it.
    EXPECT_FALSE(ps::EngineTerm()) << "terminate while open";
    ASSERT_TRUE(ps::EngineStart());
    EXPECT_FALSE(ps::SetVideoMode(0)) << "video mode is chosen before start";
    EXPECT_FALSE(ps::EngineClose()) << "close while started";
    EXPECT_TRUE(ps::EngineStop());
    EXPECT_FALSE(ps::EngineStop());
}

// For each step in turn, makes it fail, undoes the rest and then runs a full clean cycle. If
// EngineOpen fails, for example, the kit is only initialised, so stop and close are refused and
// terminate succeeds.
TEST_F(EngineTest, InjectedFailureDoesNothingAndLaterRetrySucceeds) {
    const char* steps[] = {"EngineInit",   "SetResourceArenaSize", "EngineOpen",
                           "SetSubSystem", "SetVideoMode",         "EngineStart"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        log.failOn = step;
        EXPECT_FALSE(StartHeadless());
        log.failOn.clear();
        // The failed step left the kit where it was, so the undo steps that still apply succeed
        // and a clean start works afterwards.
        ps::EngineStop();
        ps::EngineClose();
        ps::EngineTerm();
        ASSERT_TRUE(StartHeadless());
        ASSERT_TRUE(ps::EngineStop());
        ASSERT_TRUE(ps::EngineClose());
        ASSERT_TRUE(ps::EngineTerm());
    }
    // A query can be made to fail as well: it then reports 0 where an open headless kit has one
    // subsystem. TearDown closes the kit afterwards.
    log.failOn = "GetNumSubSystems";
    ASSERT_TRUE(ps::EngineInit(nullptr, 0));
    ASSERT_TRUE(ps::EngineOpen(nullptr));
    EXPECT_EQ(ps::GetNumSubSystems(), 0);
}

class EngineWindowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        // The kit must let go of its context before the window under it is destroyed.
        EngineTest::TearDown();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        // SDL_Quit would unload the GL driver, leaving its caches unnamed for the leak checker.
    }
    // Keeps the window in the fixture so that TearDown destroys it even when an assertion ends the
    // test early. Call it once per test, because the member holds a single window.
    SDL_Window* MakeWindow(Uint32 flags) {
        window = SDL_CreateWindow("scene", 0, 0, 640, 480, flags);
        return window;
    }
    SDL_Window* window = nullptr;
};

TEST_F(EngineWindowTest, OpensOnAnOpenGLWindowAndMakesAContext) {
    ASSERT_NE(MakeWindow(SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN), nullptr) << SDL_GetError();
    ASSERT_TRUE(ps::EngineInit(nullptr, 0));
    ASSERT_TRUE(ps::EngineOpen(window));
    ASSERT_GE(ps::GetNumVideoModes(), 1);
    ps::VideoModeInfo mode;
    ASSERT_TRUE(ps::GetVideoModeInfo(0, &mode));
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 480);
    EXPECT_EQ(mode.flags, 0u) << "mode 0 is the window itself";
    EXPECT_GE(mode.depth, 24);
    // Every mode after the first must be full screen and carry no other flag. On a display that
    // offers none, the loop does not run.
    for (int i = 1; i < ps::GetNumVideoModes(); ++i) {
        ASSERT_TRUE(ps::GetVideoModeInfo(i, &mode));
        EXPECT_EQ(mode.flags, ps::kVideoModeFullScreen);
    }
    // Opening only takes the window; the context is made by EngineStart and gone after EngineStop.
    EXPECT_FALSE(ps::SwapIntervalTaken()) << "no context yet";
    ASSERT_TRUE(ps::EngineStart());
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    // What the kit reports is what the driver holds (Mesa under Xvfb refuses the interval).
    EXPECT_EQ(ps::SwapIntervalTaken(), SDL_GL_GetSwapInterval() == 1);
    ASSERT_TRUE(ps::EngineStop());
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_FALSE(ps::SwapIntervalTaken()) << "the context is gone";
}

TEST_F(EngineWindowTest, RefusesAWindowWithoutOpenGL) {
    ASSERT_NE(MakeWindow(SDL_WINDOW_HIDDEN), nullptr) << SDL_GetError();
    ASSERT_TRUE(ps::EngineInit(nullptr, 0));
    // The refusal leaves the kit initialised but not open, and TearDown terminates it from there.
    EXPECT_FALSE(ps::EngineOpen(window));
}

} // namespace
