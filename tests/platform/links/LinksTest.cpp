/*
 * Checks where the desktop and programs folders are looked up and how launcher entries are
 * written, in a temporary home whose environment the tests alter. Saved entries are compared with
 * expected text and also passed to desktop-file-validate, which must be installed for that test to
 * pass. The last test covers replacing an entry, its file permissions and a save that fails.
 */
#include "platform/links/Links.h"

#include "platform/system/Shell.h"
#include "tests/platform/links/TempHome.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
namespace pl = platform::links;

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// desktop-file-validate's verdict, with what it said when it refuses.
::testing::AssertionResult Valid(const fs::path& file) {
    // Any output counts as a refusal, even when the program itself reports success, so mere
    // warnings fail the test too.
    std::string said;
    if (platform::system::ReadProgramOutput("desktop-file-validate", {file.string()}, &said) &&
        said.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << file << ": " << said;
}

TEST(LinksTest, FoldersComeFromTheUsersDirectories) {
    struct {
        const char* what;
        bool userDirs;
        std::optional<std::string> dataHome; // relative to the test's root when set
        bool xdgUserDirFound;
        std::string desktop;  // relative to HOME
        std::string programs; // relative to the root
    } cases[] = {
        {"the user's own names", true, "/data", true, "/Skrivebord", "/data/applications"},
        {"no user-dirs file", false, "/data", true, "/Desktop", "/data/applications"},
        {"no data home", true, std::nullopt, true, "/Skrivebord",
         "/home/.local/share/applications"},
        {"a relative data home", true, "", true, "/Skrivebord", "/home/.local/share/applications"},
        {"no xdg-user-dir", true, "/data", false, "/Desktop", "/data/applications"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, so a user-dirs file removed in one is back in the next.
        linkstest::TempHome home("links-folders");
        if (!c.userDirs) {
            fs::remove(home.home / ".config" / "user-dirs.dirs");
        }
        // The field has three meanings: no value unsets the variable, an empty string sets the
        // relative path "data", and anything else is put after the root. A relative path must be
        // ignored, giving the same folder as an unset one.
        if (!c.dataHome) {
            home.Set("XDG_DATA_HOME", std::nullopt);
        } else if (c.dataHome->empty()) {
            home.Set("XDG_DATA_HOME", "data");
        } else {
            home.Set("XDG_DATA_HOME", home.root.string() + *c.dataHome);
        }
        if (!c.xdgUserDirFound) {
            // Points the search path at a folder the test puts nothing in, so xdg-user-dir is not
            // found and the desktop falls back to /Desktop.
            home.Set("PATH", (home.root / "no-programs").string());
        }
        EXPECT_EQ(pl::DesktopFolder(), home.home.string() + c.desktop);
        EXPECT_EQ(pl::ProgramsFolder(), home.root.string() + c.programs);
    }
    linkstest::TempHome home("links-folders");
    home.Set("HOME", std::nullopt);
    home.Set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(pl::DesktopFolder(), "") << "no home, no desktop";
    EXPECT_EQ(pl::ProgramsFolder(), "");
}

// The path is escaped twice. Inside the quotes a backslash goes before a dollar sign, double
// quote, backtick or backslash, and then each backslash is doubled for the file format, so one
// backslash in a folder name ends up as four. A percent sign is doubled because it starts a field
// code; blanks, semicolons and ampersands need only the quotes.
TEST(LinksTest, EntriesForAnyFolderNamePassValidation) {
    struct {
        std::string folder;
        std::string exec;
    } cases[] = {
        {"/opt/umv", R"(Exec="/opt/umv/Umbrivane")"},
        {"/home/a b/Umbrivane spiel", R"(Exec="/home/a b/Umbrivane spiel/Umbrivane")"},
        {"/srv/100%", R"(Exec="/srv/100%%/Umbrivane")"},
        {"/srv/$HOME", R"(Exec="/srv/\\$HOME/Umbrivane")"},
        {"/srv/q\"uote`x`", R"(Exec="/srv/q\\"uote\\`x\\`/Umbrivane")"},
        {"/srv/back\\slash", R"(Exec="/srv/back\\\\slash/Umbrivane")"},
        {"/srv/semi;colon&amp", R"(Exec="/srv/semi;colon&amp/Umbrivane")"},
        {"/srv/sp\u00e6l", "Exec=\"/srv/sp\u00e6l/Umbrivane\""},
    };
    linkstest::TempHome home("links-entries");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const pl::Link link{"Umbrivane", c.folder + "/Umbrivane", c.folder,
                            c.folder + "/Umbrivane.png"};
        EXPECT_EQ(pl::ExecLine(link), c.exec);
        const fs::path file = home.desktop / "Umbrivane.desktop";
        ASSERT_TRUE(pl::SaveLink(file.string(), link, true));
        EXPECT_TRUE(Valid(file));
        const std::string text = ReadFile(file);
        // The line breaks on both sides make sure the whole line matches, not just a part of it.
        EXPECT_NE(text.find("\n" + c.exec + "\n"), std::string::npos) << text;
        // Searching backwards from position 0 can match only at the start, so this tests how the
        // text begins.
        EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\nName=Umbrivane\n", 0), 0u);
    }
}

TEST(LinksTest, SavingReplacesTheEntryInOneStep) {
    linkstest::TempHome home("links-save");
    const pl::Link first{"Umbrivane", "/opt/a/Umbrivane", "/opt/a", "/opt/a/Umbrivane.png"};
    const pl::Link second{"Umbrivane", "/opt/b/Umbrivane", "/opt/b", "/opt/b/Umbrivane.png"};
    const fs::path onDesktop = home.desktop / "Umbrivane.desktop";
    const fs::path inMenu = home.desktop / "menu.desktop";
    ASSERT_TRUE(pl::SaveLink(onDesktop.string(), first, true));
    // Saves to the same path again; the text must then be the second link's alone.
    ASSERT_TRUE(pl::SaveLink(onDesktop.string(), second, true));
    ASSERT_TRUE(pl::SaveLink(inMenu.string(), second, false));
    EXPECT_EQ(ReadFile(onDesktop), pl::EntryText(second));
    EXPECT_NE(ReadFile(onDesktop).find("Path=/opt/b\n"), std::string::npos);
    EXPECT_NE(ReadFile(onDesktop).find("Icon=/opt/b/Umbrivane.png\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(onDesktop.c_str(), &info), 0);
    // The last argument of SaveLink decides the mode: true gives 0755, false 0644.
    EXPECT_EQ(info.st_mode & 0777, 0755u) << "desktops start only executable entries";
    ASSERT_EQ(stat(inMenu.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Two names were saved in three calls, so exactly two files may be in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.desktop), fs::directory_iterator()), 2)
        << "no temporary file is left";

    // A missing parent folder makes the save fail, and it must not be created on the way.
    EXPECT_FALSE(pl::SaveLink((home.root / "none" / "x.desktop").string(), first, false));
    EXPECT_FALSE(fs::exists(home.root / "none"));
}

} // namespace
