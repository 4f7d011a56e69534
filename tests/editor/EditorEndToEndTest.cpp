// The editor in the running game: umvcore started in editor mode from a copy of the build's
// install folder (the data set beside it) on the private X display, its sound captured through
// SDL's dummy driver. F10 opens the car-volume dialog while the design still loads; behind the
// open dialog the game goes on loading, ends its loading with the start prompt and is heard
// doing so, and the dialog answers real clicks and keys. Then, in play: a click picks a sound
// source and its box is outlined; after two reloads (F12) the source picked again opens its
// dialog (F5); a click above the horizon picks the footstep set of the road the player stands
// on, F8 opens its dialog, and after its OK the steps are heard as the player walks.
#include "platform/dialog/Dialog.h"
#include "resources/EditorDialogs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DialogScreens.h"
#include "tests/support/Files.h"
#include "tests/support/HeardSignal.h"
#include "tests/support/RealTimeGames.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace editortest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kInstallFolder = UMV_INSTALL_FOLDER;
constexpr int kRate = 22050;

pid_t SpawnGame(const fs::path& install, const fs::path& capture, const fs::path& config) {
    return testsupport::SpawnChild({(install / "umvcore").string()}, install.string(),
                                   {"UMV_EDITOR=1", "SDL_AUDIODRIVER=dummy",
                                    "UMV_SOUND_CAPTURE=" + capture.string(),
                                    "XDG_CONFIG_HOME=" + config.string()});
}

// A silent sound source, the probe, added to the copy's design 3 units ahead of the player's
// start, so that a click at the middle of the picture finds it. The start is start point 1, the
// walk world's origin (the scene's layout) plus (-9.2, -4.5, 3.0), looking along +x; the probe
// stands a little below the eye, so that it spans the horizon.
bool AddProbeSource(const fs::path& install) {
    std::ifstream layout(UMV_SCENE_LAYOUT);
    float origin[3] = {0.0f, 0.0f, 0.0f};
    bool found = false;
    for (std::string line; std::getline(layout, line);) {
        std::istringstream words(line);
        words.imbue(std::locale::classic());
        std::string command;
        if (words >> command && command == "origin" &&
            (words >> origin[0] >> origin[1] >> origin[2])) {
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    const float x = origin[0] - 9.2f + 3.0f;
    const float y = origin[1] - 4.5f - 0.4f;
    const float z = origin[2] + 3.0f;
    std::ofstream design(install / "UMV/Wave/ambe_2.umv", std::ios::app);
    design.imbue(std::locale::classic());
    design << "UMV\\Wave\\EA\\fan.wav\n7\n0\n0\n1\n0\n0\n0\n1\n1\n0\n0\n"
           << x << "\n"
           << y << "\n"
           << z << "\n0\n10\n1\n1\n0\n1\n20\n1\nProbe\n";
    return static_cast<bool>(design);
}

// The pixels of the picked box's outline: pure red.
int RedPixels(const dialogtest::Screen& screen) {
    int count = 0;
    for (const dialogtest::Rgb& p : screen.pixels) {
        count += p.r > 200 && p.g < 40 && p.b < 40 ? 1 : 0;
    }
    return count;
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Polls until the condition holds or the time is up; answers whether it held.
template <typename Condition> bool WaitFor(double seconds, Condition condition) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class EditorEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::kRealTimeGamesRun) {
            GTEST_SKIP() << testsupport::kRealTimeGamesSkipped;
        }
        fs::create_directories(scratch / "config");
        artefacts = fs::current_path() / "artefacts" / "dialogs";
        // The copy is the game's own to read and write: the build's data set stays as it is.
        install = scratch / "install";
        std::error_code error;
        fs::copy(kInstallFolder, install, fs::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
    }
    void TearDown() override {
        if (game > 0) {
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
    }
    bool GameEnded() {
        int status = 0;
        if (game > 0 && waitpid(game, &status, WNOHANG) == game) {
            game = -1;
        }
        return game <= 0;
    }
    bool KeyToGame(const std::string& key) {
        return dialogtest::Xdotool({"search", "--sync", "--limit", "1", "--name",
                                    "^(Loading|Material)", "windowfocus", "--sync", "%1", "key",
                                    "--clearmodifiers", key}) == 0;
    }

    // Clicks the game's window at (x, y) of its picture.
    bool ClickGame(int x, int y) {
        return dialogtest::Xdotool({"search", "--sync", "--limit", "1", "--name", "^Material",
                                    "mousemove", "--window", "%1", std::to_string(x),
                                    std::to_string(y), "click", "1"}) == 0;
    }
    // Waits until the game's window is named with the prefix again.
    bool WaitForTitle(const std::string& prefix, double seconds) {
        return WaitFor(seconds, [&] { return dialogtest::FindTopWindow(prefix) != 0; });
    }
    // Waits for a window whose name begins with the prefix; answers it, or 0.
    unsigned long WaitForWindow(const std::string& prefix, double seconds) {
        unsigned long window = 0;
        WaitFor(seconds, [&] { return (window = dialogtest::FindTopWindow(prefix)) != 0; });
        return window;
    }
    // Presses F12 and waits for the reload to begin and to end.
    bool Reload() {
        return KeyToGame("F12") && WaitForTitle("Loading the design ambe_2.umv", 10.0) &&
               WaitForTitle("Material", 90.0);
    }

    testsupport::TempFolder temp{"umv_editor"};
    const fs::path scratch = temp.Path();
    fs::path install;
    fs::path artefacts;
    pid_t game = -1;
};

TEST_F(EditorEndToEndTest, TheEditorWorksInTheRunningGameWhichGoesOnAndIsHeard) {
    ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
    ASSERT_TRUE(fs::exists(install / "UMV")) << "the data set is missing";
    ASSERT_TRUE(AddProbeSource(install));
    const fs::path capture = scratch / "heard.wav";
    const auto started = Clock::now();
    game = SpawnGame(install, capture, scratch / "config");
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitFor(90.0, [] { return dialogtest::FindTopWindow("Loading") != 0; }))
        << "the game's window never showed";

    ASSERT_TRUE(KeyToGame("F10"));
    const unsigned long dialog = WaitForWindow("Dialog", 10.0);
    ASSERT_NE(dialog, 0u) << "F10 opened no dialog";
    const double openedAt = Seconds(Clock::now() - started);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const dialogtest::Screen shot = dialogtest::GrabWindow(dialog);
    EXPECT_TRUE(dialogtest::SavePng(shot, (artefacts / "115-car-volume-in-game.png").string()));

    // Behind the open dialog the design loads and play is set up: the frame names the floor
    // material in the window's title from then on.
    EXPECT_TRUE(WaitFor(60.0, [] { return dialogtest::FindTopWindow("Material") != 0; }))
        << "the game stood still behind the dialog";
    // The start prompt then plays out with the dialog still open.
    const heard::Sound start =
        heard::ReadWav((kInstallFolder / "UMV/Wave/speak/keypress/start02.wav").string());
    ASSERT_FALSE(start.samples.empty());
    std::this_thread::sleep_for(
        std::chrono::duration<double>(static_cast<double>(start.samples.size()) / 22050.0 + 0.5));
    EXPECT_NE(dialogtest::FindTopWindow("Dialog"), 0u) << "the dialog stayed open meanwhile";

    // A click on the right end of the first trackbar, Esc (nothing), then Enter (OK).
    int x = 0;
    int y = 0;
    ASSERT_TRUE(dialogtest::WindowOrigin(dialog, &x, &y));
    const platform::dialog::PixelBox slider = platform::dialog::ToPixels({7, 18, 100, 15});
    dialogtest::ClickAt(x + slider.x + slider.width * 9 / 10, y + slider.y + slider.height / 2);
    // Without a window manager the keyboard stays where it was put last: on the game's window.
    const std::string dialogId = std::to_string(dialog);
    dialogtest::Xdotool({"windowfocus", "--sync", dialogId, "key", "Escape", "sleep", "0.3"});
    EXPECT_NE(dialogtest::FindTopWindow("Dialog"), 0u) << "Esc closed the dialog";
    dialogtest::Xdotool({"windowfocus", "--sync", dialogId, "key", "Return"});
    EXPECT_TRUE(WaitFor(5.0, [] { return dialogtest::FindTopWindow("Dialog") == 0; }))
        << "Enter did not close the dialog";
    const double closedAt = Seconds(Clock::now() - started);

    // Play begins; the title wipes out.
    ASSERT_TRUE(KeyToGame("Return"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const unsigned long window = dialogtest::FindTopWindow("Material");
    ASSERT_NE(window, 0u);
    const dialogtest::Screen unpicked = dialogtest::GrabWindow(window);

    // A click on the probe picks it; its box is outlined in red from then on.
    ASSERT_TRUE(ClickGame(320, 240));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const dialogtest::Screen picked = dialogtest::GrabWindow(window);
    EXPECT_TRUE(dialogtest::SavePng(picked, (artefacts / "picked-outline-in-game.png").string()));
    EXPECT_EQ(RedPixels(unpicked), 0);
    EXPECT_GT(RedPixels(picked), 100) << "the picked source is outlined";

    // Two reloads, each replacing the design's speakers; then the probe picked again opens its
    // dialog, not the box that finds no source for the pick.
    ASSERT_TRUE(Reload()) << "the first reload did not end";
    ASSERT_TRUE(Reload()) << "the second reload did not end";
    ASSERT_TRUE(ClickGame(320, 240));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(KeyToGame("F5"));
    const unsigned long sourceDialog = WaitForWindow("Tessaline Sound Settings", 10.0);
    EXPECT_NE(sourceDialog, 0u) << "F5 found no source for the pick";
    if (sourceDialog != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(dialogtest::SavePng(dialogtest::GrabWindow(sourceDialog),
                                        (artefacts / "106-after-two-reloads.png").string()));
        dialogtest::Xdotool(
            {"windowfocus", "--sync", std::to_string(sourceDialog), "key", "Return"});
        EXPECT_TRUE(WaitFor(
            5.0, [] { return dialogtest::FindTopWindow("Tessaline Sound Settings") == 0; }));
    }

    // Above the horizon no object stands: the click picks the footstep set of the road, whose
    // speaker stands at the eye. F8 opens its dialog; OK builds its steps anew.
    ASSERT_TRUE(ClickGame(320, 120));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(KeyToGame("F8"));
    const unsigned long stepDialog = WaitForWindow("Set Properties for Player Sound", 10.0);
    ASSERT_NE(stepDialog, 0u) << "F8 found no footstep set for the pick";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int dx = 0;
    int dy = 0;
    ASSERT_TRUE(dialogtest::WindowOrigin(stepDialog, &dx, &dy));
    const platform::dialog::PixelBox ok = platform::dialog::ToPixels({262, 235, 50, 14});
    dialogtest::ClickAt(dx + ok.x + ok.width / 2, dy + ok.y + ok.height / 2);
    ASSERT_TRUE(WaitFor(5.0, [] {
        return dialogtest::FindTopWindow("Set Properties for Player Sound") == 0;
    })) << "OK did not close the footstep dialog";
    const double walkedAt = Seconds(Clock::now() - started);
    dialogtest::Xdotool({"search", "--sync", "--limit", "1", "--name", "^Material", "windowfocus",
                         "--sync", "%1", "keydown", "Up", "sleep", "4", "keyup", "Up"});
    const double stoppedAt = Seconds(Clock::now() - started);

    // Esc pauses, Esc goes to the title, Esc quits.
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(KeyToGame("Escape"));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(WaitFor(15.0, [&] { return GameEnded(); })) << "the game did not end";
    // The start prompt that ends the loading was heard while the dialog was open.
    const heard::Sound recording = heard::ReadWav(capture.string());
    ASSERT_EQ(recording.rateHz, 22050);
    const heard::Match match = heard::Find(recording.samples, start.samples);
    const double heardAt = static_cast<double>(match.offset) / 22050.0;
    EXPECT_GT(heardAt, openedAt);
    EXPECT_LT(heardAt, closedAt);
    // The scene's own sounds play with the prompt, so the match is judged against the best one
    // in the first ten seconds, where the prompt cannot be (the design is still loading).
    const std::vector<double> loading(
        recording.samples.begin(),
        recording.samples.begin() +
            static_cast<std::ptrdiff_t>(std::min<std::size_t>(recording.samples.size(), 220500)));
    const heard::Match elsewhere = heard::Find(loading, start.samples);
    EXPECT_GT(match.correlation, 2.0 * elsewhere.correlation)
        << match.correlation << " against " << elsewhere.correlation;

    // The road's steps were heard while the player walked after the footstep dialog's OK; the
    // gravel's step, which the road never plays, gives the level of chance.
    ASSERT_GT(recording.samples.size(), static_cast<std::size_t>(stoppedAt * kRate));
    const auto walkStart = static_cast<std::ptrdiff_t>(walkedAt * kRate);
    const auto walkEnd = static_cast<std::ptrdiff_t>((stoppedAt + 1.0) * kRate);
    const std::vector<double> walk(recording.samples.begin() + walkStart,
                                   recording.samples.begin() + walkEnd);
    double step = 0.0;
    for (const char* file :
         {"UMV/Wave/trin/stereo/Trin1DryVej.wav", "UMV/Wave/trin/stereo/Trin2DryVej.wav"}) {
        const heard::Sound sound = heard::ReadWav((kInstallFolder / file).string());
        ASSERT_FALSE(sound.samples.empty()) << file;
        step = std::max(step, heard::Find(walk, sound.samples).correlation);
    }
    const heard::Sound gravel =
        heard::ReadWav((kInstallFolder / "UMV/Wave/trin/stereo/GrusDry.wav").string());
    const double chance = heard::Find(walk, gravel.samples).correlation;
    EXPECT_GT(step, 2.0 * chance) << step << " against " << chance;
    std::printf("outline %d red pixels; steps heard at %.3f against %.3f by chance\n",
                RedPixels(picked), step, chance);
}

} // namespace
} // namespace editortest
