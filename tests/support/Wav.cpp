/*
 * Reads a WAV file chunk by chunk into a Wav and writes samples back out as 16-bit PCM. ReadWav
 * walks the chunks until it meets "data", and reports trouble in the problem field while keeping
 * the fields read so far.
 */
#include "tests/support/Wav.h"

#include "tests/support/Files.h"
#include "tests/support/WaveImage.h"

#include <algorithm>

namespace testsupport {

namespace {

// Starts at the highest byte and shifts down to the lowest: 22 56 00 00 in hex gives 0x5622, or
// 22050. The cast keeps bytes from 0x80 up from being sign-extended. The caller makes sure that
// count bytes are there.
std::uint32_t Little(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

} // namespace

Wav ReadWav(const std::filesystem::path& path) {
    const std::string bytes = ReadFile(path);
    Wav wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        wav.problem = "not a RIFF/WAVE file";
        return wav;
    }
    bool format = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string tag = bytes.substr(at, 4);
        const std::uint32_t size = Little(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        const bool whole = body + size <= bytes.size();
        // A "fmt " chunk shorter than 16 bytes is passed over like an unknown one, so a "data"
        // chunk after it reports "data before fmt".
        if (tag == "fmt " && size >= 16 && whole) {
            wav.formatTag = static_cast<int>(Little(bytes, body, 2));
            wav.channels = static_cast<int>(Little(bytes, body + 2, 2));
            wav.rateHz = static_cast<int>(Little(bytes, body + 4, 4));
            wav.bitsPerSample = static_cast<int>(Little(bytes, body + 14, 2));
            format = true;
        } else if (tag == "data") {
            if (!format) {
                wav.problem = "data before fmt";
                return wav;
            }
            wav.dataBytes = size;
            if (wav.formatTag == 1 && wav.bitsPerSample == 16 && wav.channels > 0) {
                const std::size_t frameBytes = 2 * static_cast<std::size_t>(wav.channels);
                const std::size_t held = std::min<std::size_t>(size, bytes.size() - body);
                // Rounds down to whole frames: 10 bytes held in stereo are 2 frames of 4 bytes, so
                // 4 samples, and the last 2 bytes are dropped.
                wav.samples.resize(held / frameBytes * static_cast<std::size_t>(wav.channels));
                std::copy_n(bytes.data() + body, wav.samples.size() * 2,
                            reinterpret_cast<char*>(wav.samples.data()));
            }
            // A cut-off chunk is reported ahead of a broken frame; the samples copied above are
            // returned either way.
            if (!whole) {
                wav.problem = "chunk data runs past the end";
            } else if (wav.channels <= 0 ||
                       size % (2 * static_cast<std::uint32_t>(wav.channels)) != 0) {
                wav.problem = "data not whole frames";
            }
            return wav;
        }
        if (!whole) {
            wav.problem = "chunk " + tag + " runs past the end";
            return wav;
        }
        // Skips the pad byte after an odd size: a body of 5 bytes moves on by 6. Even an empty
        // chunk advances past its 8-byte header, so the loop ends.
        at = body + size + (size & 1);
    }
    wav.problem = "no data chunk";
    return wav;
}

bool WriteWav(const std::filesystem::path& path, int channels,
              const std::vector<std::int16_t>& samples, int rateHz) {
    const wave_image::Bytes image = wave_image::PcmWave16(
        static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rateHz), samples);
    return WriteFile(path, std::string(image.begin(), image.end()));
}

} // namespace testsupport
