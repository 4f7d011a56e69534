/*
 * Starts SDL video and then judges the driver SDL settled on, because a successful start can still
 * end on one that shows nothing. A rejected driver has its start undone, so false leaves no count
 * behind.
 */
#include "platform/window/VideoDriver.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace platform::window {

bool IsShownVideoDriver(const char* name) {
    // A null name, SDL's answer while no video driver is running, counts as not shown.
    if (name == nullptr) {
        return false;
    }
    // SDL's drivers that draw into memory only, or nowhere.
    for (const char* hidden : {"offscreen", "dummy", "evdev"}) {
        if (SDL_strcasecmp(name, hidden) == 0) {
            return false;
        }
    }
    return true;
}

bool StartShownVideo(std::string* reason) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (reason != nullptr) {
            *reason = std::string("no display to show a window on (") + SDL_GetError() +
                      "); is DISPLAY or WAYLAND_DISPLAY set?";
        }
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (IsShownVideoDriver(driver)) {
        return true;
    }
    if (reason != nullptr) {
        *reason = std::string("no display to show a window on (SDL's video driver would be \"") +
                  (driver != nullptr ? driver : "") +
                  "\", which shows nothing); is DISPLAY or WAYLAND_DISPLAY set?";
    }
    // The reason is composed before this point, while the driver's name still describes running
    // video. The quit takes back the one count added by SDL_InitSubSystem above.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

} // namespace platform::window
