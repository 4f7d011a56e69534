/*
 * Checks how values inserted into a Dump turn into text, first through a subclass that records
 * each piece, then through the global gDump, whose output is captured from stderr.
 */
#include "util/dump.h"

#include "tests/platform/system/ScopedLogSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what reaches Write, so the insertions' formatting can be seen.
class RecordingDump : public Dump {
public:
    void Write(std::string text) override { written.push_back(std::move(text)); }
    std::vector<std::string> written;
};

TEST(DumpTest, InsertionsFormatAndChain) {
    RecordingDump dump;
    dump << "path" << 42 << -7L << 1.5f << true << false << std::string("x");
    EXPECT_EQ(dump.written,
              (std::vector<std::string>{"path", "42", "-7", "1.500000", "TRUE", "FALSE", "x"}));
}

TEST(DumpTest, GlobalStreamWritesWholeLinesToTheLogOnlyWhenItsDebugLevelIsOn) {
    const struct {
        const char* level;
        // Pieces are joined with nothing between them until a newline ends the line: 1 and 2.0f
        // come out as 12.000000, and each finished line gets one prefix.
        std::string written;
    } cases[] = {
        {nullptr, ""},
        {"warning", ""},
        {"debug", "engine: UMV/hrtf/header.dat\nengine: 12.000000 TRUE\n"},
    };
    for (const auto& c : cases) {
        system_testing::ScopedLogSettings settings(c.level, nullptr);
        gDump.SetLevel(3);
        testing::internal::CaptureStderr();
        gDump << "UMV/hrtf/header.dat"
              << "\n"
              << 1 << 2.0f << " " << true << "\n";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << c.level;
        EXPECT_EQ(gDump.GetLevel(), 3) << "writing leaves the level as it is";
        // gDump is shared by the whole process, so the level is put back to 0 for whatever runs
        // next.
        gDump.SetLevel(0);
    }
}

} // namespace
