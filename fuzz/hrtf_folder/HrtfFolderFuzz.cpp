// Fuzzes the HRTF database folder reader. The input is split into the folder's three files:
// two bytes give the length of "header.dat", two more that of "d.dat", the rest is "htd.cb".
// Every set that loads is asked for filters in and off the grid.
#include "orv_util/OrvRenderException.h"
#include "orv_util/hrtfdbase.h"
#include "orv_util/whrtfdbase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

// The folder lives in a plain buffer, so that the clean-up at exit never meets a destroyed string.
char gFolder[] = "/tmp/hrtf-fuzz-XXXXXX";

void RemoveFolder() {
    for (const char* name : {"header.dat", "d.dat", "htd.cb"}) {
        std::remove((std::string(gFolder) + "/" + name).c_str());
    }
    ::rmdir(gFolder);
}

const char* Folder() {
    static const bool made = [] {
        if (::mkdtemp(gFolder) == nullptr) {
            std::abort();
        }
        std::atexit(RemoveFolder);
        return true;
    }();
    (void)made;
    return gFolder;
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = std::string(Folder()) + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
}

void CheckLookups(CHrtfdBase& set) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float angles[] = {0,   1.40625f, -1.40625f, 45,    -90, 90,  180, -180,
                            359, 720,      -1e30f,    1e30f, nan, inf, -inf};
    int directions = 0;
    for (int r = 0; r < set.GetRingCount(); ++r) {
        directions += set.GetRing(r).azimuths;
    }
    for (float azimuth : angles) {
        for (float elevation : angles) {
            const int index = set.GetIndex(azimuth, elevation);
            if (index < 1 || index > directions || index >= set.GetFilterCount()) {
                std::abort();
            }
            if (set.GetFilter(azimuth, elevation) == nullptr && !set.GetSamples().empty()) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    size_t headerSize = data[0] | size_t{data[1]} << 8;
    size_t distributionSize = data[2] | size_t{data[3]} << 8;
    data += 4;
    size -= 4;
    headerSize = std::min(headerSize, size);
    distributionSize = std::min(distributionSize, size - headerSize);
    WriteFile("header.dat", data, headerSize);
    WriteFile("d.dat", data + headerSize, distributionSize);
    WriteFile("htd.cb", data + headerSize + distributionSize, size - headerSize - distributionSize);

    try {
        CHrtfdBase set(Folder());
        CheckLookups(set);
        // Building records is the slow part; keep it to sets of a sensible size.
        if (int64_t{set.GetFilterCount()} * set.GetTapCount() <= (1 << 16)) {
            CwHrtfdBase wide(Folder());
            CheckLookups(wide);
        }
    } catch (const COrvRenderException&) {
    }
    return 0;
}
