#pragma once
// Files for tests and benchmarks: a folder of their own under the system's temporary folder, a
// working folder changed for a while, and whole files read and written.
//
// Thread safety: a TempFolder may be made on any thread; WorkingFolder changes what the whole
// process sees, so make it on the test's main thread while no other thread opens relative paths.

#include <filesystem>
#include <string>

namespace testsupport {

// A new, empty folder under the system's temporary folder, named after tag with a unique ending
// (so that test programs running at once, and folders made one after the other, never share
// one); removed with all it holds when the object goes. Throws std::system_error when the
// folder cannot be made.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

// Makes folder the process's working folder while the object lives, then puts back the one that
// was before. Throws std::filesystem::filesystem_error when the folder cannot be entered.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// The bytes of a file; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes the bytes as the whole file, replacing what was there; false when it cannot be written.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace testsupport
