/*
 * Builds a headless game for frame tests: noise WAV files stand in for the game's sounds, a real
 * main window receives the events, and the game's globals are set to fixed starting values. SetUp
 * gives each prompt file its own length, so that Prompt can later tell from the size of the
 * current buffer which file is loaded. The input helpers send an event and then settle the
 * recording engine, so a test sees the result of one step before it takes the next. HeadlessKit
 * does the same job for the scene engine and collects its draw calls. Both teardowns release what
 * the globals hold before they close the engine behind it.
 */
#include "tests/game/FrameFixture.h"

#include "game/Band.h"
#include "game/Footsteps.h"
#include "game/GameEvents.h"
#include "game/GameFrame.h"
#include "game/Menu.h"
#include "game/SoundBinding.h"
#include "game/TitleOverlay.h"
#include "game/records.h"
#include "game/win.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Texture.h"
#include "platform/window/Window.h"
#include "tessaline/TLBuffer.h"
#include "tests/game/BandCleanup.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"

#include <filesystem>

namespace frametest {
namespace {

// Every prompt of the menu and the frame, as the game names it.
const char* const kPromptFiles[] = {
    "UMV\\Wave\\speak\\keypress\\esc01.wav",
    "UMV\\Wave\\speak\\keypress\\start01.wav",
    "UMV\\Wave\\speak\\keypress\\Spillet afsluttes.wav",
    "UMV\\Wave\\speak\\keypress\\game01.wav",
    "UMV\\Wave\\speak\\keypress\\game02.wav",
    "UMV\\Wave\\speak\\keypress\\help01.wav",
    "UMV\\Wave\\speak\\keypress\\task01.wav",
    "UMV\\Wave\\speak\\keypress\\intro01.wav",
    "UMV\\Wave\\speak\\keypress\\start02.wav",
    "UMV\\Wave\\speak\\allinst.wav",
    "UMV\\Wave\\speak\\instmiss01.wav",
    "UMV\\Wave\\speak\\instmiss02.wav",
    "UMV\\Wave\\speak\\instmiss03.wav",
    "UMV\\Wave\\speak\\instmiss04.wav",
    "UMV\\Wave\\speak\\instmiss05.wav",
    "UMV\\Wave\\speak\\energy01.wav",
    "UMV\\Wave\\speak\\energy02.wav",
    "UMV\\Wave\\speak\\energy03.wav",
    "UMV\\Wave\\speak\\energy04.wav",
    "UMV\\Wave\\speak\\energy05.wav",
    "UMV\\Wave\\speak\\energy06.wav",
    "UMV\\Wave\\speak\\energy07.wav",
    "UMV\\Wave\\speak\\energy08.wav",
    "UMV\\Wave\\speak\\energy09.wav",
    "UMV\\Wave\\speak\\energy10.wav",
    "UMV\\Wave\\speak\\energy11.wav",
    "UMV\\Wave\\speak\\score\\score1.wav",
    "UMV\\Wave\\speak\\score\\score2.wav",
    "UMV\\Wave\\speak\\score\\score3.wav",
    "UMV\\Wave\\speak\\score\\score4.wav",
    "UMV\\Wave\\speak\\score\\score5.wav",
    "UMV\\Wave\\speak\\score\\score6.wav",
    "UMV\\Wave\\speak\\score\\score7.wav",
    "UMV\\Wave\\speak\\score\\score8.wav",
    "UMV\\Wave\\speak\\score\\score9.wav",
    "UMV\\Wave\\speak\\score\\score10.wav",
    "UMV\\Wave\\speak\\score\\score11.wav",
    "UMV\\Wave\\other.wav",
};

// The band of five's instruments, which the built-in wave table does not name.
const char* const kBandOfFive[] = {
    "UMV\\Wave\\bands\\five\\1.wav", "UMV\\Wave\\bands\\five\\2.wav",
    "UMV\\Wave\\bands\\five\\3.wav", "UMV\\Wave\\bands\\five\\4.wav",
    "UMV\\Wave\\bands\\five\\5.wav",
};

// A name without a backslash comes back whole, since npos + 1 wraps to 0.
std::string FileName(const std::string& gameName) {
    return gameName.substr(gameName.find_last_of('\\') + 1);
}

} // namespace

HeadlessKit::HeadlessKit() {
    namespace ps = platform::scene;
    // The chain stops at the first step that fails, so opened_ is true only when all four
    // succeeded.
    opened_ = ps::EngineInit(nullptr, 0) && ps::EngineOpen(nullptr) && ps::EngineStart() &&
              ps::RegisterImageFormat("png");
    // The recorder holds a pointer to this object, so the destructor has to remove it before calls
    // goes away.
    ps::SetDrawRecorder([this](const ps::DrawCall& call) { calls.push_back(call); });
}

HeadlessKit::~HeadlessKit() {
    namespace ps = platform::scene;
    ps::SetDrawRecorder(nullptr);
    // The texture goes while the engine still runs, and the overlay is then reset so that no later
    // test finds the old pointer.
    ps::DestroyTexture(TitleOverlay.texture);
    TitleOverlay = TitleOverlayData{};
    MainCamera = nullptr;
    ps::EngineStop();
    ps::EngineClose();
    ps::EngineTerm();
}

void FrameFixture::SetUp() {
    // The base comes first because data_ is used right below.
    soundtest::RecordingEngineTest::SetUp();
    std::size_t frames = 200;
    for (const char* name : kPromptFiles) {
        const std::filesystem::path path = data_->Path(name);
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteWav(path, 1, testsupport::NonZeroNoise(frames, 2000, 7));
        // A mono 16-bit sample takes two bytes, so 200 frames give key 400 for esc01.wav, 201 give
        // 402 for start01.wav, and so on up to 474 for other.wav. Two prompts of equal length
        // would overwrite each other here.
        promptBySize[static_cast<std::uint32_t>(frames * 2)] = FileName(name);
        ++frames;
    }
    std::filesystem::create_directories(data_->Path(kBandOfFive[0]).parent_path());
    for (const char* name : kBandOfFive) {
        testsupport::WriteWav(data_->Path(name), 1,
                              testsupport::NonZeroNoise(soundtest::kWavFrames, 2000, 8));
    }
    App = AppGlobals{};
    App.windowWidth = 640;
    App.windowHeight = 480;
    ASSERT_NE(RegisterMainWindowClass(nullptr), 0);
    Platform.window = CreateMainWindow(nullptr);
    ASSERT_NE(Platform.window, nullptr);
    SetGameEventHandler(HandleAppEvent);
    AttachInputHandlers();

    // The game as the scene load leaves it, without a scene.
    ResetGameTables();
    GameState[kGameSecondsLeft] = 1800;
    GameState[kGamePlayStarted] = 0;
    // The countdown starts from the fixture's clock, so only time that a test adds through Idle
    // counts.
    CountdownLastStepMs = clock.NowMs();
    LoadingStep = 0;
    LoadingStepMark = kLoadingStepMarkUnset;
    FinaleFlag = 0;
    ScoreState = kScoreNotSpoken;
    GameOverFlag = 0;
    FrameClockStarted = 0;
    WalkKeyHeld = 0;
    JumpHoldsWalk = 0;
    TurnKeyHeld = 0;
    FootstepsOn = 1;
    LastStepTime = 0.0f;
    LeftStepNext = 0;
    RightStepNext = 1;
    TitleOverlay = TitleOverlayData{};
    Fog = FogSettings{};
    // The band's draw is fixed, so that a run repeats the last one.
    BandSeed = 1;
}

void FrameFixture::TearDown() {
    // The band that the end of loading set up holds buffers of this test's engine: it goes
    // while the engine is there.
    testsupport::FreeBandClumps();
    SetGameEventHandler(nullptr);
    App = AppGlobals{};
    // The handle is read from Platform, so the window is destroyed before Platform is cleared.
    platform::window::DestroyWindow(Platform.window);
    Platform = PlatformData{};
    soundtest::RecordingEngineTest::TearDown();
}

// Gives an empty string when there is no prompt buffer, and "?" when its size matches no prompt
// file.
std::string FrameFixture::Prompt() const {
    if (PromptBuffer == nullptr) {
        return "";
    }
    auto found = promptBySize.find(PromptBuffer->GetSize());
    return found != promptBySize.end() ? found->second : "?";
}

void FrameFixture::EndPrompt() {
    if (PromptBuffer != nullptr) {
        soundtest::RecordingEngine::EndPlayback(PromptBuffer);
    }
}

void FrameFixture::Settle() {
    engine_->ApplyCommits();
}

// Sends only the key-down, so the key stays held until Release; the result is what the event call
// returned.
int FrameFixture::Press(int keyCode) {
    KeyEventData key{0, keyCode};
    const int result = SendKeyboardEvent(AppKeyDown, &key);
    Settle();
    return result;
}

int FrameFixture::Release(int keyCode) {
    KeyEventData key{0, keyCode};
    const int result = SendKeyboardEvent(AppKeyUp, &key);
    Settle();
    return result;
}

void FrameFixture::Idle(std::uint32_t ms) {
    // The clock moves first, so the idle event already sees the new time.
    clock.Advance(ms);
    RouteAppEvent(AppIdle, nullptr);
    Settle();
}

// Replaces the current prompt with a file of its own size, which Prompt reports as other.wav.
void FrameFixture::PlayOtherPrompt() {
    StopPrompt();
    PlayPrompt("UMV\\Wave\\other.wav");
    Settle();
}

std::string FrameFixture::Title() const {
    return platform::window::GetWindowText(Platform.window);
}

} // namespace frametest
