// The uninstaller, run as a program from an install folder of the test's own, in a home folder
// of the test's own: it removes what the install and the link maker put down and nothing else.

#include "linkmaker/Form1.h"

#include "platform/system/Shell.h"
#include "tests/platform/links/TempHome.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace {

namespace fs = std::filesystem;
namespace ps = platform::system;

// Everything under a folder (files, folders and links), relative to it.
std::set<std::string> Under(const fs::path& folder) {
    std::set<std::string> found;
    if (!fs::is_directory(folder)) {
        return found;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        found.insert(entry.path().lexically_relative(folder).string());
    }
    return found;
}

// The uninstaller's exit status; -1 when it did not start or was still running after the hang
// limit (it is then killed), 128 + the signal that ended it.
int RunRemove(const fs::path& install) {
    const pid_t child = ps::SpawnShell().Start({(install / "Remove").string(), {}, "/"});
    if (child <= 0) {
        return -1;
    }
    return testsupport::WaitOrKill(
        child, std::chrono::duration_cast<std::chrono::milliseconds>(hostile::kHangLimit));
}

void Write(const fs::path& file, const std::string& text = "x") {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class RemoveTest : public ::testing::Test {
protected:
    // An install as the install rules lay it down, with its manifest, and the four links.
    void Install(const std::vector<std::string>& extraManifestLines = {}) {
        const std::vector<std::string> files = {
            "Umbrivane",     "umvcore",   "Tarnlink",       "libTessalineImplementation.so",
            "Umbrivane.png", "rwpwr.mpg", "UMV/Wave/a.wav", "UMV/Scenes/b.bsp"};
        std::string manifest;
        for (const std::string& file : files) {
            Write(install / file);
            manifest += file + "\n";
        }
        fs::copy_file(UMV_REMOVE_PROGRAM, install / "Remove");
        manifest += "Remove\n";
        for (const std::string& line : extraManifestLines) {
            manifest += line + "\n";
        }
        Write(install / "Remove.manifest", manifest);
        ASSERT_EQ(MakeLinks(install.string()), 4);
    }

    linkstest::TempHome home{"remove"};
    const fs::path install = home.root / "opt umv";
};

TEST_F(RemoveTest, TakesAwayTheInstallAndTheLinksAndNothingElse) {
    Write(home.root / "outside.txt");
    Write(home.root / "elsewhere" / "x");
    Install({"../outside.txt", (home.root / "outside.txt").string(), "link/x", "UMV/Wave",
             "missing.dll", ""});
    fs::create_directory_symlink(home.root / "elsewhere", install / "link");
    // What the game and the user added stays, with the folders that hold it.
    Write(install / "UMV" / "Design" / "mine.umv");
    Write(install / "UMV" / "Wave" / "recorded.wav");
    Write(home.desktop / "Other.desktop");
    // A link of the same name that starts another install is not ours.
    const fs::path foreign = home.applications / "SletUmbrivane.desktop";
    fs::remove(foreign);
    Write(foreign, "[Desktop Entry]\nType=Application\nName=SletUmbrivane\n"
                   "Exec=\"/elsewhere/Remove\"\n");

    ASSERT_EQ(RunRemove(install), 0);
    EXPECT_EQ(Under(install), (std::set<std::string>{"UMV", "UMV/Design", "UMV/Design/mine.umv",
                                                     "UMV/Wave", "UMV/Wave/recorded.wav", "link"}));
    EXPECT_EQ(Under(home.desktop), std::set<std::string>{"Other.desktop"});
    EXPECT_EQ(Under(home.applications), std::set<std::string>{"SletUmbrivane.desktop"});
    EXPECT_TRUE(fs::exists(home.root / "outside.txt"));
    EXPECT_TRUE(fs::exists(home.root / "elsewhere" / "x"));
}

TEST_F(RemoveTest, AnInstallWithNothingAddedGoesWhole) {
    Install();
    ASSERT_EQ(RunRemove(install), 0);
    EXPECT_FALSE(fs::exists(install));
    EXPECT_TRUE(Under(home.desktop).empty());
    EXPECT_TRUE(Under(home.applications).empty());
    EXPECT_TRUE(fs::exists(home.root / "data"));
}

TEST_F(RemoveTest, WithoutItsManifestOnlyTheLinksGo) {
    Install();
    fs::remove(install / "Remove.manifest");
    EXPECT_NE(RunRemove(install), 0);
    EXPECT_TRUE(fs::exists(install / "umvcore"));
    EXPECT_TRUE(Under(home.desktop).empty());
}

// A manifest line that a link inside the folder leads to one of the folder's own ancestors (a
// path shorter than the folder's) names nothing inside the folder, and is left alone.
TEST_F(RemoveTest, ALineThroughALinkToAnAncestorOfTheFolderTouchesNothing) {
    Write(home.root / "f");
    Install({"up/f", "up/up/f"});
    fs::create_directory_symlink(home.root, install / "up");
    ASSERT_EQ(RunRemove(install), 0);
    EXPECT_TRUE(fs::exists(home.root / "f"));
    EXPECT_EQ(Under(install), std::set<std::string>{"up"});
}

// Where a menu entry or the manifest should be, a FIFO stands: the uninstaller neither waits for
// a writer nor takes it for an entry or a manifest.
TEST_F(RemoveTest, FifosInPlaceOfAnEntryOrTheManifestAreNotWaitedFor) {
    Install();
    ASSERT_TRUE(hostile::MakeFifo(home.applications / "SletUmbrivane.desktop"));
    ASSERT_EQ(RunRemove(install), 0);
    EXPECT_FALSE(fs::exists(install));
    EXPECT_TRUE(Under(home.desktop).empty());
    EXPECT_EQ(Under(home.applications), std::set<std::string>{"SletUmbrivane.desktop"});

    Install();
    ASSERT_TRUE(hostile::MakeFifo(install / "Remove.manifest"));
    EXPECT_EQ(RunRemove(install), 1) << "no manifest was found (-1: the uninstaller waited)";
    EXPECT_TRUE(fs::exists(install / "umvcore")) << "without a manifest only the links go";
    EXPECT_TRUE(Under(home.desktop).empty());
}

} // namespace
