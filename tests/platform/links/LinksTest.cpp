/*
 * Checks where menu and desktop entries go, what text they hold, how they are saved and which
 * paths are refused. Tests that need folders or the environment build a TempHome, which redirects
 * HOME and the XDG variables and puts them back when it goes, so one case cannot leak into the
 * next. The environment belongs to the whole process, so these tests cannot share it with threads
 * that read it. Expected texts are written out in full, and saved entries are also given to
 * desktop-file-validate, which must be on PATH.
 */
#include "platform/links/Links.h"

#include "platform/system/Shell.h"
#include "tests/platform/links/TempHome.h"
#include "tests/support/Files.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
namespace pl = platform::links;

// desktop-file-validate's verdict, with what it said when it refuses.
::testing::AssertionResult Valid(const fs::path& file) {
    // Success needs both a good run and no output, so an entry that the tool accepts with a remark
    // still fails, and the remark appears in the failure message.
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
        // Both optionals have three states: no value unsets the variable, an empty string gives it
        // a relative path, and anything else is appended to the root. Relative paths must be
        // ignored, so those rows expect the same folders as an unset variable.
        std::optional<std::string> dataHome;   // relative to the test's root when set
        std::optional<std::string> configHome; // the same; the home's .config when not set
        std::string desktop;                   // relative to HOME
        std::string programs;                  // relative to the root
    } cases[] = {
        {"the user's own names", true, "/data", std::nullopt, "/Skrivebord", "/data/applications"},
        {"no user-dirs file", false, "/data", std::nullopt, "/Desktop", "/data/applications"},
        {"no data home", true, std::nullopt, std::nullopt, "/Skrivebord",
         "/home/.local/share/applications"},
        {"a relative data home", true, "", std::nullopt, "/Skrivebord",
         "/home/.local/share/applications"},
        {"a config home of its own", true, "/data", "/config", "/Desktop", "/data/applications"},
        {"a relative config home", true, "/data", "", "/Skrivebord", "/data/applications"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so a removed user-dirs file or a changed variable ends with the
        // row. PATH is put back as well, which the validator in other tests relies on.
        linkstest::TempHome home("links-folders");
        if (!c.userDirs) {
            fs::remove(home.home / ".config" / "user-dirs.dirs");
        }
        if (!c.dataHome) {
            home.Set("XDG_DATA_HOME", std::nullopt);
        } else if (c.dataHome->empty()) {
            home.Set("XDG_DATA_HOME", "data");
        } else {
            home.Set("XDG_DATA_HOME", home.root.string() + *c.dataHome);
        }
        if (!c.configHome) {
            home.Set("XDG_CONFIG_HOME", std::nullopt);
        } else if (c.configHome->empty()) {
            home.Set("XDG_CONFIG_HOME", ".config");
        } else {
            home.Set("XDG_CONFIG_HOME", home.root.string() + *c.configHome);
        }
        // The folders are read from the files themselves, with no program's help.
        home.Set("PATH", (home.root / "no-programs").string());
        EXPECT_EQ(pl::DesktopFolder(), home.home.string() + c.desktop);
        EXPECT_EQ(pl::ProgramsFolder(), home.root.string() + c.programs);
    }
    // XDG_CONFIG_HOME still points at a user-dirs file that names a desktop, but its $HOME cannot
    // be filled in without HOME, so the answer must be empty rather than a path from the root.
    linkstest::TempHome home("links-folders");
    home.Set("HOME", std::nullopt);
    home.Set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(pl::DesktopFolder(), "") << "no home, no desktop";
    EXPECT_EQ(pl::ProgramsFolder(), "");
}

// Exec values are escaped twice: inside the quotes a backslash goes before each quote, backtick,
// dollar sign and backslash, and then every backslash is doubled as in any string value. A dollar
// sign thus ends up behind two backslashes, and a single backslash becomes four. Semicolons,
// ampersands and non-ASCII letters stay as they are.
TEST(LinksTest, EntriesForAnyFolderNamePassValidation) {
    struct {
        std::string folder;
        std::string exec;
    } cases[] = {
        {"/opt/umv", R"(Exec="/opt/umv/Umbrivane")"},
        {"/home/a b/Umbrivane spiel", R"(Exec="/home/a b/Umbrivane spiel/Umbrivane")"},
        {"/srv/$HOME", R"(Exec="/srv/\\$HOME/Umbrivane")"},
        {"/srv/q\"uote`x`", R"(Exec="/srv/q\\"uote\\`x\\`/Umbrivane")"},
        {"/srv/back\\slash", R"(Exec="/srv/back\\\\slash/Umbrivane")"},
        {"/srv/semi;colon&amp", R"(Exec="/srv/semi;colon&amp/Umbrivane")"},
        {"/srv/sp\u00e6l", "Exec=\"/srv/sp\u00e6l/Umbrivane\""},
        {"/srv/\U0001F3BA", "Exec=\"/srv/\U0001F3BA/Umbrivane\""},
    };
    linkstest::TempHome home("links-entries");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const pl::Link link{"Umbrivane", c.folder + "/Umbrivane", c.folder,
                            c.folder + "/Umbrivane.png"};
        EXPECT_EQ(pl::ExecLine(link), c.exec);
        const fs::path file = home.desktop / "Umbrivane.desktop";
        // Every row saves over the same file, so a failed save has to end the test here; otherwise
        // the checks below would read the previous row's entry.
        ASSERT_TRUE(pl::SaveLink(file.string(), link, true));
        EXPECT_TRUE(Valid(file));
        const std::string text = testsupport::ReadFile(file);
        // The newlines on both sides make this match the whole line, not a part of a longer one.
        EXPECT_NE(text.find("\n" + c.exec + "\n"), std::string::npos) << text;
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the text begins with these three lines.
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
    ASSERT_TRUE(pl::SaveLink(onDesktop.string(), second, true));
    ASSERT_TRUE(pl::SaveLink(inMenu.string(), second, false));
    // Equality with the second link's full text shows that nothing of the first one survives the
    // second save.
    EXPECT_EQ(testsupport::ReadFile(onDesktop), pl::EntryText(second));
    EXPECT_NE(testsupport::ReadFile(onDesktop).find("Path=/opt/b\n"), std::string::npos);
    EXPECT_NE(testsupport::ReadFile(onDesktop).find("Icon=/opt/b/Umbrivane.png\n"),
              std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(onDesktop.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions. The last argument of SaveLink
    // decides between the two modes: true gives 0755, false 0644.
    EXPECT_EQ(info.st_mode & 0777, 0755u) << "desktops start only executable entries";
    ASSERT_EQ(stat(inMenu.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // The desktop folder starts empty, so the two saved names are all it may hold; a leftover from
    // replacing the entry would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.desktop), fs::directory_iterator()), 2)
        << "no temporary file is left";

    // A missing target folder is a failure that SaveLink reports, and it does not create the
    // folder.
    EXPECT_FALSE(pl::SaveLink((home.root / "none" / "x.desktop").string(), first, false));
    EXPECT_FALSE(fs::exists(home.root / "none"));
}

// Paths that no entry can start a program from get none: a desktop takes "%" for a field code
// however it is quoted (the entry validates, but the program is not found), and control
// characters or bytes that are not UTF-8 make the entry invalid.
TEST(LinksTest, PathsThatDesktopsCannotStartFromGetNoEntry) {
    // The last five rows break UTF-8 in different ways: a lead byte with nothing after it, a slash
    // encoded in two bytes, the surrogate U+D800, a three-byte character without its last byte,
    // and U+110000, one past the highest code point.
    const struct {
        std::string folder;
        const char* problem;
    } cases[] = {
        {"/srv/100%", "holds a \"%\""},
        {"/srv/tab\there", "holds a control character"},
        {"/srv/new\nline", "holds a control character"},
        {"/srv/bell\x07", "holds a control character"},
        {"/srv/del\x7f", "holds a control character"},
        {"/srv/latin1-\xe6", "is not UTF-8"},
        {"/srv/overlong-\xc0\xaf", "is not UTF-8"},
        {"/srv/surrogate-\xed\xa0\x80", "is not UTF-8"},
        {"/srv/cut-\xe2\x82", "is not UTF-8"},
        {"/srv/beyond-\xf4\x90\x80\x80", "is not UTF-8"},
    };
    linkstest::TempHome home("links-refused");
    // No row may create this file, so one wrongly saved entry also makes the rows after it fail.
    const fs::path file = home.desktop / "Umbrivane.desktop";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(pl::PathProblem(c.folder), c.problem);
        const pl::Link link{"Umbrivane", c.folder + "/Umbrivane", c.folder,
                            c.folder + "/Umbrivane.png"};
        EXPECT_FALSE(pl::SaveLink(file.string(), link, true));
        EXPECT_FALSE(fs::exists(file));
    }
    // Characters that only need quoting are no problem: the answer is empty for them, as for any
    // path that can be used.
    EXPECT_EQ(pl::PathProblem("/srv/sp\u00e6l \U0001F3BA $`\"\\;&"), "");
}

// The user-dirs file is read here as the XDG rules describe it, never given to a shell: nothing
// in it, nor in HOME, is ever run or expanded but the leading $HOME.
TEST(LinksTest, UserDirsAreReadAsTheRulesSayAndNothingInThemRuns) {
    // Some rules behind the rows: the last of two assignments wins, a carriage return at the
    // line's end is dropped, backslash escapes are undone, and $HOME counts only as a whole name,
    // so $HOMEWORK names nothing.
    const struct {
        const char* text;
        std::string desktop; // after HOME; empty: none named
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Skrivebord\"\n", "/Skrivebord"},
        {"# comment\n  XDG_DESKTOP_DIR = \"$HOME/A \\\"B\\\\\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n",
         "/A \"B\\"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "="},
        {"XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/two\"", "/two"},
        {"XDG_DESKTOP_DIR=\"/abs/Desk top\"\r\n", "abs"},
        {"XDG_DESKTOP_DIR=\"relative\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$(touch ran)\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOMEWORK/x\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOME/unclosed\n", ""},
        {"XDG_DESKTOP_DIRS=\"$HOME/x\"\n", ""},
        {"", ""},
    };
    const std::string home = "/home/h";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Most rows are appended to the home folder; the branches below replace that for no
        // folder, for the marker "=" meaning the home itself, and for "abs" meaning the absolute
        // path.
        std::string expected = home + c.desktop;
        if (c.desktop.empty()) {
            expected.clear();
        } else if (c.desktop == "=") {
            expected = home;
        } else if (c.desktop == "abs") {
            expected = "/abs/Desk top";
        }
        EXPECT_EQ(pl::UserDirFromText(c.text, "DESKTOP", home), expected);
    }
}

// A HOME holding characters a shell would act on, and a user-dirs file that is a FIFO: the
// desktop folder is found all the same, nothing runs, and nothing waits.
TEST(LinksTest, TheDesktopOfAnyHomeIsFoundWithoutAShell) {
    for (const char* homeName : {"h$(touch ran)`touch ran2`", "h$HOME\\x", "h\ttab", "h\nline"}) {
        SCOPED_TRACE(homeName);
        linkstest::TempHome home("links-home", homeName);
        EXPECT_EQ(pl::DesktopFolder(), home.desktop.string());
        for (const char* marker : {"ran", "ran2"}) {
            // A command run by a shell could leave its file in the home or in the working
            // directory, so both are looked at.
            EXPECT_FALSE(fs::exists(home.home / marker) || fs::exists(marker)) << marker;
        }
    }
    linkstest::TempHome home("links-home");
    const fs::path dirs = home.home / ".config" / "user-dirs.dirs";
    ASSERT_TRUE(hostile::MakeFifo(dirs));
    std::string desktop;
    // Opening a FIFO for reading normally blocks until something opens it for writing, so the call
    // runs under a helper that notices the wait.
    const bool returned =
        hostile::ReturnsWithoutAWriter(dirs, [&] { desktop = pl::DesktopFolder(); });
    EXPECT_TRUE(returned) << "waited for a writer";
    // A user-dirs file that cannot be read as a regular file counts as absent, which gives the
    // default folder name.
    EXPECT_EQ(desktop, home.home.string() + "/Desktop");
}

} // namespace
