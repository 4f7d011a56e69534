// The game core as a program, started where it cannot be played: without a display it can
// show, without a sound device, without its data folder. Each start fails at once with its
// reason on stderr (where no box can show) and a status that is not 0; none runs on unseen or
// unheard, and none shows a box for every file of a data folder that is not there.

#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// How long a start that fails may take: far more than it needs on a loaded machine, far less
// than a game that runs on.
constexpr std::chrono::seconds kStartLimit{30};

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class StartFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "config");
        // A copy of the program beside its library: the game runs in its own folder.
        fs::copy_file(UMV_GAME_PROGRAM, root / "umvcore");
        fs::copy_file(UMV_ENGINE_LIBRARY, root / fs::path(UMV_ENGINE_LIBRARY).filename());
    }

    // Runs the game without a display; its exit status (-1: still running at the limit, then
    // killed) and what it wrote in *said.
    int Run(const std::string& audioDriver, std::string* said) {
        const pid_t game = testsupport::SpawnChild(
            {{(root / "umvcore").string()},
             root.string(),
             {"SDL_AUDIODRIVER=" + audioDriver, "XDG_CONFIG_HOME=" + (root / "config").string()},
             {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
             (root / "said.txt").string()});
        if (game <= 0) {
            return -2;
        }
        const int status = testsupport::WaitOrKill(
            game, std::chrono::duration_cast<std::chrono::milliseconds>(kStartLimit));
        *said = testsupport::ReadFile(root / "said.txt");
        return status;
    }

    testsupport::TempFolder temp{"start-failure"};
    const fs::path root = temp.Path();
};

TEST_F(StartFailureTest, WithoutADisplayOrASoundDeviceTheGameEndsAtOnce) {
    fs::create_directory_symlink(UMV_DATA_FOLDER, root / "UMV");
    const struct {
        const char* what;
        const char* audioDriver;
        const char* said;
    } cases[] = {
        {"no display", "dummy", "window: no display to show a window on"},
        {"no sound device", "no-such-driver",
         "The sound engine did not start, and the game is played by ear"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        EXPECT_EQ(Run(c.audioDriver, &said), 1) << "-1: it ran on; 0: it ended as if it had run";
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

TEST_F(StartFailureTest, WithoutItsDataFolderTheGameSaysSoOnceAndEnds) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"missing", [](const fs::path&) {}},
        {"empty", [](const fs::path& umv) { fs::create_directory(umv); }},
        {"a plain file", [](const fs::path& umv) { std::ofstream(umv) << "UMV"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "UMV");
        c.make(root / "UMV");
        std::string said;
        EXPECT_EQ(Run("dummy", &said), 1);
        EXPECT_EQ(Count(said, "The data folder \"UMV\" in \"" + root.string() + "\""), 1u) << said;
        EXPECT_EQ(Count(said, "was not found"), 0u) << said;
    }
}

} // namespace
