/*
 * Exercises the program-starting calls both with real child processes and with a recording backend
 * that starts nothing. Real children are checked by what they leave behind: an exit code, a file
 * in the working folder or text on their output. The backend is set through free functions and so
 * is not part of the fixture, which is why the teardown passes null to drop whatever a test chose.
 */
#include "platform/system/Shell.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ps = platform::system;

// Waits for a started child; answers its exit code, or -1 when it did not exit normally.
int WaitForChild(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(root / "work folder"); }
    void TearDown() override { ps::SetShellBackend(nullptr); }
    testsupport::TempFolder temp{"shell"};
    // Members are initialised in the order they are declared, so temp has to stand above root,
    // which reads its path.
    const fs::path root = temp.Path();
};

// Words a shell would split, expand or run arrive as they were given, and the child runs in the
// working folder, not in the caller's.
TEST_F(ShellTest, ArgumentsArriveVerbatimInTheWorkingFolder) {
    const std::vector<std::string> words = {"two words", "$HOME", "a;touch pwned", "'q\"", "", "*"};
    // After -c and the script, sh takes the next word as $0, so "sh" fills that place and the
    // test's words start at $1. printf repeats its format for each argument: "two words" gives one
    // line "[two words]" and the empty word gives "[]".
    std::vector<std::string> arguments = {"-c", "pwd > record; printf '[%s]\\n' \"$@\" >> record",
                                          "sh"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const fs::path folder = root / "work folder";
    const pid_t child = ps::StartProgram("/bin/sh", arguments, folder.string());
    ASSERT_GT(child, 0);
    ASSERT_EQ(WaitForChild(child), 0);
    std::string expected = folder.string() + "\n";
    for (const std::string& word : words) {
        expected += "[" + word + "]\n";
    }
    EXPECT_EQ(testsupport::ReadFile(folder / "record"), expected);
    // Had the semicolon been read by a shell, touch would have made this file in the child's
    // working folder.
    EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST_F(ShellTest, StartsThatCannotHappenAnswerMinusOne) {
    struct {
        const char* what;
        std::string program;
        std::string folder;
    } cases[] = {
        {"missing program", (root / "none").string(), ""},
        {"folder, not a program", root.string(), ""},
        {"program not in PATH", "umbrivane-no-such-program", ""},
        {"missing working folder", "/bin/true", (root / "gone").string()},
        {"empty program", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ps::StartProgram(c.program, {}, c.folder), -1) << c.what;
    }
}

TEST_F(ShellTest, RecordingBackendKeepsRequestsAndStartsNothing) {
    ps::RecordingShell& shell = ps::UseRecordingShell();
    EXPECT_GT(ps::OpenPage("http://counter.example/?a=1&b=2"), 0);
    EXPECT_GT(ps::StartProgram("/opt/x/prog", {"umbra"}, "/opt/x"), 0);
    shell.FailStarts(true);
    EXPECT_EQ(ps::StartProgram((root / "made").string(), {}, ""), -1);
    // The refused start is recorded too, after the page and the program.
    ASSERT_EQ(shell.Starts().size(), 3u);
    EXPECT_EQ(shell.Starts()[0].program, "xdg-open");
    EXPECT_EQ(shell.Starts()[0].arguments,
              std::vector<std::string>{"http://counter.example/?a=1&b=2"});
    EXPECT_EQ(shell.Starts()[0].workingFolder, "");
    EXPECT_EQ(shell.Starts()[1].arguments, std::vector<std::string>{"umbra"});
    EXPECT_EQ(shell.Starts()[1].workingFolder, "/opt/x");
    EXPECT_FALSE(fs::exists(root / "made"));
}

TEST_F(ShellTest, ProgramOutputIsReadToItsEnd) {
    std::string output;
    ASSERT_TRUE(ps::ReadProgramOutput("printf", {"%s\\n", "one", "two words"}, &output));
    EXPECT_EQ(output, "one\ntwo words\n");

    // Longer than one pipe buffer, cut to the limit, and the child is still waited for.
    ASSERT_TRUE(ps::ReadProgramOutput("head", {"-c", "200000", "/dev/zero"}, &output, 70000));
    EXPECT_EQ(output.size(), 70000u);

    // A status other than 0 counts as failure even though the child did write something.
    EXPECT_FALSE(ps::ReadProgramOutput("/bin/sh", {"-c", "echo partial; exit 3"}, &output));
    EXPECT_FALSE(ps::ReadProgramOutput("umbrivane-no-such-program", {}, &output));
    // The string held 70000 bytes before the two failing calls, so it is empty here only because
    // they cleared it.
    EXPECT_TRUE(output.empty());
}

TEST_F(ShellTest, InstallFolderIsTheRunningProgramsFolder) {
    const std::string folder = ps::InstallFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(fs::exists(fs::path(folder) / "platform_system_tests"));
}

} // namespace
