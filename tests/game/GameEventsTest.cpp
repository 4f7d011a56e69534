// The keyboard menu as the player hears it: every (state, key) case with the prompt it leaves
// playing, the prompt tables, the quit timing, the steps a jump leaves and the event table of the
// game's handler.

#include "game/GameEvents.h"

#include "game/GameFrame.h"
#include "game/Menu.h"
#include "game/Player.h"
#include "game/PlayerMotion.h"
#include "game/Prompts.h"
#include "game/SoundBinding.h"
#include "game/TitleOverlay.h"
#include "game/records.h"
#include "game/win.h"
#include "tests/game/FrameFixture.h"
#include "tests/game/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace frametest {
namespace {

// The three codes follow from KeyF1 by counting up, which holds only while the function keys have
// consecutive codes.
constexpr int kF2 = KeyF1 + 1;
constexpr int kF3 = KeyF1 + 2;
constexpr int kF4 = KeyF1 + 3;
constexpr int kSame = -1; // a flag the key leaves as it was

// Rows are filled by position, so a row that checks a late field writes kSame for the ones before
// it: the Left row passes one kSame to reach turnKey, the Esc from pause row two to reach
// titleRequested. Fields left out default to kSame.
struct KeyCase {
    const char* what;
    int state;
    bool otherPromptPlaying;
    int key;
    int result;
    int stateAfter;
    const char* prompt; // held afterwards: a file name, "" none, "other.wav" the earlier one
    // For the walk and turn keys kSame means that the loop makes no check at all. For
    // titleRequested and wipeState it means that the value set before the key must still be there,
    // so a change in those two fails even in a row that leaves them out.
    int walkKey = kSame;
    int turnKey = kSame;
    int titleRequested = kSame;
    int wipeState = kSame;
};

const KeyCase kKeyDownCases[] = {
    {"Esc pauses", kMenuPlaying, false, KeyEsc, 1, kMenuPaused, "esc01.wav"},
    {"Esc pauses over a prompt, whose request is dropped", kMenuPlaying, true, KeyEsc, 1,
     kMenuPaused, "other.wav"},
    {"Esc from pause goes to the title", kMenuPaused, true, KeyEsc, 1, kMenuTitle, "start01.wav",
     kSame, kSame, 1, kWipeIn},
    {"Esc in the title quits", kMenuTitle, true, KeyEsc, 1, kMenuQuitting, "Spillet afsluttes.wav"},
    {"Esc while quitting does nothing", kMenuQuitting, false, KeyEsc, 1, kMenuQuitting, ""},
    {"Enter in play walks and jumps", kMenuPlaying, false, KeyEnter, 1, kMenuPlaying, "", 1},
    {"Enter in play is refused over a prompt", kMenuPlaying, true, KeyEnter, 1, kMenuPlaying,
     "other.wav", 0},
    {"Enter from pause resumes", kMenuPaused, false, KeyEnter, 1, kMenuPlaying, "game02.wav"},
    {"Enter in the title starts play", kMenuTitle, false, KeyEnter, 1, kMenuPlaying, "game01.wav"},
    {"Enter in the title is refused over a prompt", kMenuTitle, true, KeyEnter, 1, kMenuTitle,
     "other.wav"},
    {"Enter while quitting does nothing", kMenuQuitting, false, KeyEnter, 1, kMenuQuitting, ""},
    {"F1 in play", kMenuPlaying, true, KeyF1, 1, kMenuPlaying, "help01.wav"},
    {"F1 paused", kMenuPaused, true, KeyF1, 1, kMenuPaused, "help01.wav"},
    {"F1 in the title", kMenuTitle, false, KeyF1, 1, kMenuTitle, "help01.wav"},
    {"F1 while quitting", kMenuQuitting, true, KeyF1, 1, kMenuQuitting, "help01.wav"},
    {"F2 in play", kMenuPlaying, false, kF2, 1, kMenuPlaying, "instmiss03.wav"},
    {"F2 over a prompt is dropped", kMenuPlaying, true, kF2, 1, kMenuPlaying, "other.wav"},
    {"F2 paused is silent", kMenuPaused, false, kF2, 1, kMenuPaused, ""},
    {"F3 in play", kMenuPlaying, false, kF3, 1, kMenuPlaying, "energy05.wav"},
    {"F3 in the title is silent", kMenuTitle, false, kF3, 1, kMenuTitle, ""},
    {"F4 in play", kMenuPlaying, false, kF4, 1, kMenuPlaying, "task01.wav"},
    {"F4 paused is silent", kMenuPaused, false, kF4, 1, kMenuPaused, ""},
    {"Up in play walks", kMenuPlaying, false, KeyUp, 1, kMenuPlaying, "", 1},
    {"Down in play walks back", kMenuPlaying, false, KeyDown, 1, kMenuPlaying, "", 1},
    {"Up in the title is stored nowhere", kMenuTitle, false, KeyUp, 1, kMenuTitle, "", 0},
    {"Left in play turns", kMenuPlaying, false, KeyLeft, 1, kMenuPlaying, "", kSame, 1},
    {"Right paused does nothing", kMenuPaused, false, KeyRight, 1, kMenuPaused, "", kSame, 0},
    {"A letter is not the game's", kMenuPlaying, false, 'a', 2, kMenuPlaying, ""},
    {"Page Down is not the game's", kMenuTitle, false, KeyPageDown, 2, kMenuTitle, ""},
};

class GameEventsTest : public FrameFixture {};

TEST_F(GameEventsTest, EachKeyInEachMenuStateChangesTheStateAndPlaysItsPrompt) {
    for (const KeyCase& c : kKeyDownCases) {
        SCOPED_TRACE(c.what);
        // The rows share one fixture, so the prompt of the row before is stopped and the stop
        // settled first. Otherwise a row that expects silence, or a prompt refused over another,
        // would meet the earlier row's sound.
        StopPrompt();
        Settle();
        MenuState = c.state;
        GameState[kGameSecondsLeft] = 1800;
        // Energy 45 lies in the band 40 to 49, which is why the F3 row expects energy05.wav.
        GameState[kGameEnergy] = 45;
        // With index 0 the last one collected, 4 - (0 + 1) = 3 are left, hence instmiss03.wav in
        // the F2 row.
        BandSize = 4;
        LastCollectedIndex = 0; // one collected, three missing
        // These two presets are the values that kSame stands for in the checks at the end of the
        // loop; change them together.
        GameState[kGameTitleRequested] = 0;
        GameState[kGameWipeState] = kWipeStill;
        WalkKeyHeld = 0;
        TurnKeyHeld = 0;
        if (c.otherPromptPlaying) {
            PlayOtherPrompt();
            // Being started is not enough: the rows about refused keys mean something only if the
            // other prompt counts as playing when the key comes. A failure here ends the whole
            // test, not just the row.
            ASSERT_TRUE(IsPromptPlaying());
        }
        EXPECT_EQ(Press(c.key), c.result);
        EXPECT_EQ(MenuState, c.stateAfter);
        // In the rows over another prompt the name tells the outcomes apart: "other.wav" means the
        // key's own prompt was dropped, any other name means it cut the earlier one off.
        EXPECT_EQ(Prompt(), c.prompt);
        if (c.walkKey != kSame) {
            EXPECT_EQ(WalkKeyHeld, c.walkKey);
        }
        if (c.turnKey != kSame) {
            EXPECT_EQ(TurnKeyHeld, c.turnKey);
        }
        EXPECT_EQ(GameState[kGameTitleRequested], c.titleRequested == kSame ? 0 : c.titleRequested);
        EXPECT_EQ(GameState[kGameWipeState], c.wipeState == kSame ? kWipeStill : c.wipeState);
    }
}

// Both conditions matter: the title must be requested and the state must be the title or play. The
// paused row has the title requested and still expects no wipe, because Enter there only resumes.
TEST_F(GameEventsTest, EnterWipesTheTitleOutOnlyWhenTheTitleIsRequested) {
    struct Case {
        int state;
        int titleRequested;
        int wipeAfter;
    };
    const Case cases[] = {
        {kMenuTitle, 1, kWipeOut},     {kMenuTitle, 0, kWipeStill},  {kMenuPlaying, 1, kWipeOut},
        {kMenuPlaying, 0, kWipeStill}, {kMenuPaused, 1, kWipeStill},
    };
    for (const Case& c : cases) {
        StopPrompt();
        MenuState = c.state;
        GameState[kGameTitleRequested] = c.titleRequested;
        // Set back in each round, since a wipe begun by the row before would otherwise pass for
        // one begun by this Enter.
        GameState[kGameWipeState] = kWipeStill;
        Press(KeyEnter);
        EXPECT_EQ(GameState[kGameWipeState], c.wipeAfter)
            << "state " << c.state << ", title requested " << c.titleRequested;
    }
}

TEST_F(GameEventsTest, EnterInPlaySwitchesTheGroundFollowingOn) {
    MenuState = kMenuPlaying;
    // Both switches start at 0, so that a 1 afterwards can only come from the key.
    GravityOn = 0;
    ContactTestsOn = 0;
    Press(KeyEnter);
    EXPECT_EQ(GravityOn, 1);
    EXPECT_EQ(ContactTestsOn, 1);
    EXPECT_EQ(WalkKeyHeld, 1);
}

// Both requests are held before each release, so a flag that the key does not own must still read
// 1. Releasing Enter is answered as handled but leaves the walk request standing, although
// pressing it sets that request; Esc is handled on the way down only.
TEST_F(GameEventsTest, ReleasingAKeyStopsItsRequestInEveryState) {
    struct Case {
        int key;
        int result;
        bool clearsWalk;
        bool clearsTurn;
    };
    const Case cases[] = {
        {KeyUp, 1, true, false},          {KeyDown, 1, true, false},
        {KeyLeft, 1, false, true},        {KeyRight, 1, false, true},
        {KeyEnter, 1, false, false},      {KeyLeftShift, 1, false, false},
        {KeyRightShift, 1, false, false}, {KeyNone, 2, false, false},
        {'a', 2, false, false},           {KeyEsc, 2, false, false},
    };
    for (int state : {kMenuPlaying, kMenuPaused, kMenuTitle}) {
        for (const Case& c : cases) {
            MenuState = state;
            WalkKeyHeld = 1;
            TurnKeyHeld = 1;
            EXPECT_EQ(Release(c.key), c.result) << "key " << c.key;
            EXPECT_EQ(WalkKeyHeld, c.clearsWalk ? 0 : 1) << "key " << c.key;
            EXPECT_EQ(TurnKeyHeld, c.clearsTurn ? 0 : 1) << "key " << c.key;
        }
    }
}

TEST_F(GameEventsTest, OtherKeyEventsAreNotTheKeyboardHandlers) {
    // The data names Esc, which in play would pause the game. The state still being kMenuPlaying
    // at the end therefore shows that neither call acted on a key.
    KeyEventData key{0, KeyEsc};
    EXPECT_EQ(HandleKey(AppIdle, &key), kEventNotHandled);
    EXPECT_EQ(HandleKey(AppKeyDown, nullptr), kEventNotHandled);
    EXPECT_EQ(MenuState, kMenuPlaying);
}

// The number spoken is bandSize - (lastCollected + 1), as the index counts from 0 and -1 means
// none collected: 5 and -1 give 5, 4 and 1 give 2. At 0 left the prompt is allinst.wav, and a
// negative result, as with a band of -5, says nothing.
TEST_F(GameEventsTest, TheMissingInstrumentPromptFollowsTheBandStillToFind) {
    struct Case {
        int bandSize;
        int lastCollected;
        const char* prompt;
    };
    const Case cases[] = {
        {5, -1, "instmiss05.wav"}, {5, 3, "instmiss01.wav"}, {3, -1, "instmiss03.wav"},
        {4, 1, "instmiss02.wav"},  {4, 2, "instmiss01.wav"}, {4, 3, "allinst.wav"},
        {3, 2, "allinst.wav"},     {5, 4, "allinst.wav"},    {-5, -1, ""},
    };
    for (const Case& c : cases) {
        StopPrompt();
        MenuState = kMenuPlaying;
        BandSize = c.bandSize;
        LastCollectedIndex = c.lastCollected;
        Press(kF2);
        EXPECT_EQ(Prompt(), c.prompt) << "band " << c.bandSize << ", last " << c.lastCollected;
    }
}

// From 89 down to 10 the prompt number is 9 minus the tens digit: 89 gives 1, 45 gives 5, 10 gives
// 8. The last ten points are split in two, 5 to 9 giving 9 and 4 or less giving 10, negative
// values included. From 90 up nothing is said.
TEST_F(GameEventsTest, TheEnergyPromptSaysTheTenPointBand) {
    struct Case {
        int energy;
        const char* prompt;
    };
    const Case cases[] = {
        {100, ""},
        {90, ""},
        {89, "energy01.wav"},
        {80, "energy01.wav"},
        {79, "energy02.wav"},
        {70, "energy02.wav"},
        {69, "energy03.wav"},
        {60, "energy03.wav"},
        {59, "energy04.wav"},
        {50, "energy04.wav"},
        {49, "energy05.wav"},
        {40, "energy05.wav"},
        {39, "energy06.wav"},
        {30, "energy06.wav"},
        {29, "energy07.wav"},
        {20, "energy07.wav"},
        {19, "energy08.wav"},
        {10, "energy08.wav"},
        {9, "energy09.wav"},
        {5, "energy09.wav"},
        {4, "energy10.wav"},
        {0, "energy10.wav"},
        {-3, "energy10.wav"},
    };
    for (const Case& c : cases) {
        StopPrompt();
        MenuState = kMenuPlaying;
        GameState[kGameEnergy] = c.energy;
        Press(kF3);
        EXPECT_EQ(Prompt(), c.prompt) << "energy " << c.energy;
    }
}

class QuitTimingTest : public FrameFixture {
protected:
    // Runs idle events stepMs apart until the game asks to quit; answers the milliseconds from
    // now it took, or -1 when it did not within limitMs.
    int MsUntilQuit(std::uint32_t stepMs, std::uint32_t limitMs) {
        // The count starts at one step because the idle event runs before the check, so the answer
        // includes the frame that asked to quit and is a multiple of stepMs. The caller must have
        // cleared App.quitRequested, or the first step is returned.
        for (std::uint32_t elapsed = stepMs; elapsed <= limitMs; elapsed += stepMs) {
            Idle(stepMs);
            if (App.quitRequested != 0) {
                return static_cast<int>(elapsed);
            }
        }
        return -1;
    }
    // Play as it runs once the title has gone, with secondsLeft on the count.
    void Playing(int secondsLeft) {
        // The rounds of a test share the fixture, and the one before has ended in a quit request
        // and perhaps a game over. Both flags are cleared here, as a request left standing would
        // end the next measurement at its first frame.
        App.quitRequested = 0;
        GameState[kGamePlayStarted] = 1;
        GameState[kGameSecondsLeft] = secondsLeft;
        // Full energy keeps the game over from starting the quit before the keys do.
        GameState[kGameEnergy] = 100;
        GameOverFlag = 0;
        // The count is measured from this mark. Moving it to the present keeps time from an
        // earlier round from being taken as a second of this one.
        CountdownLastStepMs = clock.NowMs();
        MenuState = kMenuPlaying;
        StopPrompt();
    }
    // Starting from play, the three presses go to paused, to the title and then to quitting. The
    // quitting prompt thus begins with the last press, the moment from which the tests measure.
    void ThreeEscapes() {
        for (int press = 0; press < 3; ++press) {
            Press(KeyEsc);
        }
    }
};

// The end of the count leaves the seconds left at 1 or 0, and late in a game at any value: the
// program still ends three seconds after the quitting prompt began.
TEST_F(QuitTimingTest, EscInTheTitleQuitsThreeSecondsLaterWhateverTheCountShows) {
    for (int secondsLeft : {1800, 100, 4, 3, 2, 1, 0}) {
        // Frames shorter than a second and frames that each count one are both tried. Since the
        // answer is a multiple of the frame length, the bounds below leave one passing value for
        // each: 3008 for 16 ms, 3000 for 100 ms and 3003 for 1001 ms.
        for (std::uint32_t frameMs : {16u, 100u, 1001u}) {
            Playing(secondsLeft);
            ThreeEscapes();
            ASSERT_EQ(MenuState, kMenuQuitting);
            ASSERT_EQ(Prompt(), "Spillet afsluttes.wav");
            const int ms = MsUntilQuit(frameMs, 10000);
            EXPECT_GE(ms, 3000) << "seconds left " << secondsLeft << ", frames of " << frameMs;
            EXPECT_LT(ms, 3000 + static_cast<int>(frameMs))
                << "seconds left " << secondsLeft << ", frames of " << frameMs;
        }
    }
}

// Past the 30 minutes the count alternates 1 and 0; a game run that long still ends by the
// keys and by the energy running out.
TEST_F(QuitTimingTest, PastTheWholeCountThreeEscapesAndTheGameOverBothEndTheProgram) {
    struct Case {
        const char* what;
        bool byKeys; // else the energy runs out
        const char* prompt;
    };
    const Case cases[] = {
        {"three Escs", true, "Spillet afsluttes.wav"},
        {"energy gone", false, "energy11.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Playing(1800);
        // Each idle event is just over a second and so takes one off the count. 1800 of them bring
        // it to 0 and the remaining ten run in the stretch where it alternates.
        for (int second = 0; second < 1810; ++second) {
            Idle(1001);
        }
        ASSERT_LE(GameState[kGameSecondsLeft], 1);
        // Reaching the end of the count must not quit by itself, or the measurement below would
        // prove nothing about the keys or the energy.
        ASSERT_EQ(App.quitRequested, 0);
        if (c.byKeys) {
            ThreeEscapes();
        } else {
            GameState[kGameEnergy] = 0;
        }
        // This frame lets the game notice that the energy is gone. After the three Escs the quit
        // is already under way, so there the frame uses up 16 ms of the wait.
        Idle(16);
        EXPECT_EQ(MenuState, kMenuQuitting);
        EXPECT_EQ(Prompt(), c.prompt);
        const int ms = MsUntilQuit(16, 10000);
        // The lower bound is 3000 - 16, for the frame already spent in the key case. In steps of
        // 16 ms the keys give 2992 and the energy, whose prompt began in that frame, gives 3008;
        // the bounds hold both.
        EXPECT_GE(ms, 2984) << "three seconds after the prompt began";
        EXPECT_LT(ms, 3016);
    }
}

TEST_F(QuitTimingTest, NoIdleEventQuitsWhilePlayingPausedOrInTheTitle) {
    GameState[kGamePlayStarted] = 1;
    for (int state : {kMenuPlaying, kMenuPaused, kMenuTitle}) {
        MenuState = state;
        // Five idle events of 1001 ms are tried, well past the three seconds a quit takes, so -1
        // means that none was under way.
        EXPECT_EQ(MsUntilQuit(1001, 5005), -1) << "state " << state;
    }
}

// The game as it runs once the title has gone, on the fixture's floor of material 1, whose steps
// are slot 1 of the tiles' set: a player resting there jumps, standing or walking.
class JumpStepsTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        ASSERT_TRUE(Load());
        GameState[kGamePlayStarted] = 1;
        MenuState = kMenuPlaying;
        ASSERT_NE(Player, nullptr);
        // The player is put above the floor and left to fall. The two seconds that follow must be
        // enough for it to land and come to rest, which the assertions after them check.
        Player->frame->GetMatrix().pos = {0.0f, 3.0f, 0.0f};
        // The engine's record names a buffer by its label followed by the call, so this text
        // matches only a start of the floor's step sound and no other sound or call.
        stepLabel = engine_->Label(GetSlotBuffer(StepSpeaker(), 1)) + " Play once";
        Run(2000);
        ASSERT_EQ(PlayerOnFloor, 1);
        ASSERT_EQ(GravityOn, 0) << "the player rests on the floor";
        // Steps heard while the player came down are dropped, so that the tests count their own.
        stepTimes.clear();
    }
    static platform::scene::Clump* StepSpeaker() { return PlayerSounds[0].speakers[0].clump; }
    // Frames of 16 ms for ms, each step heard out before the next frame; notes when a step
    // starts.
    void Run(std::uint32_t ms) {
        // The time is rounded up to whole frames: 2000 ms are 125 frames, 1000 ms are 63 frames or
        // 1008 ms.
        for (std::uint32_t elapsed = 0; elapsed < ms; elapsed += 16) {
            Idle(16);
            for (const std::string& entry : engine_->Take()) {
                if (entry == stepLabel) {
                    stepTimes.push_back(clock.NowMs());
                }
            }
            // The step is stopped by hand and the stop settled, so that it no longer counts as
            // playing when the next frame decides about steps.
            if (IsSlotPlaying(StepSpeaker(), 1)) {
                StopSlotSound(StepSpeaker(), 1);
                Settle();
            }
        }
    }
    // The bound is inclusive, and the list is not emptied between rounds, so callers pass the time
    // of the press to leave earlier steps out.
    int StepsFrom(std::uint32_t ms) const {
        int steps = 0;
        for (std::uint32_t at : stepTimes) {
            steps += at >= ms ? 1 : 0;
        }
        return steps;
    }

    std::string stepLabel;
    std::vector<std::uint32_t> stepTimes;
};

TEST_F(JumpStepsTest, AJumpOnTheSpotStepsAtTheTakeOffAndStandingAfterItIsSilent) {
    // Enter is held for one frame, for six and for 125, to show that the length of the press adds
    // no steps.
    for (std::uint32_t holdMs : {16u, 96u, 2000u}) {
        SCOPED_TRACE(testing::Message() << "Enter held " << holdMs << " ms");
        const std::uint32_t jumpMs = clock.NowMs();
        Press(KeyEnter);
        Run(holdMs);
        Release(KeyEnter);
        Run(5000);
        EXPECT_EQ(StepsFrom(jumpMs), 1) << "the take-off only";
        // Pressing Enter set this request and releasing it does not clear it, as the release table
        // shows. It is the frames run in between that must take it back, or the player would go on
        // stepping on the spot.
        EXPECT_EQ(WalkKeyHeld, 0);
        EXPECT_EQ(GravityOn, 0) << "back at rest";
    }
}

TEST_F(JumpStepsTest, AJumpWhileWalkingLeavesTheStepsToTheArrow) {
    Press(KeyUp);
    Run(1000);
    const std::uint32_t jumpMs = clock.NowMs();
    // Press and release come with no frame between them, so the jump has to follow from the key
    // down alone.
    Press(KeyEnter);
    Release(KeyEnter);
    Run(4000);
    // The take-off may account for one of these steps; the others can only come from the arrow,
    // which is still held. That is also why the walk request must outlast the jump here, unlike in
    // the jump on the spot.
    EXPECT_GE(StepsFrom(jumpMs), 4) << "the arrow still walks after the landing";
    EXPECT_EQ(WalkKeyHeld, 1);
    Release(KeyUp);
    const std::uint32_t stopMs = clock.NowMs();
    Run(3000);
    EXPECT_EQ(StepsFrom(stopMs), 0);
}

TEST_F(GameEventsTest, TheHandlerAnswersEachEventAsTheRouterExpects) {
    struct Case {
        AppEvent event;
        int result;
    };
    const Case cases[] = {
        {AppFileLoad, kEventHandled},
        {AppNoOp, kEventHandled},
        {AppInputAttach, kEventHandled},
        {AppLeftButtonUp, kEventHandled},
        {AppRightButtonUp, kEventHandled},
        {AppCommandLineWord, kEventNotHandled},
        {AppDebugInit, kEventNotHandled},
        {AppImageReaders, kEventNotHandled},
        {AppSelectDevice, kEventNotHandled},
        {AppTerminate, kEventNotHandled},
        {AppQuit, kEventNotHandled},
        {AppStartWord, kEventNotHandled},
        {static_cast<AppEvent>(21), kEventNotHandled},
    };
    // Each event comes with null data, so the answers listed must not depend on any.
    for (const Case& c : cases) {
        EXPECT_EQ(HandleAppEvent(c.event, nullptr), c.result) << "event " << c.event;
    }
}

// What the mouse hook was handed, in order.
std::vector<std::pair<int, const MouseEventData*>> HookedMouse;

TEST_F(GameEventsTest, MouseEventsGoToTheEditorsHookWithTheirDataAndAreHandledWithoutOne) {
    MouseEventData mouse{};
    const AppEvent mouseEvents[] = {AppLeftButtonDown, AppLeftButtonUp, AppMouseMove,
                                    AppRightButtonDown, AppRightButtonUp};
    for (bool hooked : {true, false}) {
        SCOPED_TRACE(hooked ? "hooked" : "no hook");
        HookedMouse.clear();
        // The hook is cleared in both rounds and set again only in the first, so the second runs
        // without one.
        EditorMouseHook = nullptr;
        if (hooked) {
            // The lambda captures nothing and writes to a variable at namespace scope, which keeps
            // it convertible to a plain function pointer.
            EditorMouseHook = [](int event, const MouseEventData* data) {
                HookedMouse.emplace_back(event, data);
            };
        }
        std::vector<std::pair<int, const MouseEventData*>> expected;
        for (AppEvent event : mouseEvents) {
            EXPECT_EQ(HandleAppEvent(event, &mouse), kEventHandled);
            if (hooked) {
                // The address is compared, not the contents: the hook must be given the very
                // object that was sent. In the round without a hook the list stays empty, and so
                // must the record.
                expected.emplace_back(event, &mouse);
            }
        }
        EXPECT_EQ(HandleAppEvent(AppNoOp, nullptr), kEventHandled);
        EXPECT_EQ(HookedMouse, expected) << "the mouse events only, each with its data";
    }
    // The hook is global and would stay set for the tests that follow.
    EditorMouseHook = nullptr;
}

TEST_F(GameEventsTest, AttachInputHandlersPutsTheKeyboardAndTheMouseHandlersInTheirSlots) {
    // Emptying the slots first means that the handlers found below were put there by the call
    // under test.
    App = AppGlobals{};
    EXPECT_TRUE(AttachInputHandlers());
    EXPECT_EQ(App.devices[kKeyboardDevice].handler, &HandleKey);
    EXPECT_EQ(App.devices[kMouseDevice].handler, &HandleAppEvent);
    EXPECT_EQ(App.devices[kKeyboardDevice].attached, 1);
    EXPECT_EQ(App.devices[kMouseDevice].attached, 1);
}

} // namespace
} // namespace frametest
