/*
 * Checks that the renderer's exception keeps its own hold on the message, so that a copy outlives
 * the original, and that a null or empty message reads as empty.
 */
#include "orv_util/OrvRenderException.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(OrvRenderException, CopyKeepsMessageAfterTheFirstIsGone) {
    auto first = std::make_unique<COrvRenderException>("Out of memmory !", 1);
    const COrvRenderException copy(*first);
    first.reset();
    EXPECT_EQ(copy.GetMessage(), "Out of memmory !");
    EXPECT_EQ(copy.GetCode(), 1);
}

TEST(OrvRenderException, EmptyOrMissingMessageReadsEmpty) {
    EXPECT_EQ(COrvRenderException("", 0).GetMessage(), "");
    EXPECT_EQ(COrvRenderException(nullptr, 2).GetMessage(), "");
}

} // namespace
