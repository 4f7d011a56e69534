/*
 * Checks that a raised CTLException carries file, line, text and code, and that texts too long for
 * their buffers are cut, not overrun.
 */
#include "tessaline/TLException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TLExceptionTest, RaiseNamesTheFileLineTextAndCode) {
    int line = 0;
    try {
        // TL_RAISE must stay on the very next line, or the expected number no longer matches the
        // one in the text.
        line = __LINE__ + 1;
        TL_RAISE("Couldn't create primary buffer", -5);
    } catch (CTLException* e) {
        const std::string expected = std::string(__FILE__) + "(" + std::to_string(line) +
                                     "): Couldn't create primary buffer (code: -5)";
        EXPECT_EQ(e->GetText(), expected);
        EXPECT_EQ(e->GetCode(), -5);
        // Thrown by pointer, so the catcher owns it.
        delete e;
    }
}

TEST(TLExceptionTest, TextsAreCutToTheirBuffers) {
    const std::string longText(70000, 'x');
    const auto formatted = FormatErrorText("%s", longText.c_str());
    EXPECT_EQ(std::strlen(formatted.get()), 65534u);
    CTLException exception(longText.c_str(), 1);
    EXPECT_EQ(std::strlen(exception.GetText()), CTLException::kTextBytes - 1);
}

} // namespace
