#pragma once
// Files that come from outside the program (the data set, sound designs, settings, the intro
// video, menu entries, the uninstaller's manifest). Each is opened without blocking and read only
// when the opened descriptor is a regular file no larger than its reader's cap: a FIFO, a device,
// a socket, a folder or an oversized file is refused like a missing one, so that no reader waits
// for a writer that never comes, reads without end, or takes more memory than the file can need.
//
// Names are taken as given; game-style names ("UMV\Wave\...") go through ResolveFileName first.
//
// Thread safety: any thread; every call works on a descriptor of its own.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::system {

// Why a file was not opened.
enum class InputRefusal {
    kNone,       // opened
    kMissing,    // no such file (or a name that cannot be one)
    kUnreadable, // there, but it could not be opened (permissions, too many files open ...)
    kNotRegular, // a folder, FIFO, socket or device
    kTooLarge,   // a regular file larger than the reader's cap
};

// A few words for the refusal ("not a regular file"), for messages.
const char* RefusalText(InputRefusal refusal);

// Opens the file for reading: a descriptor (close-on-exec, reads that block as usual on a regular
// file) or -1. Either way *refusal (when given) says why, and *sizeBytes (when given) holds the
// size of the file opened.
int OpenInputDescriptor(const std::string& name, std::uint64_t maxBytes,
                        InputRefusal* refusal = nullptr, std::uint64_t* sizeBytes = nullptr);
// OpenInputDescriptor as a C stream for binary reading; null when refused. The caller closes it.
std::FILE* OpenInputFile(const std::string& name, std::uint64_t maxBytes,
                         InputRefusal* refusal = nullptr);
// The whole file as it was when opened (a file that grows meanwhile is read up to its old size);
// false when it is refused, cannot be read, or shrinks while it is read.
bool ReadInputFile(const std::string& name, std::uint64_t maxBytes, std::string* bytes,
                   InputRefusal* refusal = nullptr);
bool ReadInputFile(const std::string& name, std::uint64_t maxBytes,
                   std::vector<std::uint8_t>* bytes, InputRefusal* refusal = nullptr);

// A file a program adds lines to (the preset views): opened for appending, made when missing,
// without blocking and only when it is a regular file; null otherwise. The caller closes it.
std::FILE* OpenAppendFile(const std::string& name, InputRefusal* refusal = nullptr);

} // namespace platform::system
