#pragma once
// What a test hears in a recording: a 16-bit PCM WAV file read as mono doubles (the channels
// averaged, header sizes not trusted past the file's end), and where a known sound lies in it,
// found by normalised cross-correlation computed with the FFT.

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

// The sound of a 16-bit PCM file; no samples when it cannot be read.
inline Sound ReadWav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    Sound sound;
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
                return Sound{};
            }
        }
        if (std::memcmp(&bytes[at], "data", 4) == 0 && channels > 0) {
            const std::size_t end = std::min(bytes.size(), at + 8 + std::size_t{size});
            for (std::size_t frame = at + 8; frame + 2 * channels <= end; frame += 2 * channels) {
                double sum = 0.0;
                for (int c = 0; c < channels; ++c) {
                    sum += static_cast<std::int16_t>(u16(frame + 2 * c)) / 32768.0;
                }
                sound.samples.push_back(sum / channels);
            }
            return sound;
        }
        at += 8 + size + (size & 1);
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
