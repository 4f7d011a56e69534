#pragma once
// File names as the game writes them: "\" and "/" both separate folders, and a name that does
// not exist as written is looked up folder by folder without regard to case, as on the system
// the data was made for.
// Thread safety: any thread (reads the file system only).

#include <cstdio>
#include <string>

namespace platform::system {

// The name of the existing file or folder that the given name means. When only the first
// folders exist, those are matched and the rest is kept as written (with "/"), so that a file
// to be made lands in the existing folder and a file to be read is not found.
std::string ResolveFileName(const std::string& name);
// fopen on the resolved name (the kit's file functions, for text files such as the preset
// views).
std::FILE* OpenFile(const std::string& name, const char* mode);

} // namespace platform::system
