/*
 * Checks ToSet1ScanCode row by row against a table of SDL scan codes, comparing the code and the
 * extended mark separately, since two keys can share a code and differ only in the mark.
 */
#include "platform/window/ScanCodes.h"

#include <gtest/gtest.h>

namespace platform::window {
namespace {

TEST(ScanCodes, SdlKeysArriveAsTheFirstSetWithTheirExtendedMark) {
    // Return and keypad Enter both give 0x1C, and only the second is extended; keypad 8 and Up
    // share 0x48 in the same way. F13 gives code 0, not extended.
    struct {
        SDL_Scancode sdl;
        int code;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, false},
        {SDL_SCANCODE_1, 0x02, false},
        {SDL_SCANCODE_0, 0x0B, false},
        {SDL_SCANCODE_Q, 0x10, false},
        {SDL_SCANCODE_A, 0x1E, false},
        {SDL_SCANCODE_Z, 0x2C, false},
        {SDL_SCANCODE_RETURN, 0x1C, false},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true},
        {SDL_SCANCODE_LCTRL, 0x1D, false},
        {SDL_SCANCODE_RCTRL, 0x1D, true},
        {SDL_SCANCODE_LALT, 0x38, false},
        {SDL_SCANCODE_RALT, 0x38, true},
        {SDL_SCANCODE_KP_8, 0x48, false},
        {SDL_SCANCODE_UP, 0x48, true},
        {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
        {SDL_SCANCODE_SLASH, 0x35, false},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true},
        {SDL_SCANCODE_F10, 0x44, false},
        {SDL_SCANCODE_F11, 0x57, false},
        {SDL_SCANCODE_F12, 0x58, false},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
        {SDL_SCANCODE_DELETE, 0x53, true},
        {SDL_SCANCODE_F13, 0, false},
    };
    for (const auto& c : cases) {
        const Set1ScanCode got = ToSet1ScanCode(c.sdl);
        // EXPECT rather than ASSERT lets the loop go on to the other rows, and the printed number
        // tells which key failed.
        EXPECT_EQ(got.code, c.code) << "SDL scan code " << static_cast<int>(c.sdl);
        EXPECT_EQ(got.extended, c.extended) << "SDL scan code " << static_cast<int>(c.sdl);
    }
}

} // namespace
} // namespace platform::window
