#pragma once
// What a test hears in a recording: a 16-bit PCM WAV file read as doubles, channel by channel or
// as mono (the channels averaged; header sizes not trusted past the file's end), and where a
// known sound lies in it, found by normalised cross-correlation computed with the FFT.

#include "tests/support/Signals.h"
#include "tests/support/Wav.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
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
    const testsupport::Wav wav = testsupport::ReadWav(path);
    Channels sound;
    if (wav.bitsPerSample != 16 || wav.channels <= 0) {
        return sound;
    }
    sound.rateHz = wav.rateHz;
    const auto channels = static_cast<std::size_t>(wav.channels);
    sound.samples.resize(channels);
    for (std::size_t at = 0; at + channels <= wav.samples.size(); at += channels) {
        for (std::size_t c = 0; c < channels; ++c) {
            sound.samples[c].push_back(wav.samples[at + c] / 32768.0);
        }
    }
    return sound;
}

// Writes the channels (of equal length) as a 16-bit PCM file, clipped to the 16-bit range; false
// when it cannot be written.
inline bool WriteChannels(const std::string& path, const Channels& sound) {
    const std::size_t frames = sound.samples.empty() ? 0 : sound.samples[0].size();
    std::vector<std::int16_t> samples;
    samples.reserve(frames * sound.samples.size());
    for (std::size_t i = 0; i < frames; ++i) {
        for (const std::vector<double>& channel : sound.samples) {
            const double v = std::clamp(channel[i] * 32768.0, -32768.0, 32767.0);
            samples.push_back(static_cast<std::int16_t>(std::lround(v)));
        }
    }
    return testsupport::WriteWav(path, static_cast<int>(sound.samples.size()), samples,
                                 sound.rateHz);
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
    testsupport::Fft(a);
    testsupport::Fft(b);
    for (std::size_t i = 0; i < n; ++i) {
        a[i] *= b[i];
    }
    testsupport::Fft(a, true);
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
