// The launcher Umbrivane: shows its form on the screen and plays the intro, then starts the game
// core.

#include "launcher/Unit1.h"
#include "platform/form/SdlDisplay.h"

int main() {
    // SDL stays up until the process ends: quitting it unloads the X and OpenGL libraries, whose
    // caches would then show to the leak checker as leaks of no known library.
    platform::form::SdlDisplay display;
    platform::form::Application application(display);
    return RunLauncher(application);
}
