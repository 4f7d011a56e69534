/*
 * Saves a set of files through FileSetWriter and FinishFileSet and checks that the set ends up
 * wholly old or wholly new. The fixture puts old contents in a folder of its own; the tests then
 * drive Open, Close and Commit, or lay out by hand what an interrupted save leaves behind. Results
 * are judged by the files' contents together with the folder's listing, since a leftover new, old
 * or marker file shows only in the listing.
 */
#include "platform/system/FileSet.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ps = platform::system;

// A set of three files, "a", "b" and "c", in a folder of its own, each holding "old a" and so on.
class FileSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "c"}) {
            paths.push_back((root / name).string());
            testsupport::WriteFile(root / name, std::string("old ") + name);
        }
        // Only the path is chosen here. No marker file exists yet, so Names() starts out as a, b,
        // c.
        marker = (root / "set..saved").string();
    }

    std::vector<std::string> Contents() const {
        std::vector<std::string> texts;
        for (const std::string& path : paths) {
            texts.push_back(testsupport::ReadFile(path));
        }
        return texts;
    }
    // Sorted because directory_iterator promises no order. Subfolders and leftovers are listed
    // too, so equality with a, b, c means nothing else is there.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes the new contents "new a" and so on; true when all three were written.
    bool WriteAll(ps::FileSetWriter& set) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Files are written one after another and the first failure ends the loop, so a bad
            // third path leaves two new files already written.
            std::FILE* stream = set.Open(i);
            if (stream == nullptr) {
                return false;
            }
            std::fputs(("new " + fs::path(paths[i]).filename().string()).c_str(), stream);
            if (!set.Close(i)) {
                return false;
            }
        }
        return true;
    }

    // Declared before root, which is initialised from it; members are initialised in order of
    // declaration.
    testsupport::TempFolder temp{"fileset"};
    const fs::path root = temp.Path();
    std::vector<std::string> paths;
    std::string marker;
};

TEST_F(FileSetTest, ACommittedSetReplacesEveryFileAndLeavesNothingElse) {
    // Mode 0600 is narrower than a newly created file usually gets, so the check at the end can
    // tell kept permissions from default ones.
    fs::permissions(paths[1], fs::perms::owner_read | fs::perms::owner_write);
    {
        // The writer lives in its own block, so the checks below also cover what its destructor
        // does.
        ps::FileSetWriter set(paths, marker);
        ASSERT_TRUE(WriteAll(set));
        EXPECT_EQ(Contents(), (std::vector<std::string>{"old a", "old b", "old c"}))
            << "nothing changes before the commit";
        ASSERT_TRUE(set.Commit());
    }
    EXPECT_EQ(Contents(), (std::vector<std::string>{"new a", "new b", "new c"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(fs::status(paths[1]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "a replaced file keeps its permissions";
}

TEST_F(FileSetTest, ASetLeftOffIsUndoneBeforeItsMarkerAndCompletedAfter) {
    // What a program killed at each point of a save leaves, and what FinishFileSet makes of it.
    struct Case {
        const char* name;
        std::vector<std::string> newFiles; // the new files still beside their old ones
        std::vector<std::string> replaced; // files already renamed into place
        bool marker;
        std::vector<std::string> after;
    } cases[] = {
        {"killed while writing", {"a", "b"}, {}, false, {"old a", "old b", "old c"}},
        {"killed after the marker", {"a", "b", "c"}, {}, true, {"new a", "new b", "new c"}},
        {"killed while renaming", {"c"}, {"a", "b"}, true, {"new a", "new b", "new c"}},
        {"killed before the marker went", {}, {"a", "b", "c"}, true, {"new a", "new b", "new c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same state, old files with an "..old" copy beside each,
        // whatever the case before it left.
        for (const std::string& path : paths) {
            const std::string name = fs::path(path).filename().string();
            testsupport::WriteFile(path, "old " + name);
            testsupport::WriteFile(path + "..old", "old " + name);
        }
        for (const std::string& name : c.newFiles) {
            testsupport::WriteFile(root / (name + "..new"), "new " + name);
        }
        for (const std::string& name : c.replaced) {
            testsupport::WriteFile(root / name, "new " + name);
        }
        if (c.marker) {
            // Written empty, so the marker's presence alone has to decide the outcome.
            testsupport::WriteFile(marker, "");
        }
        // Without the marker the set goes back: in the first case a..new and b..new vanish and the
        // old texts stay. With it the set goes forward: in the third case a and b are already new,
        // and c takes its text from c..new.
        ps::FinishFileSet(paths, marker);
        EXPECT_EQ(Contents(), c.after);
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    }
}

TEST_F(FileSetTest, AFailureNamesItsFileAndChangesNothing) {
    // Open fails in a folder that is not there.
    std::vector<std::string> elsewhere = paths;
    // The last path is the bad one, so a and b have been written when Open fails and their new
    // files must be cleared away.
    elsewhere[2] = (root / "gone" / "c").string();
    {
        ps::FileSetWriter set(elsewhere, marker);
        EXPECT_FALSE(WriteAll(set));
        EXPECT_EQ(set.Failure().path, elsewhere[2]);
        EXPECT_EQ(set.Failure().error, ENOENT);
    }
    EXPECT_EQ(Contents(), (std::vector<std::string>{"old a", "old b", "old c"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    // A rename that fails puts back the files before it.
    fs::remove(paths[2]);
    // rename() refuses to put a regular file over a folder and gives EISDIR. Writing the new c
    // still succeeds, so the failure comes only in Commit, after a and b.
    fs::create_directory(paths[2]);
    {
        ps::FileSetWriter set(paths, marker);
        ASSERT_TRUE(WriteAll(set));
        EXPECT_FALSE(set.Commit());
        EXPECT_EQ(set.Failure().path, paths[2]);
        EXPECT_EQ(set.Failure().error, EISDIR);
    }
    // Contents() would try to read c, now a folder, so the two files are read one by one.
    EXPECT_EQ(testsupport::ReadFile(paths[0]), "old a");
    EXPECT_EQ(testsupport::ReadFile(paths[1]), "old b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
