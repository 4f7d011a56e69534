/*
 * Runs a game on a virtual clock inside the calling process, and plays batches of such games in
 * forked children that send their reports back through pipes. The constructor's SetUp builds the
 * engine, window and scene and records a failure as text in error_. After that, Frame turns posted
 * keys into window messages, runs the idle event and renders sound up to the clock's time, while
 * Report copies the game's globals. Those globals, the working folder and the backends are shared
 * by the whole process, so the destructor puts the folder back and unhooks the rest.
 * PlayInChildren ties StartChild, ReadChild and FinishChild together in one poll loop.
 */
#include "tests/game/EarGame.h"

#include "directsound/DSTessalinePairReverb.h"
#include "game/Band.h"
#include "game/GameEvents.h"
#include "game/GameFrame.h"
#include "game/Menu.h"
#include "game/Player.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "game/skeleton.h"
#include "game/win.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "orv_util/OrvRender.h"
#include "platform/scene/Frame.h"
#include "platform/sound/TestDevice.h"
#include "platform/system/Settings.h"
#include "platform/window/ScanCodes.h"
#include "platform/window/ScriptedBackend.h"
#include "platform/window/Window.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/TLException.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace earplayer {
namespace {

namespace window = platform::window;

// The output rate of the engine the game's factory makes, and its renderer pools' 16-bit kind.
constexpr int kEngineRateHz = EarGame::kRateHz;
constexpr int kPoolKind16Bit = 1;
// The worker's list update comes every 20 ms: the sound is pumped in pieces of that length.
constexpr std::uint32_t kPumpFrames = EarGame::kRateHz * CTessaline::kListUpdateMs / 1000;

// The key as the window system hears it from a keyboard: the window layer's own table gives its
// scan code and whether it carries the extended prefix.
window::Set1ScanCode ScanCodeOf(Key key) {
    switch (key) {
    case Key::Esc:
        return window::ToSet1ScanCode(SDL_SCANCODE_ESCAPE);
    case Key::Enter:
        return window::ToSet1ScanCode(SDL_SCANCODE_RETURN);
    case Key::F1:
        return window::ToSet1ScanCode(SDL_SCANCODE_F1);
    case Key::F2:
        return window::ToSet1ScanCode(SDL_SCANCODE_F2);
    case Key::F3:
        return window::ToSet1ScanCode(SDL_SCANCODE_F3);
    case Key::F4:
        return window::ToSet1ScanCode(SDL_SCANCODE_F4);
    case Key::Up:
        return window::ToSet1ScanCode(SDL_SCANCODE_UP);
    case Key::Down:
        return window::ToSet1ScanCode(SDL_SCANCODE_DOWN);
    case Key::Left:
        return window::ToSet1ScanCode(SDL_SCANCODE_LEFT);
    case Key::Right:
        return window::ToSet1ScanCode(SDL_SCANCODE_RIGHT);
    }
    // Reached only by a value outside the enum, since the switch returns for each of its ten keys.
    return {};
}

// Null until SetUp installs the scripted backend; PostKey checks it before use.
window::ScriptedBackend* Backend = nullptr;

} // namespace

EarGame::EarGame(const std::string& installFolder, long long bandSeed)
    : installFolder_(installFolder) {
    try {
        SetUp(installFolder, bandSeed);
    } catch (CTLException* failure) {
        // The exception is thrown as a pointer, so its text is copied into error_ before the
        // object is deleted here.
        error_ = std::string("the sound engine could not start: ") + failure->GetText();
        delete failure;
    }
}

void EarGame::SetUp(const std::string& installFolder, long long bandSeed) {
    std::error_code failed;
    // Saved before the folder changes, because the destructor returns to it. If the change fails,
    // SetUp stops before it has touched the clock, the backends or the engine.
    previousFolder_ = std::filesystem::current_path(failed).string();
    std::filesystem::current_path(installFolder, failed);
    if (failed) {
        error_ = "no install folder at " + installFolder;
        return;
    }
    clockGuard_ = std::make_unique<platform::system::ScopedClock>(clock_);
    Backend = &window::UseScriptedBackend();
    platform::system::UseMemorySettings().Set(kBandSeedKey, kBandSeedValue,
                                              std::to_string(bandSeed));
    SetGameEventHandler(HandleAppEvent);

    // The engine as the library's factory makes it for the game (paired-reverb output, HRTF
    // engine with paired reverb on 16-bit renderers of the built-in set, a listener facing
    // ahead), but with the worker held.
    auto device = std::make_unique<platform::sound::TestDevice>();
    // The plain pointer is taken before the device is moved into the engine; PumpSound needs it to
    // draw the mixed samples.
    device_ = device.get();
    engine_ = new CDSTessalinePairReverb(nullptr, kEngineRateHz, std::move(device));
    auto engine3D = std::make_unique<CTLORVRev3DEngine>(engine_);
    engine3D->AdoptRendererPool(std::make_unique<COrvRenderPool>(kPoolKind16Bit), nullptr);
    // release() hands the 3D engine over, so the unique_ptr no longer deletes it.
    engine_->Set3DEngine(engine3D.release());
    if (CTL3DListener* listener = engine_->Get3DEngine()->CreateListener()) {
        listener->SetOrientation(0, 1, 0, 0, 0, 1);
        listener->SetPosition(0, 0, 0);
    }
    // The zero point of PumpSound's time: frames due are counted from here, not from the first
    // Frame.
    soundStartMs_ = clock_.NowMs();
    // What the game's engine start does once the engine exists.
    SoundEngine = engine_;
    SoundEngine->CreateListener();
    FillWaveNameTable();

    // WinMain's order, without its message loop: the rig runs the loop's turns itself.
    if (RouteAppEvent(AppInitialise, nullptr) == kEventFailed ||
        RegisterMainWindowClass(nullptr) == 0) {
        error_ = "the game did not initialise";
        return;
    }
    Platform.window = CreateMainWindow(nullptr);
    // The null test comes first, so the start event is never routed without a window. If the event
    // itself fails, the window stays in Platform.window and the destructor still runs the whole
    // stop sequence.
    if (Platform.window == nullptr ||
        RouteAppEvent(AppEngineStart, Platform.window) == kEventFailed) {
        error_ = "the scene did not load";
        return;
    }
    RenderEngineRunning = 1;
    AppRect size{0, 0, App.windowWidth, App.windowHeight};
    RouteAppEvent(AppCameraSize, &size);
    window::ShowWindow(Platform.window, window::kShowNormal);
    WindowInFront = 1;
}

EarGame::~EarGame() {
    // A set-up that failed before the window was made skips the stop and terminate events.
    // Otherwise the order mirrors SetUp: the engine stops while the window still exists, then the
    // window goes, then the program part terminates.
    if (Platform.window != nullptr) {
        RenderEngineRunning = 0;
        RouteAppEvent(AppEngineStop, nullptr);
        window::DestroyWindow(Platform.window);
        RouteAppEvent(AppTerminate, nullptr);
    }
    SetGameEventHandler(nullptr);
    window::SetBackend(nullptr);
    platform::system::SetSettingsBackend(nullptr);
    // Dropped explicitly while clock_, which the guard was built on, is still alive.
    clockGuard_.reset();
    std::error_code ignored;
    std::filesystem::current_path(previousFolder_, ignored);
}

bool EarGame::Frame() {
    // Cleared before the early return, so a call after the end leaves Heard() empty rather than
    // repeating the last frame.
    heard_.clear();
    if (ended_ || !Ready()) {
        return false;
    }
    clock_.Advance(kFrameMs);
    window::Message message;
    while (window::PeekMessage(&message)) {
        // A quit message ends the turn at once: neither the idle event nor the sound runs. A quit
        // requested through App.quitRequested instead still gets this frame's sound before Frame
        // answers false.
        if (message.type == window::MessageType::Quit) {
            ended_ = true;
            return false;
        }
        window::DispatchMessage(message);
    }
    if (App.quitRequested == 0) {
        RouteAppEvent(AppIdle, nullptr);
    }
    ended_ = App.quitRequested != 0;
    // Latched the first time loading is done and the menu is in play; later menu changes do not
    // restart the time that Report measures.
    if (!playing_ && LoadingStep == kLoadingDone && MenuState == kMenuPlaying) {
        playing_ = true;
        playStartMs_ = clock_.NowMs();
    }
    PumpSound();
    return !ended_;
}

void EarGame::PumpSound() {
    // The total due since the start is computed afresh each time, so rounding does not add up over
    // frames: 20 ms gives 441 frames, 50 ms gives 1102. The cast widens the product to 64 bits; in
    // 32 bits it would overflow after about 195 seconds.
    const std::uint64_t due =
        static_cast<std::uint64_t>(clock_.NowMs() - soundStartMs_) * kRateHz / 1000;
    while (pumpedFrames_ < due) {
        // The last piece may be shorter: with 1102 frames due from zero and 20 ms pieces, the loop
        // pumps 441, 441 and 220. Lists are updated and blocks rendered before each pump, so that
        // the device has the sound for that piece.
        const auto frames =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(due - pumpedFrames_, kPumpFrames));
        engine_->UpdateLists();
        engine_->RenderDueBlocks(CTessaline::kMaxBlocksPerPass, CTessaline::kRenderHorizonSeconds);
        const std::vector<std::int16_t> mixed = device_->Pump(frames);
        heard_.insert(heard_.end(), mixed.begin(), mixed.end());
        pumpedFrames_ += frames;
    }
}

void EarGame::PostKey(Key key, bool down) {
    if (Backend == nullptr || Platform.window == nullptr) {
        return;
    }
    const window::Set1ScanCode scan = ScanCodeOf(key);
    // Only queues the message; the game sees it when the next Frame empties the queue.
    Backend->PostKey(Platform.window, scan.code, scan.extended, down);
}

void EarGame::Press(Key key) {
    PostKey(key, true);
}

void EarGame::Release(Key key) {
    PostKey(key, false);
}

GameReport EarGame::Report() const {
    GameReport report;
    report.bandSize = BandSize;
    // An index turned into a count: -1 gives 0 collected.
    report.collected = LastCollectedIndex + 1;
    report.onStage = FinaleFlag != 0;
    report.scoreSpoken = ScoreState != kScoreNotSpoken;
    report.energy = GameState[kGameEnergy];
    report.secondsLeft = GameState[kGameSecondsLeft];
    report.sector = CurrentSector;
    // Without a player or its frame, x and z keep their default of 0.
    if (Player != nullptr && Player->frame != nullptr) {
        report.x = Player->frame->GetMatrix().pos.x;
        report.z = Player->frame->GetMatrix().pos.z;
    }
    report.playedMs = playing_ ? static_cast<int>(clock_.NowMs() - playStartMs_) : 0;
    report.ended = ended_;
    return report;
}

namespace {

std::string Serialise(const GameReport& r) {
    std::ostringstream out;
    // The field order must match Deserialise exactly. The note comes last because it may contain
    // spaces, which separate the other fields.
    out << r.bandSize << ' ' << r.collected << ' ' << r.onStage << ' ' << r.scoreSpoken << ' '
        << r.energy << ' ' << r.secondsLeft << ' ' << r.sector << ' ' << r.x << ' ' << r.z << ' '
        << r.playedMs << ' ' << r.ended << ' ' << r.note;
    return out.str();
}

GameReport Deserialise(const std::string& text) {
    GameReport r;
    std::istringstream in(text);
    // Text that is empty or breaks off within the numbers fails here, and fields already read keep
    // their values. An empty note is no failure.
    if (!(in >> r.bandSize >> r.collected >> r.onStage >> r.scoreSpoken >> r.energy >>
          r.secondsLeft >> r.sector >> r.x >> r.z >> r.playedMs >> r.ended)) {
        r.note = "child failed: no report";
        return r;
    }
    std::getline(in >> std::ws, r.note);
    return r;
}

} // namespace

namespace {

// A child playing one game: the read end of the pipe it reports through, and what it sent.
struct Child {
    // Stays -1 when the pipe or the fork failed; FinishChild turns that into a failed report.
    pid_t pid = -1;
    int pipe = -1;
    std::size_t index = 0;
    std::string text;
};

Child StartChild(const std::string& installFolder, long long bandSeed,
                 const std::function<GameReport(EarGame&)>& play) {
    int ends[2];
    if (pipe(ends) != 0) {
        return {};
    }
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        std::string text;
        {
            // The inner block destroys the game, with its whole shutdown, before the report is
            // written. A crash during shutdown therefore leaves the parent without a report. Since
            // play runs in the child's copy of memory, anything it changes in its captures is lost
            // to the parent.
            EarGame game(installFolder, bandSeed);
            GameReport report;
            if (!game.Ready()) {
                report.note = "child failed: " + game.Error();
            } else {
                report = play(game);
            }
            text = Serialise(report);
        }
        const char* at = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            // A pipe may take only part of the text, so the pointer and the count move on by what
            // was accepted.
            const ssize_t written = write(ends[1], at, left);
            if (written <= 0) {
                break;
            }
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        close(ends[1]);
        std::fflush(nullptr);
        // The child's copy of the parent's state (the test framework's among it) is not wound
        // down: the report is all it had to give.
        _exit(0);
    }
    // The parent must drop its write end, or read would never report the end of the stream. Doing
    // it before the next fork also keeps later children from inheriting it.
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return {};
    }
    Child child;
    child.pid = pid;
    child.pipe = ends[0];
    return child;
}

// Reads what the child has sent; true once it has closed its end.
bool ReadChild(Child& child) {
    char buffer[4096];
    // One read per call, made after poll has signalled the pipe, so the parent does not block on
    // one child while others wait. Longer reports gather in text over several rounds.
    const ssize_t got = read(child.pipe, buffer, sizeof buffer);
    if (got > 0) {
        child.text.append(buffer, static_cast<std::size_t>(got));
        return false;
    }
    // An interrupted read counts as not finished and is tried again; any other error ends the
    // child's stream as its closing does.
    return got == 0 || errno != EINTR;
}

GameReport FinishChild(Child& child) {
    if (child.pid < 0) {
        GameReport failed;
        failed.note = "child failed: no child";
        return failed;
    }
    close(child.pipe);
    int status = 0;
    // Collects the exit status, so the finished child does not linger as a zombie.
    waitpid(child.pid, &status, 0);
    GameReport report = Deserialise(child.text);
    // An abnormal end overrides the note even when a full report arrived, but the numbers are
    // kept. The status is the raw wait value: on Linux, exit code 1 shows as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report.note = "child failed: status " + std::to_string(status);
    }
    return report;
}

} // namespace

GameReport PlayInChild(const std::string& installFolder, long long bandSeed,
                       const std::function<GameReport(EarGame&)>& play) {
    return PlayInChildren(installFolder, {bandSeed}, 1, play).front();
}

std::vector<GameReport> PlayInChildren(const std::string& installFolder,
                                       const std::vector<long long>& bandSeeds, int jobs,
                                       const std::function<GameReport(EarGame&)>& play) {
    // One slot per seed, filled through Child::index, so the reports keep the seeds' order
    // whichever child ends first.
    std::vector<GameReport> reports(bandSeeds.size());
    std::vector<Child> running;
    std::size_t next = 0;
    while (next < bandSeeds.size() || !running.empty()) {
        // A jobs value of zero or less counts as one; otherwise no child would ever start and the
        // outer loop would not end.
        while (next < bandSeeds.size() && static_cast<int>(running.size()) < std::max(jobs, 1)) {
            Child child = StartChild(installFolder, bandSeeds[next], play);
            // The seed is used up before the pid is checked, so a child that could not start fills
            // its own slot and is not retried.
            child.index = next++;
            if (child.pid < 0) {
                reports[child.index] = FinishChild(child);
                continue;
            }
            running.push_back(std::move(child));
        }
        if (running.empty()) {
            continue;
        }
        // Rebuilt each round so that waiting[k] belongs to running[k]. The zeroed revents make the
        // pass below skip every child when poll was interrupted.
        std::vector<pollfd> waiting;
        for (const Child& child : running) {
            waiting.push_back({child.pipe, POLLIN, 0});
        }
        if (poll(waiting.data(), waiting.size(), -1) < 0 && errno != EINTR) {
            break;
        }
        // Backwards, because erasing entry k shifts only the entries after it, which have been
        // visited already; the lower indexes still match waiting. With children 0 and 2 of three
        // finished, 2 is removed first and 0 stays in place.
        for (std::size_t k = running.size(); k-- > 0;) {
            // Any event counts, not just readable data: poll also reports a hang-up, which is how
            // a child that has closed its end wakes the loop.
            if (waiting[k].revents == 0 || !ReadChild(running[k])) {
                continue;
            }
            reports[running[k].index] = FinishChild(running[k]);
            running.erase(running.begin() + static_cast<long>(k));
        }
    }
    return reports;
}

} // namespace earplayer
