#include "linkmaker/Form1.h"

#include "platform/system/Shell.h"
#include "tests/platform/links/TempHome.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace ps = platform::system;

// Every file under a folder with its contents, by path relative to the folder.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // A missing folder, or a file in its place, counts as empty; the iterator would throw on
    // either. The cases that spoil the desktop depend on this.
    if (!fs::is_directory(folder)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path());
            std::ostringstream text;
            text << in.rdbuf();
            // Only regular files get here, so an entry name taken by a folder is not counted. A
            // nested file gets a key with a slash in it.
            files[fs::relative(entry.path(), folder).string()] = text.str();
        }
    }
    return files;
}

::testing::AssertionResult Valid(const fs::path& file) {
    std::string said;
    // Both conditions are needed: a validator that succeeds but prints a warning still makes the
    // link invalid, and its text goes into the failure message.
    if (ps::ReadProgramOutput("desktop-file-validate", {file.string()}, &said) && said.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << file << ": " << said;
}

class LinkMakerTest : public ::testing::Test {
protected:
    void SetUp() override { shell = &ps::UseRecordingShell(); }
    void TearDown() override { ps::SetShellBackend(nullptr); }
    void ExpectLauncherStarted() {
        // Expects exactly one start since SetUp, so it has to be called before a second Form_Load.
        ASSERT_EQ(shell->Starts().size(), 1u);
        EXPECT_EQ(shell->Starts()[0].program, install + "/Umbrivane");
        EXPECT_TRUE(shell->Starts()[0].arguments.empty());
        EXPECT_EQ(shell->Starts()[0].workingFolder, install);
    }
    const std::string install = ps::InstallFolder();
    ps::RecordingShell* shell = nullptr;
};

TEST_F(LinkMakerTest, FourValidLinksThenTheLauncherAndTheSameAgainOnASecondRun) {
    linkstest::TempHome home("linkmaker");
    Form_Load();
    // Kept as the reference for two comparisons: the menu against the desktop, and the second run
    // against the first.
    const std::map<std::string, std::string> desktop = FilesUnder(home.desktop);
    const std::map<std::string, std::string> menu = FilesUnder(home.applications);
    ASSERT_EQ(desktop.size(), 2u);
    ASSERT_EQ(menu.size(), 2u);
    const struct {
        const char* file;
        const char* name;
        std::string program;
    } links[] = {
        {"Umbrivane.desktop", "Umbrivane", install + "/Umbrivane"},
        {"SletUmbrivane.desktop", "SletUmbrivane", install + "/Remove"},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.file);
        // Guards desktop.at below, which throws on a missing key.
        ASSERT_EQ(desktop.count(link.file), 1u);
        EXPECT_EQ(menu.at(link.file), desktop.at(link.file)) << "the menu holds the same links";
        EXPECT_TRUE(Valid(home.desktop / link.file));
        EXPECT_TRUE(Valid(home.applications / link.file));
        const std::string& text = desktop.at(link.file);
        // The newlines on both sides make the match cover a whole line, so a longer name or
        // another key that ends in Name does not pass.
        EXPECT_NE(text.find("\nName=" + std::string(link.name) + "\n"), std::string::npos);
        EXPECT_NE(text.find("\nExec=\"" + link.program + "\"\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nPath=" + install + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nIcon=" + install + "/Umbrivane.png\n"), std::string::npos);
    }
    ExpectLauncherStarted();

    // A second run has to leave the same bytes and add no further files, while the launcher starts
    // once more, two in all.
    Form_Load();
    EXPECT_EQ(FilesUnder(home.desktop), desktop);
    EXPECT_EQ(FilesUnder(home.applications), menu);
    EXPECT_EQ(shell->Starts().size(), 2u);
}

TEST_F(LinkMakerTest, AStepThatFailsIsSkippedAndTheNextRuns) {
    // The two numbers are the links expected in each place, out of two when nothing is spoiled.
    // Trouble in one place must not cost the other its links, and the launcher starts in each
    // case.
    struct {
        const char* what;
        std::function<void(linkstest::TempHome&)> spoil;
        std::size_t onDesktop;
        std::size_t inMenu;
    } cases[] = {
        {"no desktop folder", [](auto& home) { fs::remove_all(home.desktop); }, 0, 2},
        {"the desktop is a file",
         [](auto& home) {
             // The folder has to go first, as a file cannot be created under the name of an
             // existing directory.
             fs::remove_all(home.desktop);
             std::ofstream(home.desktop) << "x";
         },
         0, 2},
        {"the menu folder cannot be made",
         [](auto& home) {
             // ofstream makes no folders, so the parent has to exist before a file can take the
             // menu folder's place.
             fs::create_directories(home.applications.parent_path());
             std::ofstream(home.applications) << "x";
         },
         2, 0},
        {"an entry's name is taken by a folder",
         [](auto& home) { fs::create_directories(home.desktop / "SletUmbrivane.desktop" / "x"); },
         1, 2},
        {"no home folder",
         [](auto& home) {
             // Without XDG_DATA_HOME the data folder defaults to one under HOME, so both have to
             // be unset to leave the menu without a place.
             home.Set("HOME", std::nullopt);
             home.Set("XDG_DATA_HOME", std::nullopt);
         },
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recording shell per case, so that each counts its starts from zero.
        SetUp();
        linkstest::TempHome home("linkmaker-steps");
        c.spoil(home);
        Form_Load();
        std::size_t onDesktop = 0;
        for (const auto& [name, text] : FilesUnder(home.desktop)) {
            // The bool adds 0 or 1. Names with a slash lie inside a folder and are no links on the
            // desktop. With a folder in the way of SletUmbrivane.desktop only Umbrivane.desktop
            // counts, giving 1.
            onDesktop += name.find(".desktop") != std::string::npos && name.find('/') == name.npos;
        }
        EXPECT_EQ(onDesktop, c.onDesktop);
        EXPECT_EQ(FilesUnder(home.applications).size(), c.inMenu);
        ExpectLauncherStarted();
    }
}

// A home whose name a shell would act on still gets its four links, in the folders the user-dirs
// file names.
TEST_F(LinkMakerTest, AHomeOfAnyNameGetsItsLinks) {
    for (const char* homeName : {"h$(id)`id`", "h$HOME\\x", "h\ttab", "h\nline"}) {
        SCOPED_TRACE(homeName);
        SetUp();
        linkstest::TempHome home("linkmaker-home", homeName);
        Form_Load();
        EXPECT_EQ(FilesUnder(home.desktop).size(), 2u);
        EXPECT_EQ(FilesUnder(home.applications).size(), 2u);
        ExpectLauncherStarted();
    }
}

// An install folder that no desktop could start programs from gets no links, and says why; the
// launcher still starts.
TEST_F(LinkMakerTest, AnInstallFolderDesktopsCannotStartFromGetsNoLinks) {
    linkstest::TempHome home("linkmaker-refused");
    for (const std::string folder : {"/srv/100%", "/srv/tab\there", "/srv/latin1-\xe6"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(MakeLinks(folder), 0);
        EXPECT_TRUE(FilesUnder(home.desktop).empty());
        EXPECT_TRUE(FilesUnder(home.applications).empty());
        EXPECT_NE(InstallFolderProblem(folder).find("no links made: the install folder \"" +
                                                    folder + "\""),
                  std::string::npos);
    }
    EXPECT_EQ(InstallFolderProblem(install), "");
}

} // namespace
