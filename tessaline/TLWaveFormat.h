#pragma once
// The engine's 18-byte sample format record, laid out as it is read from and written to wave
// data: no padding, little-endian fields in this order. Every buffer, loader and output of the
// engine describes its samples with it.

#include <cstdint>

#pragma pack(push, 1)
struct WAVEFORMATEX {
    std::uint16_t formatTag;      // 1 = PCM
    std::uint16_t channels;       // 1 mono, 2 stereo
    std::uint32_t samplesPerSec;  // frames per second
    std::uint32_t avgBytesPerSec; // samplesPerSec * blockAlign
    std::uint16_t blockAlign;     // bytes per frame: channels * bitsPerSample / 8
    std::uint16_t bitsPerSample;  // 8 or 16
    std::uint16_t cbSize;         // size of extra format data; the engine writes 18
};
#pragma pack(pop)

static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX keeps its 18-byte form");

// The format tag of plain PCM samples.
constexpr std::uint16_t kWaveFormatPcm = 1;
