/*
 * Runs the input-file functions against regular files, links, a folder, a FIFO and devices, and
 * checks what is opened and which refusal is given. The fixture lays out the entries, and the
 * table test sends each case through both ReadInputFile and OpenInputFile, which must agree. Two
 * tests run their FIFO calls inside ReturnsWithoutAWriter, because an ordinary open of a FIFO
 * waits for its other end.
 */
#include "platform/system/InputFile.h"

#include "tests/support/Files.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ps = platform::system;

class InputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "folder");
        std::ofstream(root / "ten.txt", std::ios::binary) << "0123456789";
        // Opening the stream and dropping it at once leaves a file of zero bytes.
        std::ofstream(root / "empty.txt", std::ios::binary);
        fs::create_symlink(root / "ten.txt", root / "link-to-ten");
        // A link to a device that never reaches an end of file, to show that the target's type
        // counts and not the link's.
        fs::create_symlink("/dev/zero", root / "link-to-zero");
        ASSERT_TRUE(hostile::MakeFifo(root / "fifo"));
    }
    testsupport::TempFolder temp{"input-file"};
    const fs::path root = temp.Path();
};

TEST_F(InputFileTest, OnlyRegularFilesWithinTheCapAreRead) {
    // The cap is inclusive: ten.txt holds ten bytes, so 10 admits it and 9 gives kTooLarge. Links
    // are judged by their target. A path that goes through a regular file as if it were a folder,
    // ten.txt/below, counts as missing.
    const struct {
        std::string name;
        std::uint64_t maxBytes;
        ps::InputRefusal refusal;
        std::string contents;
    } cases[] = {
        {"ten.txt", 10, ps::InputRefusal::kNone, "0123456789"},
        {"empty.txt", 10, ps::InputRefusal::kNone, ""},
        {"link-to-ten", 100, ps::InputRefusal::kNone, "0123456789"},
        {"ten.txt", 9, ps::InputRefusal::kTooLarge, ""},
        {"missing.txt", 10, ps::InputRefusal::kMissing, ""},
        {"ten.txt/below", 10, ps::InputRefusal::kMissing, ""},
        {"folder", 1 << 20, ps::InputRefusal::kNotRegular, ""},
        {"fifo", 1 << 20, ps::InputRefusal::kNotRegular, ""},
        {"link-to-zero", 1 << 20, ps::InputRefusal::kNotRegular, ""},
        {"/dev/zero", 1 << 20, ps::InputRefusal::kNotRegular, ""},
        {"/dev/null", 1 << 20, ps::InputRefusal::kNotRegular, ""},
    };
    for (const auto& c : cases) {
        // Device names are absolute and used as they stand; the others lie below root.
        const std::string name = c.name[0] == '/' ? c.name : (root / c.name).string();
        SCOPED_TRACE(name);
        // Neither "old" nor kUnreadable is expected by any case, so an output that a call leaves
        // untouched fails the comparison.
        std::string bytes = "old";
        ps::InputRefusal refusal = ps::InputRefusal::kUnreadable;
        const bool read = ps::ReadInputFile(name, c.maxBytes, &bytes, &refusal);
        EXPECT_EQ(read, c.refusal == ps::InputRefusal::kNone);
        EXPECT_EQ(refusal, c.refusal) << ps::RefusalText(refusal);
        if (read) {
            EXPECT_EQ(bytes, c.contents);
        }
        std::FILE* file = ps::OpenInputFile(name, c.maxBytes, &refusal);
        EXPECT_EQ(file != nullptr, c.refusal == ps::InputRefusal::kNone);
        EXPECT_EQ(refusal, c.refusal);
        if (file != nullptr) {
            // Sixteen zeroed bytes leave a terminator after the longest contents, ten bytes, so
            // text can be compared as a string.
            char text[16] = {};
            EXPECT_EQ(std::fread(text, 1, sizeof text, file), c.contents.size());
            EXPECT_EQ(std::string(text), c.contents);
            std::fclose(file);
        }
    }
    // The explicit length keeps the zero byte in the name: seven characters, the zero and the x
    // make 9. Built from the literal alone, the string would end at ten.txt.
    EXPECT_EQ(ps::OpenInputDescriptor(std::string("ten.txt\0x", 9), 10), -1);
}

TEST_F(InputFileTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    ps::InputRefusal refusal = ps::InputRefusal::kNone;
    const bool returned = hostile::ReturnsWithoutAWriter(root / "fifo", [&] {
        std::string bytes;
        EXPECT_FALSE(ps::ReadInputFile((root / "fifo").string(), 1 << 20, &bytes, &refusal));
    });
    EXPECT_TRUE(returned) << "waited for a writer";
    EXPECT_EQ(refusal, ps::InputRefusal::kNotRegular);
}

TEST_F(InputFileTest, AppendingTakesRegularFilesOnlyAndMakesMissingOnes) {
    // Opening a FIFO for writing waits for a reader just as opening it for reading waits for a
    // writer, so the refusals are tried inside the helper too.
    const bool returned = hostile::ReturnsWithoutAWriter(root / "fifo", [&] {
        for (const char* name : {"fifo", "folder", "link-to-zero"}) {
            ps::InputRefusal refusal = ps::InputRefusal::kNone;
            EXPECT_EQ(ps::OpenAppendFile((root / name).string(), &refusal), nullptr) << name;
            EXPECT_EQ(refusal, ps::InputRefusal::kNotRegular) << name;
        }
    });
    EXPECT_TRUE(returned) << "waited for a reader";
    for (const char* name : {"ten.txt", "new.txt"}) {
        std::FILE* file = ps::OpenAppendFile((root / name).string());
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(std::fputs("+", file), 1);
        // The byte may sit in the stream's buffer until now, so a failed write could show only
        // here.
        EXPECT_EQ(std::fclose(file), 0);
    }
    std::string bytes;
    ASSERT_TRUE(ps::ReadInputFile((root / "ten.txt").string(), 100, &bytes));
    EXPECT_EQ(bytes, "0123456789+");
    ASSERT_TRUE(ps::ReadInputFile((root / "new.txt").string(), 100, &bytes));
    EXPECT_EQ(bytes, "+");
}

// A sparse file takes no room on disk, yet reading it whole would take all of its size in memory.
TEST_F(InputFileTest, ASparseFileBeyondTheCapIsRefusedBeforeItIsRead) {
    std::FILE* big = std::fopen((root / "big").c_str(), "wb");
    ASSERT_NE(big, nullptr);
    // Extends the file to 4 GiB without writing data. The 64-bit operand matters, as 4 << 30 does
    // not fit in a 32-bit int.
    ASSERT_EQ(ftruncate(fileno(big), std::int64_t{4} << 30), 0);
    std::fclose(big);
    std::vector<std::uint8_t> bytes;
    ps::InputRefusal refusal = ps::InputRefusal::kNone;
    // The cap is 64 MiB, far below the file's 4 GiB, and the vector must come back without a
    // partial read.
    EXPECT_FALSE(ps::ReadInputFile((root / "big").string(), 64 << 20, &bytes, &refusal));
    EXPECT_EQ(refusal, ps::InputRefusal::kTooLarge);
    EXPECT_TRUE(bytes.empty());
}

} // namespace
