/*
 * Checks the string helpers: case conversion in place, and formatting into a string with its
 * length limit.
 */
#include "util/str.h"

#include <gtest/gtest.h>

namespace {

TEST(StrTest, CaseConversionTouchesOnlyLetters) {
    struct {
        const char* in;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"header.dat", "HEADER.DAT", "header.dat"},
        {"Ab1-_9Z", "AB1-_9Z", "ab1-_9z"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string up = c.in, low = c.in;
        ToUpper(up);
        ToLower(low);
        EXPECT_EQ(up, c.upper) << c.in;
        EXPECT_EQ(low, c.lower) << c.in;
    }
}

TEST(StrTest, FormatStringFormatsAndCutsAtWorkBuffer) {
    // The old text shows that the result replaces the contents and is not appended.
    std::string out = "old";
    const int length = FormatString(out, "%s(%d): %s (code: %d)", "TLBuffer.cpp", 12, "failed", 3);
    EXPECT_EQ(out, "TLBuffer.cpp(12): failed (code: 3)");
    EXPECT_EQ(length, static_cast<int>(out.size()));

    // Longer than the limit, so the result must be cut to 65535 characters.
    const std::string longText(70000, 'a');
    FormatString(out, "%s", longText.c_str());
    EXPECT_EQ(out.size(), 65535u);
}

} // namespace
