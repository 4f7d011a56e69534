// The game as a player meets it: umvcore started from the build's install folder (the real data
// set beside it) on a private X display, its sound going through SDL's dummy driver into a WAV
// capture, driven by real key events from xdotool. The test sees the screen by reading the
// game's window back and hears the capture by cross-correlation with the prompts' own files.

#include "tests/game/WinRoute.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeardSignal.h"
#include "tests/support/RealTimeGames.h"
#include "tests/support/XvfbDisplay.h"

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
// (tests/platform/scene/LeakSuppressions.cpp); handed on to the game in a suppressions file.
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
    // From start point 1 the road runs into a wall: every hit more than 1.25 s after the last
    // loss costs 2, so 100 energy lasts some 65 s against it.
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

} // namespace
