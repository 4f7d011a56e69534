/*
 * Ties a temporary folder and the process's working folder to object lifetimes, and moves whole
 * files to and from strings as unaltered bytes. Constructors throw on failure, while destructors
 * pass an error code to stay silent.
 */
#include "tests/support/Files.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / (tag + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in pattern itself, so path_ can be taken only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(),
                                "no temporary folder " + pattern + " could be made");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // A destructor must not throw; what cannot be removed stays behind in the temporary folder.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// The old folder is saved before the change, so a throw here leaves the process where it was.
WorkingFolder::WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace testsupport
