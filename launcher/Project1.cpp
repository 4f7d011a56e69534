// The launcher Umbrivane: shows its form on the screen and plays the intro, then starts the game
// core.

#include "launcher/Unit1.h"
#include "platform/form/SdlDisplay.h"

#include <SDL2/SDL.h>

int main() {
    int exitCode = 0;
    {
        platform::form::SdlDisplay display;
        platform::form::Application application(display);
        exitCode = RunLauncher(application);
    }
    SDL_Quit();
    return exitCode;
}
