// The installed game played for what its frames cost: umvcore from an install folder (the
// build's, or the one given as --game=DIR) on a private Xvfb, where OpenGL is Mesa's software
// renderer, its sound on SDL's dummy driver into a WAV capture, its keys from xdotool. The game
// loads behind its logo, the title menu is left with Enter once its prompt has ended, and then
// the player stands in the scene:
//   Play_InFront      30 s of play with the game's window in front. cpu_pct is the whole
//                     process's CPU time per second of play (% of one core), main_pct and
//                     renderer_pct the share of its main thread and of the software renderer's
//                     threads; fps the idle events a second, counted as the changes of the window
//                     title, which the game sets once every frame of play.
//   Play_KeyToPrompt  F1 pressed 40 times, a second apart: from the moment the key reaches the
//                     game's window (this program listens for key presses on that window, as
//                     the game does) to the moment the mixer made the first sample of the help
//                     prompt that the key starts, found in the capture by correlation;
//                     median_ms, min_ms, max_ms.
//                     The mixer appends each chunk to the capture after mixing it, and the file
//                     shows a chunk when the next one is appended (the writer seeks to the end,
//                     which flushes), so a chunk was made when the file last grew before it
//                     showed; the file's size is watched every millisecond.
//   Play_Behind       30 s with another window in front, the same figures as Play_InFront.
// Run by hand (the whole run takes some two and a half minutes); it skips itself with a message
// when Xvfb, xdotool or the installed game is missing. The machine may be shared: CPU time per
// second of play holds up under load better than frames per second do.

#include "tests/support/ChildProcess.h"
#include "tests/support/HeardSignal.h"
#include "tests/support/XvfbDisplay.h"

#include <benchmark/benchmark.h>

// After the benchmark's headers: Xlib defines macros that break C++ headers.
#include "tests/support/Files.h"
#include "tests/support/GameScreen.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPlayTime = std::chrono::seconds(30);
constexpr auto kSettleTime = std::chrono::seconds(1);
constexpr int kKeyPresses = 40;
constexpr auto kKeyPeriod = std::chrono::milliseconds(1000);
// The prompt's opening that is looked for in the capture: long enough to be told from the
// scene's sounds, short enough to be heard whole before the next press starts the prompt again.
constexpr double kPromptOpeningSeconds = 0.3;

fs::path gGameFolder = UMV_INSTALL_FOLDER;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// CPU seconds of the game's process: all of it, its main thread, and the software renderer's
// threads (Mesa names them "llvmpipe-N").
struct CpuTimes {
    double process = 0.0;
    double main = 0.0;
    double renderer = 0.0;
};

// The name and the user plus system CPU seconds of a /proc stat file; false when unreadable.
bool ReadStat(const fs::path& path, std::string* name, double* seconds) {
    const std::string text = testsupport::ReadFile(path);
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    *name = text.substr(open + 1, close - open - 1);
    // After the name: state, then fields 4 to 13, then utime and stime (fields 14 and 15).
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    double ticks = 0.0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::stod(field);
        }
    }
    *seconds = ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    return true;
}

CpuTimes ReadCpu(pid_t pid) {
    CpuTimes times;
    const fs::path process = fs::path("/proc") / std::to_string(pid);
    std::string name;
    ReadStat(process / "stat", &name, &times.process);
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator(process / "task", error)) {
        double seconds = 0.0;
        if (!ReadStat(task.path() / "stat", &name, &seconds)) {
            continue;
        }
        if (task.path().filename() == std::to_string(pid)) {
            times.main = seconds;
        } else if (name.rfind("llvmpipe", 0) == 0) {
            times.renderer += seconds;
        }
    }
    return times;
}

// Listens on the game's window, on a connection of its own and a thread of its own: counts the
// changes of the window's title and notes when key presses reach it.
class WindowWatch {
public:
    explicit WindowWatch(Window window)
        : display_(XOpenDisplay(nullptr)), window_(window),
          title_(display_ != nullptr ? XInternAtom(display_, "_NET_WM_NAME", False) : 0) {
        if (display_ == nullptr) {
            return;
        }
        XSelectInput(display_, window_, PropertyChangeMask | KeyPressMask);
        XFlush(display_);
        thread_ = std::thread([this] { Run(); });
    }
    ~WindowWatch() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool Ready() const { return display_ != nullptr; }
    int Titles() const { return titles_; }
    std::vector<Clock::time_point> KeyPresses() const {
        std::lock_guard lock(mutex_);
        return keyPresses_;
    }

private:
    void Run() {
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        while (!stop_) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                const Clock::time_point now = Clock::now();
                if (event.type == PropertyNotify && event.xproperty.atom == title_) {
                    ++titles_;
                } else if (event.type == KeyPress) {
                    std::lock_guard lock(mutex_);
                    keyPresses_.push_back(now);
                }
            }
            poll(&connection, 1, 10);
        }
    }

    Display* display_;
    Window window_;
    Atom title_;
    std::atomic<bool> stop_{false};
    std::atomic<int> titles_{0};
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> keyPresses_;
    std::thread thread_;
};

// When the capture file grew, and to what size.
struct Growth {
    Clock::time_point at;
    std::uintmax_t bytes = 0;
};

// Watches the capture's size every millisecond on a thread of its own.
class CaptureWatch {
public:
    explicit CaptureWatch(fs::path path) : path_(std::move(path)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~CaptureWatch() { Stop(); }
    CaptureWatch(const CaptureWatch&) = delete;
    CaptureWatch& operator=(const CaptureWatch&) = delete;

    // Ends the watch and answers what it saw.
    std::vector<Growth> Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        return growths_;
    }

private:
    void Run() {
        while (!stop_) {
            struct stat status {};
            if (stat(path_.c_str(), &status) == 0 &&
                (growths_.empty() ||
                 static_cast<std::uintmax_t>(status.st_size) != growths_.back().bytes)) {
                growths_.push_back({Clock::now(), static_cast<std::uintmax_t>(status.st_size)});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    fs::path path_;
    std::atomic<bool> stop_{false};
    std::vector<Growth> growths_; // the watch thread's until Stop has joined it
    std::thread thread_;
};

// The game from its start to the first frame of play, and ended with the program.
class Session {
public:
    Session() { Start(); }
    ~Session() {
        if (game_ > 0) {
            kill(game_, SIGKILL);
            waitpid(game_, nullptr, 0);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Why the game is not playing; empty while it plays.
    const std::string& Error() const { return error_; }
    pid_t Game() const { return game_; }
    Window GameWindowId() const { return window_; }
    const fs::path& Capture() const { return capture_; }
    bool Ended() { return testsupport::WaitForChild(&game_, 0.0).has_value(); }

private:
    void Start() {
        if (!testsupport::XvfbDisplay::Shared().Ready()) {
            error_ = "Xvfb did not start";
            return;
        }
        if (!fs::exists(gGameFolder / "umvcore") || !fs::exists(gGameFolder / "UMV")) {
            error_ = "no installed game in " + gGameFolder.string();
            return;
        }
        if (!OnPath("xdotool")) {
            error_ = "xdotool is missing";
            return;
        }
        const platform::scene::Image title =
            testsupport::ReadPicture(gGameFolder / "UMV" / "umbrivane2.png");
        scratch_.emplace("umv_play_bench");
        fs::create_directories(*scratch_ / "config");
        capture_ = *scratch_ / "heard.wav";
        game_ = testsupport::SpawnChild(
            {(gGameFolder / "umvcore").string(), "umbra"}, gGameFolder.string(),
            {"SDL_AUDIODRIVER=dummy", "UMV_SOUND_CAPTURE=" + capture_.string(),
             "XDG_CONFIG_HOME=" + (*scratch_ / "config").string()});
        if (game_ <= 0) {
            error_ = "the game did not start";
            return;
        }
        if (!testsupport::LeaveTitleMenu(
                title, [this] { return Ended(); },
                [](const std::string& key) { return testsupport::SendGameKey("key", key); })) {
            error_ = "play never began";
            return;
        }
        window_ = testsupport::GameWindow().Find();
        if (window_ == 0) {
            error_ = "the game's window is gone";
        }
    }

    // Goes after the game is ended, with what it wrote there.
    std::optional<testsupport::TempFolder> scratch_;
    fs::path capture_;
    pid_t game_ = -1;
    Window window_ = 0;
    std::string error_;
};

Session& TheSession() {
    static Session session;
    return session;
}

// The session when it plays, else the benchmark is skipped with the reason.
Session* PlayingSession(benchmark::State& state) {
    Session& session = TheSession();
    if (!session.Error().empty()) {
        state.SkipWithError(session.Error().c_str());
        return nullptr;
    }
    if (session.Ended()) {
        state.SkipWithError("the game has ended");
        return nullptr;
    }
    return &session;
}

// Plays for kPlayTime and reports the CPU and frame figures.
void MeasurePlay(benchmark::State& state, Session& session) {
    WindowWatch watch(session.GameWindowId());
    if (!watch.Ready()) {
        state.SkipWithError("no second connection to the display");
        return;
    }
    std::this_thread::sleep_for(kSettleTime);
    const int titlesBefore = watch.Titles();
    const CpuTimes before = ReadCpu(session.Game());
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_for(kPlayTime);
    }
    const double seconds = Seconds(Clock::now() - start);
    const CpuTimes after = ReadCpu(session.Game());
    const int titles = watch.Titles() - titlesBefore;
    if (session.Ended()) {
        state.SkipWithError("the game ended while it was measured");
        return;
    }
    state.counters["cpu_pct"] = 100.0 * (after.process - before.process) / seconds;
    state.counters["main_pct"] = 100.0 * (after.main - before.main) / seconds;
    state.counters["renderer_pct"] = 100.0 * (after.renderer - before.renderer) / seconds;
    state.counters["fps"] = titles / seconds;
}

void BM_Play_InFront(benchmark::State& state) {
    Session* session = PlayingSession(state);
    if (session == nullptr) {
        return;
    }
    if (!testsupport::RunChild(testsupport::XdotoolAtGameWindow())) {
        state.SkipWithError("the game's window could not be brought to the front");
        return;
    }
    MeasurePlay(state, *session);
}
BENCHMARK(BM_Play_InFront)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The capture's sound follows its 44-byte header.
constexpr std::uintmax_t kCaptureHeaderBytes = 44;

// The bytes of one frame of the capture (its header's block align); 0 when unreadable.
std::uintmax_t CaptureFrameBytes(const fs::path& capture) {
    std::ifstream file(capture, std::ios::binary);
    unsigned char header[kCaptureHeaderBytes] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) {
        return 0;
    }
    return header[32] | header[33] << 8;
}

// The moment the mixer made a frame of the capture: the file's growth before the one that showed
// the frame. Nothing when the watch missed a growth between the two (each growth shows one chunk,
// so two growths in a row must be of equal size).
std::optional<Clock::time_point> MadeAt(const std::vector<Growth>& growths,
                                        std::uintmax_t frameBytes, std::size_t frame) {
    const std::uintmax_t byte = kCaptureHeaderBytes + frameBytes * frame;
    for (std::size_t i = 2; i < growths.size(); ++i) {
        if (growths[i].bytes <= byte) {
            continue;
        }
        const std::uintmax_t shown = growths[i].bytes - growths[i - 1].bytes;
        const std::uintmax_t before = growths[i - 1].bytes - growths[i - 2].bytes;
        if (shown != before) {
            return std::nullopt;
        }
        return growths[i - 1].at;
    }
    return std::nullopt;
}

// The frames of the capture shown at a moment.
std::size_t FramesShownAt(const std::vector<Growth>& growths, std::uintmax_t frameBytes,
                          Clock::time_point at) {
    std::uintmax_t bytes = kCaptureHeaderBytes;
    for (const Growth& growth : growths) {
        if (growth.at > at) {
            break;
        }
        bytes = growth.bytes;
    }
    return static_cast<std::size_t>((std::max(bytes, kCaptureHeaderBytes) - kCaptureHeaderBytes) /
                                    frameBytes);
}

void BM_Play_KeyToPrompt(benchmark::State& state) {
    Session* session = PlayingSession(state);
    if (session == nullptr) {
        return;
    }
    const heard::Sound help =
        heard::ReadWav((gGameFolder / "UMV/Wave/speak/keypress/help01.wav").string());
    if (help.samples.empty()) {
        state.SkipWithError("the help prompt is missing");
        return;
    }
    if (!testsupport::RunChild(testsupport::XdotoolAtGameWindow())) {
        state.SkipWithError("the game's window could not be brought to the front");
        return;
    }
    WindowWatch watch(session->GameWindowId());
    CaptureWatch captureWatch(session->Capture());
    std::this_thread::sleep_for(kSettleTime);
    for (auto _ : state) {
        for (int press = 0; press < kKeyPresses; ++press) {
            const Clock::time_point next = Clock::now() + kKeyPeriod;
            testsupport::SendGameKey("key", "F1");
            std::this_thread::sleep_until(next);
        }
    }
    // The capture's header counts the sound once a second; by then the last prompt is in it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::vector<Growth> growths = captureWatch.Stop();
    const std::vector<Clock::time_point> presses = watch.KeyPresses();
    const heard::Sound recording = heard::ReadWav(session->Capture().string());
    const std::uintmax_t frameBytes = CaptureFrameBytes(session->Capture());
    const std::size_t rateHz = static_cast<std::size_t>(help.rateHz);
    if (recording.rateHz != help.rateHz || frameBytes == 0) {
        state.SkipWithError("the capture is not at the prompt's rate");
        return;
    }
    const std::vector<double> opening(
        help.samples.begin(),
        help.samples.begin() +
            static_cast<std::ptrdiff_t>(std::min(
                help.samples.size(), static_cast<std::size_t>(kPromptOpeningSeconds * rateHz))));
    std::vector<double> latenciesMs;
    for (const Clock::time_point press : presses) {
        // The prompt starts after the key, and before the next one: look from a little before
        // the sound shown then, for a little over half a second.
        const std::size_t shown = FramesShownAt(growths, frameBytes, press);
        const std::size_t from = shown > rateHz / 10 ? shown - rateHz / 10 : 0;
        const std::size_t to = std::min(recording.samples.size(), shown + rateHz * 6 / 10);
        if (to <= from + opening.size()) {
            continue;
        }
        const std::vector<double> part(recording.samples.begin() +
                                           static_cast<std::ptrdiff_t>(from),
                                       recording.samples.begin() + static_cast<std::ptrdiff_t>(to));
        const heard::Match match = heard::Find(part, opening);
        if (match.correlation < 0.5) {
            continue;
        }
        const std::optional<Clock::time_point> made =
            MadeAt(growths, frameBytes, from + match.offset);
        if (made) {
            latenciesMs.push_back(1000.0 * Seconds(*made - press));
        }
    }
    if (latenciesMs.empty()) {
        state.SkipWithError("no prompt was found after its key");
        return;
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    state.counters["median_ms"] = latenciesMs[latenciesMs.size() / 2];
    state.counters["min_ms"] = latenciesMs.front();
    state.counters["max_ms"] = latenciesMs.back();
    state.counters["presses"] = static_cast<double>(latenciesMs.size());
}
BENCHMARK(BM_Play_KeyToPrompt)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// A window of this program's that takes the focus from the game while it lives.
class FocusThief {
public:
    FocusThief() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) {
            return;
        }
        window_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 700, 0, 200, 200, 0, 0, 0);
        XSelectInput(display_, window_, StructureNotifyMask);
        XMapWindow(display_, window_);
        XEvent event;
        do {
            XNextEvent(display_, &event);
        } while (event.type != MapNotify);
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~FocusThief() {
        if (display_ != nullptr) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }
    FocusThief(const FocusThief&) = delete;
    FocusThief& operator=(const FocusThief&) = delete;

    bool Ready() const { return display_ != nullptr; }

private:
    Display* display_;
    Window window_ = 0;
};

void BM_Play_Behind(benchmark::State& state) {
    Session* session = PlayingSession(state);
    if (session == nullptr) {
        return;
    }
    const FocusThief thief;
    if (!thief.Ready()) {
        state.SkipWithError("no connection to the display for the window in front");
        return;
    }
    MeasurePlay(state, *session);
}
BENCHMARK(BM_Play_Behind)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Errors of requests to windows that went are not the end of the benchmark.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--game=", 7) == 0) {
            gGameFolder = argv[i] + 7;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    XInitThreads();
    XSetErrorHandler(IgnoreXErrors);
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
