#include "util/dump.h"

#include <gtest/gtest.h>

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

// The global stream writes nowhere, so nothing can be seen of the insertions; this only lets the
// sanitizers watch them.
TEST(DumpTest, GlobalStreamDiscardsInsertions_SanitizerCheck) {
    gDump.SetLevel(3);
    gDump << "UMV/hrtf/header.dat"
          << "\n"
          << 1 << 2.0f;
    EXPECT_EQ(gDump.GetLevel(), 3);
    gDump.SetLevel(0);
}

} // namespace
