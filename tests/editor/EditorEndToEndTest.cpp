// The editor in the running game: umvcore started in editor mode from the build's install
// folder (the data set beside it) on the private X display, its sound captured through SDL's
// dummy driver. F10 opens the car-volume dialog while the design still loads; behind the open
// dialog the game goes on loading, ends its loading with the start prompt and is heard doing
// so, and the dialog answers real clicks and keys.
#include "resources/EditorDialogs.h"
#include "tests/game/HeardSignal.h"
#include "tests/platform/dialog/DialogScreens.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeGames.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace editortest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kInstallFolder = UMV_INSTALL_FOLDER;

pid_t SpawnGame(const fs::path& capture, const fs::path& config) {
    return testsupport::SpawnChild({(kInstallFolder / "umvcore").string()}, kInstallFolder.string(),
                                   {"UMV_EDITOR=1", "SDL_AUDIODRIVER=dummy",
                                    "UMV_SOUND_CAPTURE=" + capture.string(),
                                    "XDG_CONFIG_HOME=" + config.string()});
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
        scratch = fs::temp_directory_path() / ("umv_editor_" + std::to_string(getpid()));
        fs::create_directories(scratch / "config");
        artefacts = fs::current_path() / "artefacts" / "dialogs";
    }
    void TearDown() override {
        if (game > 0) {
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
        fs::remove_all(scratch);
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

    fs::path scratch;
    fs::path artefacts;
    pid_t game = -1;
};

TEST_F(EditorEndToEndTest, F10OpensTheCarDialogWhileTheGameGoesOnAndIsHeard) {
    ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
    ASSERT_TRUE(fs::exists(kInstallFolder / "UMV")) << "the data set is missing";
    const fs::path capture = scratch / "heard.wav";
    const auto started = Clock::now();
    game = SpawnGame(capture, scratch / "config");
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitFor(90.0, [] { return dialogtest::FindTopWindow("Loading") != 0; }))
        << "the game's window never showed";

    ASSERT_TRUE(KeyToGame("F10"));
    unsigned long dialog = 0;
    ASSERT_TRUE(WaitFor(10.0, [&] { return (dialog = dialogtest::FindTopWindow("Dialog")) != 0; }))
        << "F10 opened no dialog";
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

    // Esc in the title menu quits.
    ASSERT_TRUE(KeyToGame("Escape"));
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
}

} // namespace
} // namespace editortest
