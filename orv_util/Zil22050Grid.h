#pragma once
// The built-in set's grid: 65 elevation rings from -90 to +90 degrees, each with its number of
// evenly spaced azimuths (5050 directions). Shared by the library and by tools/hrtfgen, which
// generates the set's filters on it.

constexpr int kZil22050RingCount = 65;
constexpr int kZil22050AzimuthCount = 128;
constexpr int kZil22050RingAzimuths[kZil22050RingCount] = {
    1,   8,   12,  20,  24,  32,  36,  44,  48,  52,  60,  64,  68,  72,  80,  84,  96,
    96,  96,  100, 100, 104, 108, 112, 112, 116, 116, 120, 120, 120, 120, 120, 128, 120,
    120, 120, 120, 120, 116, 116, 112, 112, 108, 104, 100, 100, 96,  96,  96,  84,  80,
    72,  68,  64,  60,  52,  48,  44,  36,  32,  24,  20,  12,  8,   1};
