#pragma once
// Database folders written by the tests into a temporary directory that is removed afterwards.

#include "tests/support/Files.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hrtftest {

// The built-in set's grid: 65 rings, 5050 directions.
inline const std::vector<int> kBuiltInRings = {
    1,   8,   12,  20,  24,  32,  36,  44,  48,  52,  60,  64,  68,  72,  80,  84,  96,
    96,  96,  100, 100, 104, 108, 112, 112, 116, 116, 120, 120, 120, 120, 120, 128, 120,
    120, 120, 120, 120, 116, 116, 112, 112, 108, 104, 100, 100, 96,  96,  96,  84,  80,
    72,  68,  64,  60,  52,  48,  44,  36,  32,  24,  20,  12,  8,   1};

// "htd.cb" bytes of the given floats.
inline std::string FloatBytes(const std::vector<float>& values) {
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The files of a well-formed set: header tokens on lines, elevations and counts separated by
// tabs with the one extra character the format skips.
struct SetFiles {
    std::string header;
    std::string distribution;
    std::string taps;
};

inline SetFiles MakeSet(const std::vector<int>& rings, int tapCount, const std::vector<float>& taps,
                        const std::string& name = "test") {
    int directions = 0;
    for (int n : rings) {
        directions += n;
    }
    const int ringCount = static_cast<int>(rings.size());
    SetFiles set;
    set.header = name + "\n" + std::to_string(ringCount) + "\n128\n" +
                 std::to_string(directions + 1) + "\n" + std::to_string(tapCount) + "\n";
    for (int r = 0; r < ringCount; ++r) {
        set.distribution += std::to_string(-90.0 + 180.0 * r / (ringCount - 1)) + "\t";
    }
    set.distribution += "\n";
    for (int n : rings) {
        set.distribution += std::to_string(n) + "\t";
    }
    set.taps = FloatBytes(taps);
    return set;
}

inline void WriteSet(const testsupport::TempFolder& folder, const SetFiles& set) {
    testsupport::WriteFile(folder / "header.dat", set.header);
    testsupport::WriteFile(folder / "d.dat", set.distribution);
    testsupport::WriteFile(folder / "htd.cb", set.taps);
}

// Taps of filter f, tap k: a value that tells filters and taps apart.
inline float TapValue(int f, int k) {
    return 0.001f * static_cast<float>(f % 500) + 0.01f * k;
}

inline std::vector<float> NumberedTaps(int filterCount, int tapCount) {
    std::vector<float> taps;
    for (int f = 0; f < filterCount; ++f) {
        for (int k = 0; k < tapCount; ++k) {
            taps.push_back(TapValue(f, k));
        }
    }
    return taps;
}

} // namespace hrtftest
