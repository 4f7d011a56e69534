/*
 * Runs TextTokenizer against small real files and checks what each read leaves in the buffer, what
 * it returns and how the line counter moves. The fixture writes a text to one temporary path and
 * opens its tokenizer on it; TearDown closes it again. Line and word reads answer a line number,
 * or -1 once the end of the file is met or no file is open. The counter belongs to the tokenizer
 * and not to the file, so expected numbers depend on everything read before.
 */
#include "game/TextTokenizer.h"

#include "tests/support/Files.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A tokenizer open on a temporary file holding `text`.
class TokenizerFile : public ::testing::Test {
protected:
    void Write(const std::string& text) {
        path = (folder / "text.txt").string();
        ASSERT_TRUE(testsupport::WriteFile(path, text));
    }
    // A failed assertion leaves only this helper, not the test that called it.
    void Open(const std::string& text) {
        Write(text);
        ASSERT_TRUE(tokenizer.Open(path.c_str()));
    }
    void TearDown() override { tokenizer.Close(); }

    struct Read {
        std::string text;
        int result;
    };
    // Declared before the tokenizer, so it is destroyed after it.
    testsupport::TempFolder folder{"tokenizer"};
    std::string path;
    TextTokenizer tokenizer;
};

TEST(TextTokenizerFresh, StartsWithItsDefaultsAndReadsNothingWithoutAFile) {
    TextTokenizer tokenizer;
    EXPECT_EQ(tokenizer.Line(), 1);
    EXPECT_TRUE(tokenizer.AtEndOfFile());
    EXPECT_EQ(tokenizer.Options().endOfLine, '\n');
    EXPECT_EQ(tokenizer.Options().comment, '#');
    EXPECT_EQ(tokenizer.Options().separator, ' ');
    EXPECT_EQ(tokenizer.Options().firstBufferSize, 256);
    EXPECT_EQ(tokenizer.Options().keepCase, 1);
    // Filled beforehand so that the empty string below proves the failed read cleared it.
    char buffer[16] = "junk";
    EXPECT_EQ(tokenizer.ReadLine(buffer), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(tokenizer.ReadWord(buffer), -1);
    EXPECT_EQ(tokenizer.GetChar(), '\n');
    EXPECT_FALSE(tokenizer.Open("/nonexistent/folder/file.txt"));
}

TEST_F(TokenizerFile, LinesCountUpAndALastLineWithoutLineFeedAnswersMinusOne) {
    // A result of -1 can still come with text: "a\nb" gives "a" with 1, then "b" with -1, so a
    // caller must look at the buffer too. Carriage returns beside a line feed are dropped on
    // either side of it, while one in the middle of a line stays in the text.
    struct {
        const char* text;
        std::vector<Read> expected;
    } cases[] = {
        {"a\nb", {{"a", 1}, {"b", -1}, {"", -1}}},
        {"a\nb\n", {{"a", 1}, {"b", 2}, {"", -1}}},
        {"first\r\nsecond\r\n", {{"first", 1}, {"second", 2}, {"", -1}}},
        {"1.5000\r\n\r\n(null)\r\n", {{"1.5000", 1}, {"", 2}, {"(null)", 3}}},
        {"x\n\ry\n", {{"x", 1}, {"y", 2}, {"", -1}}},
        {"cr\ralone\n", {{"cr\ralone", 1}, {"", -1}}},
        {"", {{"", -1}}},
    };
    for (const auto& c : cases) {
        // A fresh tokenizer per case: Open does not reset the line counter.
        TextTokenizer fresh;
        Write(c.text);
        ASSERT_TRUE(fresh.Open(path.c_str()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            char buffer[512];
            const int result = fresh.ReadLine(buffer);
            EXPECT_EQ(buffer, c.expected[i].text) << "text: " << c.text << " read " << i;
            EXPECT_EQ(result, c.expected[i].result) << "text: " << c.text << " read " << i;
        }
    }
}

TEST_F(TokenizerFile, WordsEndAtBlanksAndLines) {
    Open("x y\n");
    char word[64];
    EXPECT_EQ(tokenizer.ReadWord(word), 1);
    EXPECT_STREQ(word, "x");
    EXPECT_EQ(tokenizer.ReadWord(word), 1);
    EXPECT_STREQ(word, "y");
    // Reading "y" also consumed the line feed, so the counter is already 2 although the read
    // answered 1, the line the word stood on.
    EXPECT_EQ(tokenizer.Line(), 2);
    EXPECT_EQ(tokenizer.ReadWord(word), -1);
    EXPECT_STREQ(word, "");
}

TEST_F(TokenizerFile, CommentLinesAndEmptyWordsAreSkipped) {
    Open("# a comment\n\n   value  more\n#last\n");
    char word[64];
    EXPECT_EQ(tokenizer.ReadWordSkipComments(word), 3);
    EXPECT_STREQ(word, "value");
    EXPECT_EQ(tokenizer.ReadWordSkipComments(word), 3);
    EXPECT_STREQ(word, "more");
    EXPECT_EQ(tokenizer.ReadWordSkipComments(word), -1);
    EXPECT_STREQ(word, "");
}

TEST_F(TokenizerFile, KeepCaseZeroTurnsLowerCaseLettersToUpperCase) {
    Open("abc1-z\n");
    TextTokenizerOptions options;
    options.keepCase = 0;
    // Set after opening, the options still apply to the characters read from here on; the digit
    // and the dash stay as they are.
    tokenizer.SetOptions(options);
    std::string read;
    for (int i = 0; i < 6; ++i) {
        read += tokenizer.GetChar();
    }
    EXPECT_EQ(read, "ABC1-Z");
}

TEST_F(TokenizerFile, ALineLongerThanTheBufferIsCutAndTheNextLineStaysWhole) {
    Open(std::string(300, 'q') + "\nnext\n");
    char small[8];
    // Seven characters and the terminator fill the 8 bytes. The other 293 are discarded up to the
    // line feed, so the next read starts at "next" and counts 2.
    EXPECT_EQ(tokenizer.ReadLine(small), 1);
    EXPECT_STREQ(small, "qqqqqqq");
    EXPECT_EQ(tokenizer.ReadLine(small), 2);
    EXPECT_STREQ(small, "next");
}

TEST_F(TokenizerFile, AWordLongerThanTheBufferIsCut) {
    Open("abcdefghij k\n");
    char small[4];
    EXPECT_EQ(tokenizer.ReadWord(small), 1);
    EXPECT_STREQ(small, "abc");
    // The rest of the long word, "defghij", is dropped rather than returned as a second word.
    EXPECT_EQ(tokenizer.ReadWord(small), 1);
    EXPECT_STREQ(small, "k");
}

TEST_F(TokenizerFile, SecondOpenFailsAndKeepsTheFirstFile) {
    Open("kept\n");
    EXPECT_FALSE(tokenizer.Open(path.c_str()));
    char line[16];
    EXPECT_EQ(tokenizer.ReadLine(line), 1);
    EXPECT_STREQ(line, "kept");
}

TEST_F(TokenizerFile, ReadsAfterACloseAnswerTheEndAndClosingTwiceIsHarmless) {
    Open("first\nsecond\nthird\n");
    char line[16];
    ASSERT_EQ(tokenizer.ReadLine(line), 1);
    tokenizer.Close();
    for (int i = 0; i < 2; ++i) {
        // Refilled on each pass, so both reads after the close must clear the buffer themselves.
        std::strcpy(line, "stale");
        EXPECT_EQ(tokenizer.ReadLine(line), -1);
        EXPECT_STREQ(line, "");
        EXPECT_EQ(tokenizer.ReadWord(line), -1);
    }
    tokenizer.Close();
    tokenizer.CloseFile();
    // Closed, the tokenizer opens a file again (its line counter goes on from where it was);
    // the destructor closes it.
    ASSERT_TRUE(tokenizer.Open(path.c_str()));
    // The text starts over at "first", but the one line read before the close had moved the
    // counter to 2.
    EXPECT_EQ(tokenizer.ReadLine(line), 2);
    EXPECT_STREQ(line, "first");
}

// A design file's name may stand for a FIFO or a device: neither is opened for reading, so the
// game never waits for a writer or reads without end; a file larger than the cap is not opened.
TEST_F(TokenizerFile, OnlyRegularFilesWithinTheCapOpen) {
    const std::filesystem::path fifo = folder / "fifo";
    ASSERT_TRUE(hostile::MakeFifo(fifo));
    const bool returned = hostile::ReturnsWithoutAWriter(fifo, [&] {
        EXPECT_FALSE(tokenizer.Open(fifo.c_str()));
        EXPECT_FALSE(tokenizer.Open("/dev/zero"));
        // A directory is refused as well.
        EXPECT_FALSE(tokenizer.Open(std::filesystem::temp_directory_path().c_str()));
    });
    EXPECT_TRUE(returned) << "waited for a writer";
    Write("0123456789");
    // The file holds 10 bytes: a cap of 9 refuses it and a cap of 10 admits it, so the limit is
    // inclusive. The refusals before leave the tokenizer able to open.
    EXPECT_FALSE(tokenizer.Open(path.c_str(), 9));
    EXPECT_TRUE(tokenizer.Open(path.c_str(), 10));
}

} // namespace
