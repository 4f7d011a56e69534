#pragma once
// A scratch file for fuzz targets whose reader takes a file name: made once per process in the
// temporary folder, rewritten with each input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// The process's scratch file, made on first use from prefix ("/tmp/<prefix>_XXXXXX").
inline const std::string& ScratchFilePath(const char* prefix) {
    static const std::string path = [prefix] {
        std::string name = std::string("/tmp/") + prefix + "_XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            std::abort();
        }
        close(fd);
        return name;
    }();
    return path;
}

// Replaces the scratch file's contents with the bytes; false when it cannot be written.
inline bool WriteScratchFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace fuzz
