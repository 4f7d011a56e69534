#pragma once
// The choice of SDL's video driver at start-up, for the programs that must be seen (the game core
// and the launcher). Without a display SDL falls back to drivers that show nothing (its
// offscreen and dummy drivers): a program on one would run with no window anybody can see or
// close. So only a driver that shows windows counts as started video.
//
// Thread safety: the program's one user-interface thread, at start-up.

#include <string>

namespace platform::window {

// Starts SDL's video subsystem (a second call only adds to SDL's count) and keeps it when its
// driver shows windows. Otherwise video is stopped again, false is answered and *reason (when
// given) says why in a sentence for the user, naming the driver SDL chose or its error.
bool StartShownVideo(std::string* reason);

// Whether an SDL video driver of this name shows windows to a user.
bool IsShownVideoDriver(const char* name);

} // namespace platform::window
