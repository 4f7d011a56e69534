#pragma once
// SDL scan codes as the keyboard's first scan-code set: the code a PC keyboard sends, and whether
// the key is one of those that carry the extended prefix (the arrows, the navigation block, the
// right-hand Control and Alt, keypad Enter and /, Num Lock).

#include <SDL2/SDL_scancode.h>

namespace platform::window {

struct Set1ScanCode {
    int code = 0; // 0: the key has no code in the set
    bool extended = false;
};

Set1ScanCode ToSet1ScanCode(SDL_Scancode scancode);

} // namespace platform::window
