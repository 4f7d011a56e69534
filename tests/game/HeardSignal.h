#pragma once
// What a test hears in a recording: a 16-bit PCM WAV file read as doubles, channel by channel or
// as mono (the channels averaged; header sizes not trusted past the file's end), and where a
// known sound lies in it, found by normalised cross-correlation computed with the FFT.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace heard {

struct Sound {
    int rateHz = 0;
    std::vector<double> samples; // mono, -1..1
};

// A 16-bit PCM file channel by channel.
struct Channels {
    int rateHz = 0;
    std::vector<std::vector<double>> samples; // by channel, -1..1
};

// The channels of a 16-bit PCM file; none when it cannot be read.
inline Channels ReadChannels(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    Channels sound;
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8);
    };
    auto u32 = [&](std::size_t at) {
        return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) {
        return sound;
    }
    int channels = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = u32(at + 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
            channels = static_cast<int>(u16(at + 10));
            sound.rateHz = static_cast<int>(u32(at + 12));
            if (u16(at + 22) != 16) {
                return Channels{};
            }
        }
        if (std::memcmp(&bytes[at], "data", 4) == 0 && channels > 0) {
            sound.samples.resize(static_cast<std::size_t>(channels));
            const std::size_t end = std::min(bytes.size(), at + 8 + std::size_t{size});
            for (std::size_t frame = at + 8; frame + 2 * channels <= end; frame += 2 * channels) {
                for (int c = 0; c < channels; ++c) {
                    sound.samples[static_cast<std::size_t>(c)].push_back(
                        static_cast<std::int16_t>(u16(frame + 2 * c)) / 32768.0);
                }
            }
            return sound;
        }
        at += 8 + size + (size & 1);
    }
    return sound;
}

// Writes the channels (of equal length) as a 16-bit PCM file, clipped to the 16-bit range; false
// when it cannot be written.
inline bool WriteChannels(const std::string& path, const Channels& sound) {
    std::ofstream file(path, std::ios::binary);
    const auto channels = static_cast<std::uint32_t>(sound.samples.size());
    const std::uint32_t frames =
        channels > 0 ? static_cast<std::uint32_t>(sound.samples[0].size()) : 0;
    auto u16 = [&](std::uint32_t v) {
        const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        file.write(b, 2);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const std::uint32_t dataBytes = frames * channels * 2;
    file.write("RIFF", 4);
    u32(36 + dataBytes);
    file.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(channels);
    u32(static_cast<std::uint32_t>(sound.rateHz));
    u32(static_cast<std::uint32_t>(sound.rateHz) * channels * 2);
    u16(channels * 2);
    u16(16);
    file.write("data", 4);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (const std::vector<double>& channel : sound.samples) {
            const double v = std::clamp(channel[i] * 32768.0, -32768.0, 32767.0);
            u16(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v))) & 0xFFFF);
        }
    }
    return static_cast<bool>(file);
}

// The sound of a 16-bit PCM file with its channels averaged; no samples when it cannot be read.
inline Sound ReadWav(const std::string& path) {
    const Channels channels = ReadChannels(path);
    Sound sound;
    sound.rateHz = channels.rateHz;
    if (channels.samples.empty()) {
        return sound;
    }
    sound.samples.assign(channels.samples[0].size(), 0.0);
    for (const std::vector<double>& channel : channels.samples) {
        for (std::size_t i = 0; i < channel.size(); ++i) {
            sound.samples[i] += channel[i] / static_cast<double>(channels.samples.size());
        }
    }
    return sound;
}

inline void Fft(std::vector<std::complex<double>>& x, bool inverse) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(x[i], x[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step = std::polar(1.0, angle);
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

struct Match {
    std::size_t offset = 0;   // samples into the recording
    double correlation = 0.0; // normalised: 1 for the sound itself at any level
};

// The offset at which the known sound best matches the recording. The recording's level may
// differ; the correlation is normalised by the energy of both over the sound's length.
inline Match Find(const std::vector<double>& recording, const std::vector<double>& known) {
    Match best;
    if (known.empty() || recording.size() < known.size()) {
        return best;
    }
    std::size_t n = 1;
    while (n < recording.size() + known.size()) {
        n <<= 1;
    }
    std::vector<std::complex<double>> a(n);
    std::vector<std::complex<double>> b(n);
    std::copy(recording.begin(), recording.end(), a.begin());
    std::copy(known.rbegin(), known.rend(), b.begin());
    Fft(a, false);
    Fft(b, false);
    for (std::size_t i = 0; i < n; ++i) {
        a[i] *= b[i];
    }
    Fft(a, true);
    double knownEnergy = 0.0;
    for (double s : known) {
        knownEnergy += s * s;
    }
    // Energy of the recording over each window, as a running sum.
    std::vector<double> prefix(recording.size() + 1, 0.0);
    for (std::size_t i = 0; i < recording.size(); ++i) {
        prefix[i + 1] = prefix[i] + recording[i] * recording[i];
    }
    const std::size_t m = known.size();
    for (std::size_t offset = 0; offset + m <= recording.size(); ++offset) {
        const double windowEnergy = prefix[offset + m] - prefix[offset];
        if (windowEnergy <= 1e-12) {
            continue;
        }
        const double dot = a[offset + m - 1].real() / static_cast<double>(n);
        const double value = dot / std::sqrt(windowEnergy * knownEnergy);
        if (value > best.correlation) {
            best = {offset, value};
        }
    }
    return best;
}

} // namespace heard
