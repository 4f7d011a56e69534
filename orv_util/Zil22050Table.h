#pragma once
// The built-in set's filter table, generated at build time by tools/hrtfgen from the MIT KEMAR
// measurements: 5051 filters of 59 taps in Q15 (tap value x 32768), filter after filter, filter 0
// the delayed unit impulse, then the directions of the built-in grid in filter order.

#include <cstdint>

constexpr int kZil22050FilterCount = 5051;
constexpr int kZil22050TapCount = 59;

extern const int16_t kZil22050Taps[kZil22050FilterCount * kZil22050TapCount];
