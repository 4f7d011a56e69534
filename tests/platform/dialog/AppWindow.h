#pragma once
// A window procedure that stands in for the game's main window while a dialog runs: told it has
// lost activation it starts a 20 ms timer, as the game's window does, and stops it when it is
// active again; every tick counts and calls OnAppTick.

#include "platform/window/Window.h"

#include <cstdint>
#include <functional>

namespace dialogtest {

inline int AppTicks = 0;
inline std::function<void()> OnAppTick;

inline std::intptr_t AppWindowProc(platform::window::WindowHandle handle,
                                   platform::window::MessageType type, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    namespace window = platform::window;
    if (type == window::MessageType::Activate) {
        if (wParam == window::kActivateInactive) {
            window::SetTimer(handle, 1, 20);
        } else {
            window::KillTimer(handle, 1);
        }
        return 0;
    }
    if (type == window::MessageType::Timer) {
        ++AppTicks;
        if (OnAppTick) {
            OnAppTick();
        }
        return 0;
    }
    return window::DefaultWindowProc(handle, type, wParam, lParam);
}

} // namespace dialogtest
