/*
 * Writes log lines under chosen UMV_LOG and UMV_LOG_FILE values and compares the text that reaches
 * stderr or the log file. ScopedLogSettings makes the log read the variables when it is built and
 * again when it goes, so the blocks around it decide which settings a line is written under. Where
 * the log is expected to complain about a setting, the capture of stderr starts before the
 * settings are read.
 */
#include "platform/system/Log.h"

#include "tests/platform/system/ScopedLogSettings.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace platform::system {
namespace {

namespace fs = std::filesystem;
using system_testing::ScopedLogSettings;

// A file name of its own for each test (no file yet), removed at the end.
class LogFileTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder{"log_test"};
    const fs::path file = folder / "log.txt";
};

// One line of each level, in three layers; what reaches stderr.
std::string WriteOneOfEachLevel() {
    // Starts a capture of its own, so a caller must not be capturing already: GoogleTest allows
    // one capture of stderr at a time.
    testing::internal::CaptureStderr();
    Log(LogLevel::kError, LogCategory::kWindow, "SDL video did not start: %s", "none");
    Log(LogLevel::kWarning, LogCategory::kForm, "font %s not opened", "a.ttf");
    Log(LogLevel::kDebug, LogCategory::kEngine, "%s", "UMV/hrtf/header.dat");
    return testing::internal::GetCapturedStderr();
}

TEST(LogTest, UmvLogChoosesTheMostDetailedLevelAndErrorsAndWarningsAreWrittenByDefault) {
    // A line is the category's name, a colon, a space, the formatted text and a newline. The level
    // is not written.
    const std::string error = "window: SDL video did not start: none\n";
    const std::string warning = "form: font a.ttf not opened\n";
    const std::string debug = "engine: UMV/hrtf/header.dat\n";
    // Each level includes the more serious ones before it. A null level removes the variable and
    // "" sets it empty; both give the default.
    const struct {
        const char* level;
        std::string written;
    } cases[] = {
        {nullptr, error + warning},
        {"", error + warning},
        {"error", error},
        {"warning", error + warning},
        {"debug", error + warning + debug},
    };
    for (const auto& c : cases) {
        const std::string what = c.level != nullptr ? c.level : "(unset)";
        ScopedLogSettings settings(c.level, nullptr);
        EXPECT_EQ(WriteOneOfEachLevel(), c.written) << what;
        EXPECT_TRUE(LogEnabled(LogLevel::kError)) << what;
        // LogEnabled must agree with what was written: kDebug is on just where the expected text
        // holds the debug line, the last case.
        EXPECT_EQ(LogEnabled(LogLevel::kDebug), c.written.find(debug) != std::string::npos) << what;
    }
}

TEST(LogTest, AnUnknownLevelIsNamedOnceAndTheDefaultHolds) {
    testing::internal::CaptureStderr();
    {
        // The block ends before the capture is read, so the second reading of the settings is
        // captured too and must not repeat the complaint.
        ScopedLogSettings settings("loud", nullptr);
        Log(LogLevel::kWarning, LogCategory::kMedia, "no sound output: %s", "busy");
        Log(LogLevel::kDebug, LogCategory::kGame, "not written");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "log: UMV_LOG=loud is none of error, warning, debug; errors and warnings are "
              "written\n"
              "media: no sound output: busy\n");
}

TEST(LogTest, AMessageBoxsWordsStandAloneAndALongTextIsCut) {
    ScopedLogSettings settings(nullptr, nullptr);
    testing::internal::CaptureStderr();
    // This category gets no prefix, while the kGame line below keeps its "game: ". The cut leaves
    // 4095 of the 5000 characters, with prefix and newline not counted.
    Log(LogLevel::kError, LogCategory::kMessageBox, "%s: %s", "Tessaline error", "Bad size");
    Log(LogLevel::kError, LogCategory::kGame, "%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Tessaline error: Bad size\ngame: " + std::string(4095, 'x') + "\n");
}

TEST_F(LogFileTest, UmvLogFileTakesTheLinesAppendedAndStderrStaysQuiet) {
    // The temporary stream closes at the end of the statement, so its line is in the file before
    // the log appends.
    std::ofstream(file) << "earlier run\n";
    testing::internal::CaptureStderr();
    {
        ScopedLogSettings settings("debug", file.c_str());
        Log(LogLevel::kError, LogCategory::kWindow, "SDL window not created: %s", "none");
        Log(LogLevel::kDebug, LogCategory::kEngine, "%s", "UMV/hrtf/d.dat");
    }
    // The variables are restored by now, so with no UMV_LOG_FILE set outside the test this line
    // goes to stderr and not to the file.
    Log(LogLevel::kError, LogCategory::kWindow, "after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "window: after\n");
    EXPECT_EQ(testsupport::ReadFile(file),
              "earlier run\nwindow: SDL window not created: none\nengine: UMV/hrtf/d.dat\n");
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedLeavesTheLinesOnStderrAndSaysSo) {
    // Lies below log.txt, which does not exist, so there is no folder to create the file in.
    const fs::path missing = file / "no" / "log.txt";
    testing::internal::CaptureStderr();
    {
        ScopedLogSettings settings(nullptr, missing.c_str());
        Log(LogLevel::kError, LogCategory::kForm, "no display: %s", "none");
    }
    const std::string written = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start. The words between this part and the next
    // depend on the system and are not compared.
    EXPECT_EQ(written.rfind("log: UMV_LOG_FILE " + missing.string() + " not opened: ", 0), 0u)
        << written;
    EXPECT_NE(written.find("; writing to stderr\nform: no display: none\n"), std::string::npos)
        << written;
}

TEST_F(LogFileTest, LinesOfSeveralThreadsNeverMix) {
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    {
        ScopedLogSettings settings("debug", file.c_str());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                // Each thread has its own letter and length, from 100 times a to 130 times d, so a
                // line cut short or joined with another matches none of the four.
                const std::string text(100 + 10 * t, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; ++i) {
                    Log(LogLevel::kDebug, LogCategory::kEngine, "%s", text.c_str());
                }
            });
        }
        for (std::thread& thread : threads) {
            // All threads must end before settings goes out of scope, since its destructor changes
            // the environment and has the log read it again.
            thread.join();
        }
    }
    std::set<std::string> whole;
    for (int t = 0; t < kThreads; ++t) {
        whole.insert("engine: " + std::string(100 + 10 * t, static_cast<char>('a' + t)));
    }
    std::istringstream lines(testsupport::ReadFile(file));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_EQ(whole.count(line), 1u) << "line " << count << " is mixed: " << line;
    }
    // 4 threads of 500 lines make 2000. The loop above finds mixed lines; this count finds lost or
    // extra ones.
    EXPECT_EQ(count, kThreads * kLines);
}

} // namespace
} // namespace platform::system
