// The game frame on the virtual clock with the recording engine: the loading timeline behind the
// logo, the countdown, the window titles, the score table, the finale, the game over, and what
// the frame draws (title overlay or world, with the fog), watched through the draw recorder.

#include "game/GameFrame.h"

#include "game/GameEvents.h"
#include "game/Menu.h"
#include "game/Prompts.h"
#include "game/SoundBinding.h"
#include "game/TitleOverlay.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Render.h"
#include "platform/scene/World.h"
#include "tests/game/FrameFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ps = platform::scene;

namespace frametest {
namespace {

class GameFrameTest : public FrameFixture {
protected:
    // Valid only for a count that began at 1800: with 1794 left it answers 6.
    int Counted() const { return 1800 - GameState[kGameSecondsLeft]; }
};

TEST_F(GameFrameTest, LoadingSpeaksTheIntroAtOnceAndTakesOneStepEveryFiveCountedSeconds) {
    struct Step {
        int counted; // the counted second at which the step happened
        int loadingStep;
    };
    // Each change of LoadingStep is noted with the second it came at. The loop ends when play
    // starts; its limit of 120 frames, 30 seconds, only keeps a stalled load from running for
    // ever.
    std::vector<Step> steps;
    std::string firstPrompt;
    int previousStep = LoadingStep;
    // Frames of 250 ms: four a counted second.
    for (int frame = 0; frame < 30 * 4 && GameState[kGamePlayStarted] == 0; ++frame) {
        Idle(250);
        if (frame == 0) {
            // Read after the very first frame, as the start prompt has taken the intro's place by
            // the time the loop ends.
            firstPrompt = Prompt();
            EXPECT_EQ(Title(), "Loading...   .     .");
        }
        if (LoadingStep != previousStep) {
            EXPECT_EQ(LoadingStep, previousStep + 1) << "one step per frame at most";
            steps.push_back({Counted(), LoadingStep});
            previousStep = LoadingStep;
        }
    }
    EXPECT_EQ(firstPrompt, "intro01.wav");
    // Asserted rather than expected, because the loop below uses the index of each step to read an
    // array of four.
    ASSERT_EQ(steps.size(), 4u);
    // Sectors at 5, pickups at 10, sources at 15, the band at 20 counted seconds.
    const int expectedCounted[] = {5, 10, 15, 20};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].counted, expectedCounted[i]) << "step " << steps[i].loadingStep;
    }
    EXPECT_EQ(GameState[kGamePlayStarted], 1);
    EXPECT_EQ(MenuState, kMenuTitle);
    EXPECT_EQ(GameState[kGameWipeState], kWipeOut) << "the logo wipes out";
    EXPECT_EQ(GameState[kGameTitleRequested], 1);
    EXPECT_EQ(Prompt(), "start02.wav") << "the intro is cut off by the start prompt";
    // This folder holds no design: the sound-source reader says so; loading goes on regardless.
    EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{" | File was not found"});
}

TEST_F(GameFrameTest, ALongFrameCountsOneSecondAndSoDelaysTheNextSteps) {
    Idle(10);
    // After 10 ms no second has been counted, so the steps are measured from the full count.
    ASSERT_EQ(LoadingStepMark, 1800);
    // 5 s pass, counted as 5 by frames a second apart: the sectors load.
    for (int i = 0; i < 5; ++i) {
        Idle(1001);
    }
    EXPECT_EQ(LoadingStep, 1);
    // A 12 s frame counts one second only.
    Idle(12000);
    // The long frame brings the count from 5 to 6. About 17 seconds have passed on the clock by
    // now, enough for three steps if they followed real time, yet the next one waits for the count
    // to reach 10.
    EXPECT_EQ(Counted(), 6);
    EXPECT_EQ(LoadingStep, 1);
    for (int i = 0; i < 3; ++i) {
        Idle(1001);
    }
    EXPECT_EQ(LoadingStep, 1) << "9 counted seconds: the pickups wait for the 10th";
    Idle(1001);
    EXPECT_EQ(LoadingStep, 2);
}

TEST_F(GameFrameTest, TheCountdownFallsOncePerSecondAndAlternatesOneAndZeroAtItsEnd) {
    GameState[kGamePlayStarted] = 1;
    GameState[kGameSecondsLeft] = 3;
    const int expected[] = {3, 2, 2, 1, 0, 1, 0, 1, 0};
    // The first two frames add up to 1001 ms and count one. The 999 ms after it count none, and
    // the next frame makes 2000 ms since the last count but still takes off only one. After that
    // each frame counts, and from 0 the value goes back to 1.
    const std::uint32_t frameMs[] = {500, 501, 999, 1001, 1001, 1001, 1001, 1001, 1001};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        Idle(frameMs[i]);
        EXPECT_EQ(GameState[kGameSecondsLeft], expected[i]) << "frame " << i;
    }
}

TEST_F(GameFrameTest, ThePlayingTitleShowsMaterialSectorBandAndEnergy) {
    GameState[kGamePlayStarted] = 1;
    FloorMaterial = 27;
    CurrentSector = 12;
    // The index counts from 0, so 1 appears in the title as two picked sounds.
    LastCollectedIndex = 1;
    GameState[kGameEnergy] = 64;
    Idle(20);
    EXPECT_EQ(Title(), "Material 27 Sector: 12 Picked Sounds 2 ENERGY 64 ");
}

TEST_F(GameFrameTest, EveryFrameOfPlayRunsTheEditorsStepOnce) {
    // Static, so that the hook's lambda can reach it without a capture. It is set to 0 separately
    // because the initial value would not be restored if the test ran again in the same process.
    static int steps;
    steps = 0;
    EditorStepHook = [] { ++steps; };
    Idle(20);
    EXPECT_EQ(steps, 0) << "the loading frames run no game update";
    GameState[kGamePlayStarted] = 1;
    for (int frame = 0; frame < 3; ++frame) {
        Idle(20);
    }
    EXPECT_EQ(steps, 3);
    // The hook is global; left set, it would go on counting in later tests.
    EditorStepHook = nullptr;
}

// Each prompt is tried at the lowest and highest score that give it, so a limit moved by one
// fails: 16 still gives score10 and 17 already gives score9. Nothing is said for 0 or for 200 and
// above, which takes in the huge values that a negative score becomes.
TEST_F(GameFrameTest, TheScoreTableAtItsEdges) {
    struct Case {
        unsigned score;
        const char* prompt; // null: nothing is said
    };
    const Case cases[] = {
        {0, nullptr},           {1, "score11"},  {2, "score11"},  {3, "score10"},  {16, "score10"},
        {17, "score9"},         {31, "score9"},  {32, "score8"},  {52, "score8"},  {53, "score7"},
        {73, "score7"},         {74, "score6"},  {94, "score6"},  {95, "score5"},  {116, "score5"},
        {117, "score4"},        {137, "score4"}, {138, "score3"}, {158, "score3"}, {159, "score2"},
        {179, "score2"},        {180, "score1"}, {199, "score1"}, {200, nullptr},  {201, nullptr},
        {4000000000u, nullptr},
    };
    for (const Case& c : cases) {
        const char* prompt = ScorePrompt(c.score);
        if (c.prompt == nullptr) {
            // Null is dealt with before the comparison below, as a std::string must not be made
            // from a null pointer.
            EXPECT_EQ(prompt, nullptr) << "score " << c.score;
            continue;
        }
        ASSERT_NE(prompt, nullptr) << "score " << c.score;
        EXPECT_EQ(std::string(prompt), std::string("UMV\\Wave\\speak\\score\\") + c.prompt + ".wav")
            << "score " << c.score;
    }
}

// The band complete in the finishing sector: the finale starts, the score is spoken, and once it
// has ended the band is let in.
class FinaleTest : public GameFrameTest {
protected:
    void SetUp() override {
        GameFrameTest::SetUp();
        GameState[kGamePlayStarted] = 1;
        BandSize = 3;
        // The last index of a band of three, so the band is complete.
        LastCollectedIndex = 2;
        for (int entry = 0; entry < 3; ++entry) {
            // The players are collected in reverse, giving 2, 1, 0, so the place in the order and
            // the player's number are not the same for the first and last.
            GameState[kGameCollectionOrder + entry] = 2 - entry;
            BandPlayers[entry].state = kBandPlayerCollected;
            // All three start shut out, so a 0 found later shows that the finale let that player
            // in.
            BandPlayers[entry].excluded = 1;
        }
        CurrentSector = 16;
    }
};

// The division drops the fraction: 60 and 999 give 60 + 55 = 115, while 16 and 17 give 16 + 0 =
// 16. An energy of -20 with no time left becomes 4294967276 as an unsigned number, which is above
// 199 and therefore silent.
TEST_F(FinaleTest, TheScoreIsEnergyPlusSecondsLeftOverEighteenComparedUnsigned) {
    struct Case {
        int energy;
        int secondsLeft;
        const char* prompt;
    };
    const Case cases[] = {
        {100, 1800, ""},           // 200
        {100, 1782, "score1.wav"}, // 199
        {60, 999, "score5.wav"},   // 115
        {16, 17, "score10.wav"},   // 16
        {2, 18, "score10.wav"},    // 3
        {1, 17, "score11.wav"},    // 1
        {-20, 0, ""},              // below 0 reads as a huge number
    };
    for (const Case& c : cases) {
        // The finale starts and the score is spoken once in a game, so both marks are taken back
        // for each row.
        FinaleFlag = 0;
        ScoreState = kScoreNotSpoken;
        StopPrompt();
        GameState[kGameEnergy] = c.energy;
        GameState[kGameSecondsLeft] = c.secondsLeft;
        // No second may be counted during the idle event below, as it would alter the score: with
        // 2 and 18 one second less gives 2 + 0 = 2 and so score11 instead of score10.
        CountdownLastStepMs = clock.NowMs();
        Idle(10);
        EXPECT_EQ(FinaleFlag, 1);
        EXPECT_EQ(FootstepsOn, 0);
        EXPECT_EQ(Prompt(), c.prompt) << "energy " << c.energy << ", left " << c.secondsLeft;
    }
}

TEST_F(FinaleTest, AScoreOfTwoHundredSaysNothingAndTheBandIsLetInAtOnce) {
    GameState[kGameEnergy] = 100;
    GameState[kGameSecondsLeft] = 1800;
    Idle(10); // no second counted yet
    EXPECT_EQ(FinaleFlag, 1);
    EXPECT_EQ(Prompt(), "");
    // With no prompt to wait for, the score is finished and the band let in within the same frame;
    // waiting for the end of a sound that never began would keep the players out for good.
    EXPECT_EQ(ScoreState, kScoreFinished);
    for (int player = 0; player < 3; ++player) {
        EXPECT_EQ(BandPlayers[player].excluded, 0) << "player " << player;
    }
}

TEST_F(FinaleTest, TheBandWaitsForTheScorePromptToEnd) {
    GameState[kGameEnergy] = 50;
    GameState[kGameSecondsLeft] = 900;
    Idle(10);
    ASSERT_EQ(Prompt(), "score5.wav"); // 50 + 50 = 100
    // Two more frames pass while the prompt sounds, to show that time alone does not let the band
    // in.
    Idle(20);
    Idle(20);
    EXPECT_EQ(ScoreState, kScoreSpoken);
    EXPECT_EQ(BandPlayers[0].excluded, 1);
    EndPrompt();
    Idle(20);
    EXPECT_EQ(ScoreState, kScoreFinished);
    for (int player = 0; player < 3; ++player) {
        EXPECT_EQ(BandPlayers[player].excluded, 0) << "player " << player;
    }
    // The score is spoken once.
    StopPrompt();
    // The finale's conditions still hold in this frame, so silence shows that the score's state
    // keeps it from being spoken again.
    Idle(20);
    EXPECT_EQ(Prompt(), "");
}

TEST_F(FinaleTest, NoFinaleOutsideTheFinishingSectorOrWithTheBandIncomplete) {
    struct Case {
        int sector;
        int lastCollected;
    };
    // The sectors on either side of 16 and the value -1 are tried with the band complete. In
    // sector 16 itself the index must be exactly 2: 1 leaves a player missing, and 3, beyond the
    // band's end, does not count as complete either.
    const Case cases[] = {{15, 2}, {17, 2}, {-1, 2}, {16, 1}, {16, 3}};
    for (const Case& c : cases) {
        CurrentSector = c.sector;
        LastCollectedIndex = c.lastCollected;
        Idle(20);
        EXPECT_EQ(FinaleFlag, 0) << "sector " << c.sector << ", last " << c.lastCollected;
    }
}

TEST_F(GameFrameTest, EnergyZeroSpeaksTheGameOverAndQuitsAboutThreeSecondsLater) {
    GameState[kGamePlayStarted] = 1;
    GameState[kGameEnergy] = 0;
    MenuState = kMenuPlaying;
    PlayOtherPrompt();
    // One frame is enough for the energy to be noticed, the prompt to be replaced and the menu to
    // change to quitting.
    Idle(20);
    EXPECT_EQ(GameOverFlag, 1);
    EXPECT_EQ(Prompt(), "energy11.wav") << "the game over cuts off what was playing";
    EXPECT_EQ(MenuState, kMenuQuitting);
    int seconds = 0;
    while (App.quitRequested == 0 && seconds < 10) {
        Idle(1001);
        ++seconds;
    }
    // Two frames make 2002 ms and are too few, the third makes 3003 ms. The limit of ten in the
    // loop only stops a run that never quits.
    EXPECT_EQ(seconds, 3);
    // The energy is still 0 in all these frames, so GameOverFlag has to keep the prompt from
    // starting over.
    EXPECT_EQ(Prompt(), "energy11.wav") << "spoken once";
}

TEST_F(GameFrameTest, NothingInTheTitleMenuStopsTheCountdown) {
    GameState[kGamePlayStarted] = 1;
    MenuState = kMenuTitle;
    for (int i = 0; i < 10; ++i) {
        Idle(1001);
    }
    // Ten frames of just over a second take ten off 1800, although the player is in the menu.
    EXPECT_EQ(GameState[kGameSecondsLeft], 1790);
    EXPECT_EQ(App.quitRequested, 0);
}

// What RenderFrame and the loading frame draw into a camera with a frame and rasters.
class FrameDrawTest : public GameFrameTest {
protected:
    void SetUp() override {
        GameFrameTest::SetUp();
        kit = std::make_unique<HeadlessKit>();
        ASSERT_TRUE(kit->Opened());
        frame = std::make_unique<ps::Frame>();
        raster.reset(ps::Raster::Create(640, 480, ps::RasterType::Camera));
        camera = std::make_unique<ps::Camera>();
        camera->SetFrame(frame.get());
        camera->SetRaster(raster.get());
        camera->SetNearClipPlane(0.2f);
        // RenderFrame is handed its camera, but an idle event is not, so the fixture's camera is
        // also set here for the loading frame.
        MainCamera = camera.get();
    }
    void TearDown() override {
        // The kit is closed while the rest of the fixture is still set up, before the base class
        // takes its own part down.
        kit.reset();
        GameFrameTest::TearDown();
    }
    bool Drew(ps::DrawCall::Kind kind) const {
        for (const ps::DrawCall& call : kit->calls) {
            if (call.kind == kind) {
                return true;
            }
        }
        return false;
    }
    std::uintptr_t LastState(ps::RenderState state) const {
        // All bits set stands for a state that was never sent. Calls are read in order and each
        // match overwrites the one before, so the value in force at the end is returned.
        std::uintptr_t value = ~std::uintptr_t{0};
        for (const ps::DrawCall& call : kit->calls) {
            if (call.kind == ps::DrawCall::Kind::RenderState && call.state == state) {
                value = call.value;
            }
        }
        return value;
    }

    // Members are destroyed in reverse order, so the camera goes before the raster and the frame
    // it points to.
    std::unique_ptr<ps::Frame> frame;
    std::unique_ptr<ps::Raster> raster;
    std::unique_ptr<ps::Camera> camera;
    ps::World world;
    std::unique_ptr<HeadlessKit> kit;
};

// The world appears only with no title requested and no wipe running. A wipe out with the request
// already gone still keeps the world back, so it does not show until the picture has left.
TEST_F(FrameDrawTest, TheWorldIsDrawnWithLinearFogOnlyOnceNoOverlayIsWanted) {
    struct Case {
        int titleRequested;
        int wipeState;
        bool world;
    };
    const Case cases[] = {
        {0, kWipeStill, true}, {1, kWipeStill, false}, {0, kWipeOut, false}, {0, kWipeIn, false}};
    for (const Case& c : cases) {
        GameState[kGameTitleRequested] = c.titleRequested;
        GameState[kGameWipeState] = c.wipeState;
        // An overlay that is not active would be started afresh with its own picture and wipe,
        // changing the wipe state that the row has set.
        GameState[kGameOverlayActive] = 1;
        // The record grows with each frame; without this the world drawn by the first row would be
        // found in all the later ones.
        kit->calls.clear();
        RenderFrame(&world, camera.get());
        EXPECT_EQ(Drew(ps::DrawCall::Kind::World), c.world)
            << "title requested " << c.titleRequested << ", wipe " << c.wipeState;
        EXPECT_TRUE(Drew(ps::DrawCall::Kind::Show));
    }
    GameState[kGameTitleRequested] = 0;
    GameState[kGameWipeState] = kWipeStill;
    kit->calls.clear();
    RenderFrame(&world, camera.get());
    EXPECT_EQ(LastState(ps::RenderState::FogEnable), 1u);
    EXPECT_EQ(LastState(ps::RenderState::FogType), ps::kFogLinear);
    // 0.1 x 255 cut to 25 in each of red, green and blue.
    EXPECT_EQ(LastState(ps::RenderState::FogColour), 0xFF191919u);
    // The density is handed over as the address of the field, not as a number, so the pointer is
    // what is compared, and the field must stay in place while the state is in use.
    EXPECT_EQ(LastState(ps::RenderState::FogDensity),
              reinterpret_cast<std::uintptr_t>(&Fog.density));
    EXPECT_EQ(Fog.packed, 0xFF191919u);
}

TEST_F(FrameDrawTest, AnInactiveOverlayStartsWithTheTitlePicture) {
    GameState[kGameTitleRequested] = 1;
    GameState[kGameOverlayActive] = 0;
    // The logo is set first, so that finding the title picture afterwards shows the start of the
    // overlay chose it.
    GameState[kGameOverlayPicture] = kPictureLogo;
    GameState[kGameWipeState] = kWipeStill;
    RenderFrame(&world, camera.get());
    EXPECT_EQ(GameState[kGameOverlayActive], 1);
    EXPECT_EQ(GameState[kGameOverlayPicture], kPictureTitle);
    EXPECT_EQ(GameState[kGameWipeState], kWipeIn);
}

TEST_F(FrameDrawTest, FogOffSwitchesTheFogStateOffAndARefusedTypeFallsBack) {
    Fog.on = 0;
    ApplyFog();
    EXPECT_EQ(LastState(ps::RenderState::FogEnable), 0u);
    // With the fog off only the enable state is sent; the type must not have been sent at all, in
    // this test or its setup.
    EXPECT_EQ(LastState(ps::RenderState::FogType), ~std::uintptr_t{0});
    Fog.on = 1;
    // A type that is not accepted must not stay in the settings, or each later call would try it
    // again.
    Fog.type = 99;
    ApplyFog();
    EXPECT_EQ(Fog.type, 1) << "the last accepted type is put back";
    // The settings are global, so the defaults are put back for the tests that follow.
    Fog = FogSettings{};
}

TEST_F(FrameDrawTest, TheLoadingFrameStartsTheLogoThenDrawsItOnBlack) {
    GameState[kGameOverlayActive] = 0;
    GameState[kGameWipeState] = kWipeStill;
    // Play has not started, so this idle event runs a loading frame. That one frame both starts
    // the overlay and draws it, as the recorded clear and show prove, and the world is left out.
    Idle(20);
    EXPECT_EQ(GameState[kGameOverlayActive], 1);
    EXPECT_EQ(GameState[kGameWipeState], kWipeIn);
    EXPECT_EQ(GameState[kGameOverlayPicture], kPictureLogo);
    EXPECT_TRUE(Drew(ps::DrawCall::Kind::Clear));
    EXPECT_TRUE(Drew(ps::DrawCall::Kind::Show));
    EXPECT_FALSE(Drew(ps::DrawCall::Kind::World));
}

} // namespace
} // namespace frametest
