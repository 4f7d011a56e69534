#pragma once
// File names as the game writes them: "\" and "/" both separate folders, and a name that does
// not exist as written is looked up folder by folder without regard to case, as on the system
// the data was made for.
// Thread safety: any thread (reads the file system only).

#include <string>

namespace platform::scene {

// The name of an existing file or folder that the given name means, or the name with its
// separators made "/" when nothing matches (so that opening it fails as usual).
std::string ResolveFileName(const std::string& name);

} // namespace platform::scene
