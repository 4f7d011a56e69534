// The game as a player meets it: umvcore started from the build's install folder (the real data
// set beside it) on a private X display, its sound going through SDL's dummy driver into a WAV
// capture, driven by real key events from xdotool. The test sees the screen by reading the
// game's window back and hears the capture by cross-correlation with the prompts' own files.

#include "tests/game/HeardShare.h"
#include "tests/game/WinRoute.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeardSignal.h"
#include "tests/support/RealTimeGames.h"
#include "tests/support/XvfbDisplay.h"
#include "tools/soundgen/Loudness.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines None and Status as macros.
#include "tests/support/Files.h"
#include "tests/support/GameScreen.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The desktop libraries' own leaks, which the leak checker of a sanitizer build is to ignore
// (tests/support/DesktopLibrarySuppressions.cpp); handed on to the game in a suppressions file.
extern "C" const char* __lsan_default_suppressions();

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::Difference;
using testsupport::GameWindow;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;
using testsupport::ReadPicture;
using testsupport::Screen;

const fs::path kInstallFolder = UMV_INSTALL_FOLDER;
const fs::path kWinRouteFile = UMV_WIN_ROUTE_FILE;

// Child processes of the test, started with an argument vector and reaped by the test.
pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& folder,
            const std::vector<std::string>& extraEnvironment) {
    return testsupport::SpawnChild(arguments, folder.string(), extraEnvironment);
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

class PlayEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::kRealTimeGamesRun) {
            GTEST_SKIP() << testsupport::kRealTimeGamesSkipped;
        }
        fs::create_directories(scratch / "config");
        capture = scratch / "heard.wav";
        std::ofstream(scratch / "leaks.supp") << __lsan_default_suppressions();
    }
    void TearDown() override {
        if (game > 0) {
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
    }

    // Waits up to timeout for the game to end; its exit status, or nothing.
    std::optional<int> WaitForExit(double timeoutSeconds) {
        return testsupport::WaitForChild(&game, timeoutSeconds);
    }

    bool PressKey(const std::string& key) { return testsupport::SendGameKey("key", key); }
    // Holds a key down (xdotool's keydown) until HoldKey with down false lets it go.
    bool HoldKey(const std::string& key, bool down) {
        return testsupport::SendGameKey(down ? "keydown" : "keyup", key);
    }
    // Writes the test settings (name=value lines) into the scratch folder's settings file.
    void UseTestSettings(const std::string& lines) {
        fs::create_directories(scratch / "config" / "umbrivane");
        std::ofstream(scratch / "config" / "umbrivane" / "settings.ini")
            << "[Software\\Umbrivane\\Test]\n"
            << lines;
    }
    // Turns the player a quarter with the arrow key (75 degrees a second while it is held).
    bool TurnAQuarter(const std::string& key) {
        if (!HoldKey(key, true)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        return HoldKey(key, false);
    }
    // Starts the game core from the install folder, its sound captured, its settings in the
    // scratch folder.
    void StartGame() {
        game = Spawn({(kInstallFolder / "umvcore").string(), "umbra"}, kInstallFolder,
                     {"SDL_AUDIODRIVER=dummy", "UMV_SOUND_CAPTURE=" + capture.string(),
                      "XDG_CONFIG_HOME=" + (scratch / "config").string(),
                      "LSAN_OPTIONS=suppressions=" + (scratch / "leaks.supp").string()});
    }
    // Starts the game and leaves the title menu with Enter once the title is on screen and its
    // prompt has ended; false when play does not begin within two minutes.
    bool StartPlaying() {
        StartGame();
        const platform::scene::Image title = ReadPicture(kInstallFolder / "UMV" / "umbrivane2.png");
        if (game <= 0 || title.width == 0) {
            return false;
        }
        return testsupport::LeaveTitleMenu(
            title, [this] { return WaitForExit(0.0).has_value(); },
            [this](const std::string& key) { return PressKey(key); });
    }

    testsupport::TempFolder temp{"umv_play"};
    const fs::path scratch = temp.Path();
    fs::path capture;
    pid_t game = -1;
};

TEST_F(PlayEndToEndTest, TheGameSpeaksShowsLogoAndTitlePlaysOnEnterAndQuitsOnThreeEscapes) {
    ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
    ASSERT_TRUE(fs::exists(kInstallFolder / "umvcore"));
    ASSERT_TRUE(fs::exists(kInstallFolder / "UMV")) << "the data set is missing";
    const platform::scene::Image logo = ReadPicture(kInstallFolder / "UMV" / "sorvana2.png");
    const platform::scene::Image title = ReadPicture(kInstallFolder / "UMV" / "umbrivane2.png");
    ASSERT_GT(logo.width, 0);
    ASSERT_GT(title.width, 0);
    ASSERT_GT(
        Difference(Screen{std::vector<std::uint8_t>(kScreenWidth * kScreenHeight * 3, 0)}, logo),
        20.0)
        << "the logo must be told from a black screen";

    // A count of 25 s runs out soon after play has begun; the keys still end the game then.
    UseTestSettings("CountSeconds=25\n");
    StartGame();
    ASSERT_GT(game, 0);
    GameWindow window;

    // Loading: the logo wipes in, and some 20 counted seconds later the title replaces it.
    const auto started = Clock::now();
    std::optional<Clock::time_point> logoSeen;
    std::optional<Clock::time_point> titleSeen;
    while (!titleSeen && Clock::now() - started < std::chrono::seconds(90)) {
        ASSERT_FALSE(WaitForExit(0.0)) << "the game ended while loading";
        if (std::optional<Screen> screen = window.Grab()) {
            if (!logoSeen && Difference(*screen, logo) < 12.0) {
                logoSeen = Clock::now();
            }
            if (logoSeen && Difference(*screen, title) < 12.0) {
                titleSeen = Clock::now();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(logoSeen) << "the logo was never on screen";
    ASSERT_TRUE(titleSeen) << "the title never followed the logo";
    EXPECT_GT(Seconds(*titleSeen - *logoSeen), 15.0) << "the design loads behind the logo";

    // Enter is refused while "start02.wav" plays (it began with the logo's wipe-out and lasts
    // some 5 s); once it has ended the title wipes out and the scene is drawn.
    ASSERT_TRUE(PressKey("Return"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::optional<Screen> refused = window.Grab();
    ASSERT_TRUE(refused);
    EXPECT_LT(Difference(*refused, title), 12.0) << "Enter left the title while start02 played";
    bool playing = false;
    const auto menuStarted = Clock::now();
    while (!playing && Clock::now() - menuStarted < std::chrono::seconds(30)) {
        ASSERT_TRUE(PressKey("Return"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        if (std::optional<Screen> screen = window.Grab()) {
            playing = Difference(*screen, title) > 30.0 && Difference(*screen, logo) > 30.0;
        }
    }
    ASSERT_TRUE(playing) << "Enter never started play";
    // Loading took 20 of the 25 counted seconds; the rest and a margin pass in play.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    ASSERT_FALSE(WaitForExit(0.0)) << "the game ended by itself";

    // Past the count's end, Esc pauses, Esc goes back to the title, Esc quits about three
    // seconds later.
    ASSERT_TRUE(PressKey("Escape"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(PressKey("Escape"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(PressKey("Escape"));
    const auto quit = Clock::now();
    const std::optional<int> status = WaitForExit(10.0);
    ASSERT_TRUE(status) << "the game did not end after the third Esc";
    EXPECT_EQ(*status, 0);
    const double quitSeconds = Seconds(Clock::now() - quit);
    EXPECT_GT(quitSeconds, 1.5);
    EXPECT_LT(quitSeconds, 4.5);

    // The intro prompt was heard, early on.
    const heard::Sound recording = heard::ReadWav(capture.string());
    const heard::Sound intro =
        heard::ReadWav((kInstallFolder / "UMV/Wave/speak/keypress/intro01.wav").string());
    ASSERT_EQ(recording.rateHz, 22050);
    ASSERT_EQ(intro.rateHz, 22050);
    ASSERT_FALSE(intro.samples.empty());
    // The first 20 s hold the loading, and the intro starts at once.
    std::vector<double> loading(recording.samples.begin(),
                                recording.samples.begin() +
                                    static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                        recording.samples.size(), 22050 * 20)));
    const heard::Match match = heard::Find(loading, intro.samples);
    EXPECT_GT(match.correlation, 0.9);
    EXPECT_LT(match.offset, 22050u * 3) << "the intro is spoken at once";
    // A prompt nobody asked for is not found: the match means the intro itself.
    const heard::Sound help =
        heard::ReadWav((kInstallFolder / "UMV/Wave/speak/keypress/help01.wav").string());
    EXPECT_LT(heard::Find(loading, help.samples).correlation, 0.5);
}

TEST_F(PlayEndToEndTest, SigtermEndsTheGameAsClosingItsWindowDoes) {
    ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
    const platform::scene::Image logo = ReadPicture(kInstallFolder / "UMV" / "sorvana2.png");
    ASSERT_GT(logo.width, 0);
    StartGame();
    ASSERT_GT(game, 0);
    GameWindow window;
    bool logoSeen = false;
    const auto started = Clock::now();
    while (!logoSeen && Clock::now() - started < std::chrono::seconds(60)) {
        ASSERT_FALSE(WaitForExit(0.0)) << "the game ended by itself";
        if (std::optional<Screen> screen = window.Grab()) {
            logoSeen = Difference(*screen, logo) < 12.0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(logoSeen) << "the logo was never on screen";
    // A session's end or a service manager asks with SIGTERM; the game shuts down cleanly.
    ASSERT_EQ(kill(game, SIGTERM), 0);
    const std::optional<int> status = WaitForExit(15.0);
    ASSERT_TRUE(status) << "the game went on after SIGTERM";
    EXPECT_EQ(*status, 0);
}

TEST_F(PlayEndToEndTest, WalkingIntoTheWallUntilTheEnergyIsGoneEndsTheGameAfterTheLastPrompt) {
    ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
    // The count of 25 s has run out long before the energy does; the game still ends.
    UseTestSettings("CountSeconds=25\n");
    ASSERT_TRUE(StartPlaying()) << "play never began";
    // From start point 1, turned a quarter to the right, the player faces the walled houses
    // north of the road and stays against them (to the left it would slide along the road's
    // slanting edge and on): every hit more than 1.25 s after the last loss costs 2, so 100
    // energy lasts some 65 s against them.
    ASSERT_TRUE(TurnAQuarter("Right"));
    ASSERT_TRUE(HoldKey("Up", true));
    const std::optional<int> status = WaitForExit(180.0);
    ASSERT_TRUE(status) << "the energy never ran out";
    EXPECT_EQ(*status, 0);

    const heard::Sound recording = heard::ReadWav(capture.string());
    const heard::Sound gameOver =
        heard::ReadWav((kInstallFolder / "UMV/Wave/speak/energy11.wav").string());
    ASSERT_FALSE(gameOver.samples.empty());
    ASSERT_GT(recording.samples.size(), static_cast<std::size_t>(22050 * 30));
    // The game-over prompt is in the last 10 s of the recording, whole, and the game ended about
    // 3 s after it began, less the output's latency before the prompt is heard.
    const std::size_t tail = 22050 * 10;
    const std::vector<double> last(recording.samples.end() - static_cast<std::ptrdiff_t>(tail),
                                   recording.samples.end());
    const heard::Match match = heard::Find(last, gameOver.samples);
    // Footsteps, ambience and cars sound beside it; a prompt this game never speaks, of like
    // length, gives the level of chance.
    const heard::Sound neverSpoken =
        heard::ReadWav((kInstallFolder / "UMV/Wave/speak/instmiss01.wav").string());
    const double chance = heard::Find(last, neverSpoken.samples).correlation;
    EXPECT_GT(match.correlation, 0.3);
    EXPECT_GT(match.correlation, 2.0 * chance) << "chance " << chance;
    const double afterSeconds = static_cast<double>(tail - match.offset) / 22050.0;
    EXPECT_GT(afterSeconds, 1.8);
    EXPECT_LT(afterSeconds, 4.5);
}

// The part of a recording from a number of seconds before its end.
std::vector<double> Tail(const heard::Sound& sound, double seconds) {
    const std::size_t count =
        std::min(sound.samples.size(), static_cast<std::size_t>(seconds * sound.rateHz));
    return std::vector<double>(sound.samples.end() - static_cast<std::ptrdiff_t>(count),
                               sound.samples.end());
}

TEST_F(PlayEndToEndTest, TheRecordedWalkCollectsTheBandAndOnTheStageTheScoreIsSpoken) {
    ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
    const winroute::Route route = winroute::ReadRoute(kWinRouteFile);
    ASSERT_TRUE(route.error.empty()) << route.error;
    ASSERT_EQ(route.collisionHash, winroute::FileHash(kInstallFolder / "UMV/scenes/zoner14.BSP"))
        << "the collision world has changed: re-record the route (see " << kWinRouteFile << ")";
    ASSERT_EQ(route.sectorHash, winroute::FileHash(kInstallFolder / "UMV/scenes/sektorer13.BSP"))
        << "the sector world has changed: re-record the route (see " << kWinRouteFile << ")";
    // The band the route was recorded for.
    UseTestSettings("BandSeed=" + std::to_string(route.seed) + "\n");
    ASSERT_TRUE(StartPlaying()) << "play never began";

    // One xdotool run sends the whole route, sleeping between the events, so that the time
    // a key is held does not depend on how fast a new process starts.
    std::vector<std::string> arguments = testsupport::XdotoolAtGameWindow();
    int last = 0;
    for (const winroute::KeyEvent& event : route.events) {
        char pause[32];
        std::snprintf(pause, sizeof pause, "%.3f", (event.ms - last) / 1000.0);
        last = event.ms;
        arguments.insert(arguments.end(), {"sleep", pause, event.down ? "keydown" : "keyup",
                                           "--delay", "0", event.key});
    }
    const auto walkStarted = Clock::now();
    const pid_t sender = Spawn(arguments, {}, {});
    ASSERT_GT(sender, 0);
    int status = 0;
    bool sent = false;
    while (Clock::now() - walkStarted < std::chrono::milliseconds(last + 60000)) {
        if (waitpid(sender, &status, WNOHANG) == sender) {
            sent = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!sent) {
        kill(sender, SIGKILL);
        waitpid(sender, nullptr, 0);
    }
    ASSERT_TRUE(sent && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "xdotool did not send the route";
    ASSERT_FALSE(WaitForExit(0.0)) << "the game ended during the walk";
    // On the stage with the whole band the score is spoken (a few seconds), then the band
    // plays; Esc pauses, goes to the title and quits.
    std::this_thread::sleep_for(std::chrono::seconds(12));
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(PressKey("Escape"));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const std::optional<int> exitStatus = WaitForExit(10.0);
    ASSERT_TRUE(exitStatus) << "the game did not end after the third Esc";
    EXPECT_EQ(*exitStatus, 0);
    const double walkSeconds = Seconds(Clock::now() - walkStarted);

    const heard::Sound recording = heard::ReadWav(capture.string());
    ASSERT_EQ(recording.rateHz, 22050);
    const std::vector<double> walk = Tail(recording, walkSeconds);
    ASSERT_GT(walk.size(), static_cast<std::size_t>(22050.0 * last / 1000.0));
    auto find = [&](const std::vector<double>& part, const std::string& prompt) {
        const heard::Sound known =
            heard::ReadWav((kInstallFolder / "UMV/Wave/speak" / prompt).string());
        EXPECT_FALSE(known.samples.empty()) << prompt;
        return heard::Find(part, known.samples);
    };
    // A prompt this game never speaks gives the level of chance.
    const double chance = find(walk, "keypress/help01.wav").correlation;
    // The last instrument found: "all instruments".
    const heard::Match all = find(walk, "allinst.wav");
    EXPECT_GT(all.correlation, 0.3);
    EXPECT_GT(all.correlation, 2.0 * chance) << "chance " << chance;
    // Some score prompt, after it: the one of the energy and the seconds left.
    ASSERT_LT(all.offset, walk.size());
    const std::vector<double> afterAll(walk.begin() + static_cast<std::ptrdiff_t>(all.offset),
                                       walk.end());
    heard::Match score;
    std::string heardScore;
    for (int n = 1; n <= 11; ++n) {
        const std::string name = "score/score" + std::to_string(n) + ".wav";
        const heard::Match match = find(afterAll, name);
        if (match.correlation > score.correlation) {
            score = match;
            heardScore = name;
        }
    }
    EXPECT_GT(score.correlation, 0.3) << heardScore;
    EXPECT_GT(score.correlation, 2.0 * chance) << heardScore << ", chance " << chance;
}

// One known sound in the capture: where it lies, and its loudness and the loudness of the rest of
// the mix over its length.
struct Heard {
    std::string name;
    heard::Match match;
    double soundLufs = -70.0;
    double restLufs = -70.0;
};

// Finds the known sound in the capture between two samples and separates it from the rest; the
// two parts are written to dumpFolder (when it is not empty) for a look with another meter.
Heard Separate(const heard::Channels& capture, const fs::path& known, std::size_t from,
               std::size_t to, const fs::path& dumpFolder) {
    Heard heard{known.filename().string(), {}, -70.0, -70.0};
    const heard::Sound sound = heard::ReadWav(known.string());
    const std::size_t length = capture.samples[0].size();
    from = std::min(from, length);
    to = std::min(std::max(to, from), length);
    if (sound.samples.empty() || to - from < sound.samples.size()) {
        return heard;
    }
    // A placed sound reaches the two ears filtered and delayed apart: the ear that hears it
    // better finds it.
    for (const std::vector<double>& channel : capture.samples) {
        const std::vector<double> part(channel.begin() + static_cast<std::ptrdiff_t>(from),
                                       channel.begin() + static_cast<std::ptrdiff_t>(to));
        const heard::Match match = heard::Find(part, sound.samples);
        if (match.correlation > heard.match.correlation) {
            heard.match = {match.offset + from, match.correlation};
        }
    }
    // Long enough for the HRTF's taps and the ears' delay of a placed sound.
    constexpr int kLead = 24;
    constexpr int kTaps = 96;
    heard::Channels share{capture.rateHz, {}};
    heard::Channels rest{capture.rateHz, {}};
    for (const std::vector<double>& channel : capture.samples) {
        share.samples.push_back(
            heard::FittedShare(channel, heard.match.offset, sound.samples, kLead, kTaps));
        rest.samples.emplace_back(sound.samples.size());
        for (std::size_t t = 0; t < sound.samples.size(); ++t) {
            const std::size_t at = heard.match.offset + t;
            rest.samples.back()[t] = (at < length ? channel[at] : 0.0) - share.samples.back()[t];
        }
    }
    heard.soundLufs = loudness::IntegratedLoudness(share.samples, capture.rateHz);
    heard.restLufs = loudness::IntegratedLoudness(rest.samples, capture.rateHz);
    if (!dumpFolder.empty()) {
        const std::string stem = std::to_string(heard.match.offset) + "-" + heard.name;
        heard::WriteChannels((dumpFolder / (stem + "-sound.wav")).string(), share);
        heard::WriteChannels((dumpFolder / (stem + "-rest.wav")).string(), rest);
    }
    return heard;
}

// Levels for listening, in a game with the winning walk's band (an instrument plays near the
// start): the spoken words stand at least 10 dB over everything else, standing and walking (the
// footsteps are the loudest of the rest); a wall's remark is at least as loud as the rest of the
// mix; and nothing clips. Each sound is found in the capture and fitted out of it, so that the
// rest is what sounded beside it. UMV_LEVELS_OUT names a folder for the separated parts.
TEST_F(PlayEndToEndTest, TheWordsStandOverTheMixStandingAndWalkingAndTheRemarksAreAsLoudAsIt) {
    ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
    const winroute::Route route = winroute::ReadRoute(kWinRouteFile);
    ASSERT_TRUE(route.error.empty()) << route.error;
    UseTestSettings("BandSeed=" + std::to_string(route.seed) + "\n");
    ASSERT_TRUE(StartPlaying()) << "play never began";

    struct Asked {
        std::vector<std::string> prompts; // what the key may speak, under UMV/Wave/speak
        Clock::time_point at;
        bool walking;
    };
    std::vector<Asked> asked;
    const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    const auto ask = [&](const char* key, std::vector<std::string> prompts, bool walking) {
        asked.push_back({std::move(prompts), Clock::now(), walking});
        EXPECT_TRUE(PressKey(key));
    };
    // How many are missing, then the help.
    const auto askTwice = [&](bool walking) {
        ask("F2", {"instmiss03.wav", "instmiss02.wav"}, walking);
        pause(5000);
        ask("F1", {"keypress/help01.wav"}, walking);
        pause(14000);
    };
    // Standing at the start, once the prompt of the game's beginning has ended.
    pause(7000);
    askTwice(false);
    // A quarter to the left and into the houses beside the road.
    ASSERT_TRUE(TurnAQuarter("Left"));
    const auto wallsFrom = Clock::now();
    ASSERT_TRUE(HoldKey("Up", true));
    pause(20000);
    ASSERT_TRUE(HoldKey("Up", false));
    const auto wallsTo = Clock::now();
    pause(1500);
    // Back to the way east, and along the road asking again.
    ASSERT_TRUE(TurnAQuarter("Right"));
    ASSERT_TRUE(HoldKey("Up", true));
    pause(2000);
    askTwice(true);
    ASSERT_TRUE(HoldKey("Up", false));
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(PressKey("Escape"));
        pause(500);
    }
    ASSERT_TRUE(WaitForExit(10.0)) << "the game did not end after the third Esc";
    const auto ended = Clock::now();

    const heard::Channels heardMix = heard::ReadChannels(capture.string());
    ASSERT_EQ(heardMix.rateHz, 22050);
    ASSERT_EQ(heardMix.samples.size(), 2u);
    const std::size_t length = heardMix.samples[0].size();
    // The heardMix ends with the game; a moment of the test's clock is that long before its end.
    const auto sampleAt = [&](Clock::time_point t, double seconds = 0.0) {
        const double before = Seconds(ended - t) - seconds;
        const auto back = static_cast<std::size_t>(std::max(0.0, before) * heardMix.rateHz);
        return back < length ? length - back : 0;
    };
    const char* dumpEnv = std::getenv("UMV_LEVELS_OUT");
    const fs::path dump = dumpEnv != nullptr ? fs::path(dumpEnv) : fs::path();
    const fs::path speak = kInstallFolder / "UMV/Wave/speak";
    // A prompt this game never speaks gives the correlation of chance.
    const double chance = Separate(heardMix, speak / "score/score1.wav", sampleAt(wallsFrom),
                                   sampleAt(wallsTo, 1.0), {})
                              .match.correlation;

    auto report = [](const char* when, const Heard& h) {
        std::printf("%s %s: %.1f LUFS, the rest %.1f LUFS: %+.1f dB (correlation %.2f)\n", when,
                    h.name.c_str(), h.soundLufs, h.restLufs, h.soundLufs - h.restLufs,
                    h.match.correlation);
    };
    for (const Asked& a : asked) {
        Heard best;
        for (const std::string& prompt : a.prompts) {
            const Heard h = Separate(heardMix, speak / prompt, sampleAt(a.at, -0.5),
                                     sampleAt(a.at, 16.0), dump);
            if (h.match.correlation > best.match.correlation) {
                best = h;
            }
        }
        report(a.walking ? "walking" : "standing", best);
        EXPECT_GT(best.match.correlation, 0.5) << best.name;
        EXPECT_GE(best.soundLufs - best.restLufs, 10.0) << best.name;
    }
    // Against the houses: the remarks, and the energy level spoken instead of one.
    int remarks = 0;
    for (int n = 1; n <= 10; ++n) {
        const Heard h = Separate(heardMix, speak / ("wallcoli" + std::to_string(n) + ".wav"),
                                 sampleAt(wallsFrom), sampleAt(wallsTo, 1.0), dump);
        // Filtered apart for the two ears, a remark matches its file less well than a prompt.
        if (h.match.correlation < 0.2 || h.match.correlation < 2.0 * chance) {
            continue;
        }
        ++remarks;
        report("at the wall", h);
        EXPECT_GE(h.soundLufs - h.restLufs, 0.0) << h.name;
    }
    EXPECT_GE(remarks, 2) << "chance " << chance;
    const Heard level = Separate(heardMix, speak / "energy01.wav", sampleAt(wallsFrom),
                                 sampleAt(wallsTo, 1.0), dump);
    if (level.match.correlation > 0.5) {
        report("walking", level);
        EXPECT_GE(level.soundLufs - level.restLufs, 10.0) << level.name;
    }
    // Nothing clips from the first question on.
    std::size_t clipped = 0;
    double peak = 0.0;
    for (const std::vector<double>& channel : heardMix.samples) {
        for (std::size_t i = sampleAt(asked.front().at, -1.0); i < length; ++i) {
            peak = std::max(peak, std::fabs(channel[i]));
            clipped += std::fabs(channel[i]) >= 32767.0 / 32768.0 ? 1 : 0;
        }
    }
    std::printf("peak %.1f dBFS, %zu samples at full scale\n", 20.0 * std::log10(peak), clipped);
    EXPECT_EQ(clipped, 0u);
}

} // namespace
