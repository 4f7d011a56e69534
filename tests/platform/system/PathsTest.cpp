/*
 * Asks ResolveFileName and OpenFile for entries of a small folder tree in other spellings, and
 * expects the names as they stand on disk.
 */
#include "platform/system/Paths.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace ps = platform::system;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "UMV" / "Scenes");
        std::ofstream(root / "UMV" / "Scenes" / "Ancient113.bsp") << "x";
    }
    testsupport::TempFolder temp{"paths"};
    const fs::path root = temp.Path();
};

TEST_F(PathsTest, BothSeparatorsAndAnyCaseFindTheFile) {
    std::string expected = (root / "UMV" / "Scenes" / "Ancient113.bsp").string();
    // Forward, backward and mixed separators, other letter case, and a "." step that must be gone
    // from the result.
    const char* spellings[] = {"/UMV/Scenes/Ancient113.bsp", "\\UMV\\Scenes\\Ancient113.bsp",
                               "/umv\\scenes/ANCIENT113.BSP", "/UMV/./Scenes/ancient113.Bsp"};
    for (const char* spelling : spellings) {
        EXPECT_EQ(ps::ResolveFileName(root.string() + spelling), expected) << spelling;
    }
    // A file that is not there keeps its name below the folders that are.
    EXPECT_EQ(ps::ResolveFileName(root.string() + "\\umv\\scenes\\New.bsp"),
              (root / "UMV" / "Scenes" / "New.bsp").string());
    // Nothing matches none, so it and what follows stay as given, while umv before it still
    // becomes UMV.
    EXPECT_EQ(ps::ResolveFileName(root.string() + "/umv/none/New.bsp"),
              (root / "UMV" / "none" / "New.bsp").string());
    // Mode "a" creates a missing file. The exact path checked below shows that it landed in the
    // existing folder, not in a file with backslashes in its name.
    std::FILE* made = ps::OpenFile(root.string() + "\\umv\\scenes\\views.txt", "a");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    EXPECT_TRUE(fs::exists(root / "UMV" / "Scenes" / "views.txt"));
}

} // namespace
