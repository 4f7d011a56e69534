#pragma once
// Builds RIFF/WAVE images byte by byte for the wave loader's tests and the output's tests:
// well-formed ones and ones broken in chosen places. Whole files of 16-bit samples are written
// and read with Wav.h.

#include "tests/support/Files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wave_image {

using Bytes = std::vector<std::uint8_t>;

// Appends bytes by growing and then writing: gcc 12 at -O2 warns falsely about push_back and
// insert into a vector of bytes.
inline void PutBytes(Bytes& out, const std::uint8_t* bytes, std::size_t count) {
    const std::size_t at = out.size();
    out.resize(at + count);
    for (std::size_t i = 0; i < count; ++i) {
        out[at + i] = bytes[i];
    }
}

inline void Put16(Bytes& out, std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8)};
    PutBytes(out, bytes, 2);
}

inline void Put32(Bytes& out, std::uint32_t value) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    PutBytes(out, bytes, 4);
}

inline void PutTag(Bytes& out, const char* tag) {
    PutBytes(out, reinterpret_cast<const std::uint8_t*>(tag), 4);
}

struct Chunk {
    const char* tag;
    Bytes body;
    bool padded = true; // add the pad byte after an odd body
};

// The 16 bytes of a "fmt " body, plus extraBytes zero bytes.
inline Bytes FormatBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                        std::uint16_t blockAlign, std::uint16_t extraBytes = 0,
                        std::uint16_t formatTag = 1) {
    Bytes body;
    Put16(body, formatTag);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, rate * blockAlign);
    Put16(body, blockAlign);
    Put16(body, bits);
    body.resize(body.size() + extraBytes, 0);
    return body;
}

inline Bytes Samples16(const std::vector<std::int16_t>& samples) {
    Bytes body;
    for (std::int16_t s : samples) {
        Put16(body, static_cast<std::uint16_t>(s));
    }
    return body;
}

// "RIFF", the size of what follows, "WAVE", then the chunks.
inline Bytes Riff(const std::vector<Chunk>& chunks) {
    Bytes out;
    PutTag(out, "RIFF");
    Put32(out, 0);
    PutTag(out, "WAVE");
    for (const Chunk& chunk : chunks) {
        PutTag(out, chunk.tag);
        Put32(out, static_cast<std::uint32_t>(chunk.body.size()));
        PutBytes(out, chunk.body.data(), chunk.body.size());
        if (chunk.padded && chunk.body.size() % 2 != 0) {
            const std::uint8_t pad = 0;
            PutBytes(out, &pad, 1);
        }
    }
    const auto riffBytes = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<std::uint8_t>(riffBytes >> (8 * i));
    }
    return out;
}

// The standard 44-byte header followed by 16-bit samples.
inline Bytes PcmWave16(std::uint16_t channels, std::uint32_t rate,
                       const std::vector<std::int16_t>& samples) {
    return Riff({{"fmt ", FormatBody(channels, rate, 16, static_cast<std::uint16_t>(2 * channels))},
                 {"data", Samples16(samples)}});
}

// Overwrites a little-endian 32-bit field.
inline void Patch32(Bytes& image, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A file in a temporary folder of its own holding the image, removed with the object.
class TempWaveFile {
public:
    TempWaveFile(const std::string& name, const Bytes& image)
        : folder_(name), path_(folder_ / (name + ".wav")) {
        testsupport::WriteFile(path_, std::string(image.begin(), image.end()));
    }
    const char* Path() const { return path_.c_str(); }

private:
    testsupport::TempFolder folder_;
    std::filesystem::path path_;
};

} // namespace wave_image
