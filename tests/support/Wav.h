#pragma once
// WAV files as tests and benchmarks write and read them: 16-bit PCM, the samples interleaved.
// Byte-by-byte images, broken ones among them, come from WaveImage.h.
//
// Thread safety: plain functions of their arguments.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The rate of every sound of the game, in samples a second.
inline constexpr int kWavRateHz = 22050;

// What a WAV file holds.
struct Wav {
    int formatTag = 0; // 1 for PCM
    int channels = 0;
    int rateHz = 0;
    int bitsPerSample = 0;
    std::uint32_t dataBytes = 0; // the data chunk's size as its header gives it
    // The interleaved samples of a 16-bit PCM file: as much of the data chunk as the file holds,
    // so that a capture whose header was never finished still gives what it caught.
    std::vector<std::int16_t> samples;
    // Why the file is not a whole WAV file ("not a RIFF/WAVE file", "chunk data runs past the
    // end", "data before fmt", "data not whole frames", "no data chunk"); "" when it is.
    std::string problem;

    std::size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// The file's chunks read as the game's wave loader reads them: "fmt " before "data", each chunk
// padded to an even size, sizes not trusted past the file's end.
Wav ReadWav(const std::filesystem::path& path);

// Writes the interleaved samples as a 16-bit PCM file with the standard 44-byte header; false
// when it cannot be written.
bool WriteWav(const std::filesystem::path& path, int channels,
              const std::vector<std::int16_t>& samples, int rateHz = kWavRateHz);

} // namespace testsupport
