#include "hrtf_engine/TLMessage.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void WriteToStderr(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "",
                 text != nullptr ? text : "");
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// A message box without an owner window and with an OK button, as the engine's messages are
// shown; where no display can be reached, the line on stderr.
void ShowOnDisplayOrStderr(const char* text, const char* caption) {
    if (HasDisplay() && SDL_ShowSimpleMessageBox(0, caption != nullptr ? caption : "",
                                                 text != nullptr ? text : "", nullptr) == 0) {
        return;
    }
    WriteToStderr(text, caption);
}

std::atomic<TLMessageHandler> gHandler{&ShowOnDisplayOrStderr};

} // namespace

void TLShowMessage(const char* text, const char* caption) {
    gHandler.load(std::memory_order_acquire)(text, caption);
}

TLMessageHandler TLSetMessageHandler(TLMessageHandler handler) {
    return gHandler.exchange(handler != nullptr ? handler : &ShowOnDisplayOrStderr,
                             std::memory_order_acq_rel);
}
