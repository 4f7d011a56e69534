// hrtfgen: writes the built-in HRTF set as C++ source.
//
// Usage: hrtfgen <measurements.sofa> <output.cpp>
//
// Reads the MIT KEMAR measurements (normal pinna) through libmysofa at 22050 Hz and takes, for
// each of the 5050 directions of the built-in grid, the left ear's impulse response, interpolated
// by libmysofa where the grid falls between measurements. Every filter is cut to one common
// window of 59 taps that starts just before the earliest onset of any direction, so each filter
// keeps its own onset and with it the interaural delay (the right ear is the mirrored left ear);
// the window ends in a short fade. One scale for the whole set brings the highest magnitude
// response of any direction just under 0 dB, since the 16-bit renderer has no headroom. Filter 0,
// which no direction reaches, is the unit impulse delayed by one tap. The taps are written in
// Q15; the output depends only on the measurements and this program.

#include "orv_util/Zil22050Grid.h"
#include "orv_util/Zil22050Table.h"

#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

constexpr float kSampleRateHz = 22050.0f;
constexpr int kTapCount = kZil22050TapCount;
constexpr int kFadeTaps = 8;
// Taps kept before the earliest onset, so the first rise is not cut.
constexpr int kLeadTaps = 2;
// A filter's onset is its first tap of at least this share of its largest tap.
constexpr float kOnsetShare = 0.1f;
// Points of the magnitude response checked against 0 dB, over half the sample rate.
constexpr int kResponsePoints = 2048;

struct Sofa {
    explicit Sofa(const char* path) {
        int error = 0;
        easy = mysofa_open_no_norm(path, kSampleRateHz, &length, &error);
        if (easy == nullptr || error != MYSOFA_OK) {
            std::fprintf(stderr, "hrtfgen: cannot read %s (libmysofa error %d)\n", path, error);
            std::exit(1);
        }
    }
    ~Sofa() { mysofa_close(easy); }
    Sofa(const Sofa&) = delete;
    Sofa& operator=(const Sofa&) = delete;

    MYSOFA_EASY* easy = nullptr;
    int length = 0;
};

// The left ear's response for a direction in degrees (azimuth positive to the left, elevation
// positive up), with any delay that the file keeps apart put back in front.
std::vector<float> LeftResponse(Sofa& sofa, double azimuthDeg, double elevationDeg) {
    const double a = azimuthDeg * std::numbers::pi / 180.0;
    const double e = elevationDeg * std::numbers::pi / 180.0;
    // SOFA's listener space: x ahead, y to the left, z up.
    const float x = static_cast<float>(std::cos(e) * std::cos(a));
    const float y = static_cast<float>(std::cos(e) * std::sin(a));
    const float z = static_cast<float>(std::sin(e));
    std::vector<float> left(static_cast<size_t>(sofa.length));
    std::vector<float> right(static_cast<size_t>(sofa.length));
    float delayLeftS = 0.0f;
    float delayRightS = 0.0f;
    mysofa_getfilter_float(sofa.easy, x, y, z, left.data(), right.data(), &delayLeftS,
                           &delayRightS);
    const int shift = static_cast<int>(std::lround(delayLeftS * kSampleRateHz));
    if (shift > 0) {
        left.insert(left.begin(), static_cast<size_t>(shift), 0.0f);
        left.resize(static_cast<size_t>(sofa.length));
    }
    return left;
}

int Onset(const std::vector<float>& response) {
    float peak = 0.0f;
    for (float v : response) {
        peak = std::max(peak, std::fabs(v));
    }
    for (size_t i = 0; i < response.size(); ++i) {
        if (std::fabs(response[i]) >= kOnsetShare * peak) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// The largest magnitude of the filter's frequency response over kResponsePoints frequencies.
double PeakMagnitude(const std::vector<double>& taps, const std::vector<double>& cosines,
                     const std::vector<double>& sines) {
    const int period = 2 * kResponsePoints;
    double peak = 0.0;
    for (int f = 0; f <= kResponsePoints; ++f) {
        double re = 0.0;
        double im = 0.0;
        for (int k = 0; k < kTapCount; ++k) {
            const size_t phase = static_cast<size_t>((f * k) % period);
            re += taps[static_cast<size_t>(k)] * cosines[phase];
            im -= taps[static_cast<size_t>(k)] * sines[phase];
        }
        peak = std::max(peak, std::sqrt(re * re + im * im));
    }
    return peak;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hrtfgen <measurements.sofa> <output.cpp>\n");
        return 2;
    }
    Sofa sofa(argv[1]);

    std::vector<std::vector<float>> responses;
    for (int r = 0; r < kZil22050RingCount; ++r) {
        const double elevation = -90.0 + 180.0 / (kZil22050RingCount - 1) * r;
        for (int k = 0; k < kZil22050RingAzimuths[r]; ++k) {
            responses.push_back(
                LeftResponse(sofa, 360.0 * k / kZil22050RingAzimuths[r], elevation));
        }
    }

    int start = sofa.length;
    for (const auto& response : responses) {
        start = std::min(start, Onset(response));
    }
    start = std::max(0, start - kLeadTaps);

    std::vector<double> window(kTapCount, 1.0);
    for (int k = 0; k < kFadeTaps; ++k) {
        const double t = (k + 1.0) / (kFadeTaps + 1.0);
        window[static_cast<size_t>(kTapCount - kFadeTaps + k)] =
            0.5 * (1.0 + std::cos(std::numbers::pi * t));
    }
    std::vector<std::vector<double>> filters;
    for (const auto& response : responses) {
        std::vector<double> taps(kTapCount, 0.0);
        for (int k = 0; k < kTapCount && start + k < sofa.length; ++k) {
            taps[static_cast<size_t>(k)] =
                response[static_cast<size_t>(start + k)] * window[static_cast<size_t>(k)];
        }
        filters.push_back(taps);
    }

    const int period = 2 * kResponsePoints;
    std::vector<double> cosines(static_cast<size_t>(period));
    std::vector<double> sines(static_cast<size_t>(period));
    for (int i = 0; i < period; ++i) {
        cosines[static_cast<size_t>(i)] = std::cos(2.0 * std::numbers::pi * i / period);
        sines[static_cast<size_t>(i)] = std::sin(2.0 * std::numbers::pi * i / period);
    }
    double peak = 0.0;
    for (const auto& taps : filters) {
        peak = std::max(peak, PeakMagnitude(taps, cosines, sines));
    }

    // Q15 rounding may lift a response a little; the scale steps down until none passes 0 dB.
    std::vector<int> table;
    for (double scale = 0.995 / peak;; scale *= 0.998) {
        table.assign(static_cast<size_t>(kTapCount), 0);
        table[1] = 32767;
        double quantizedPeak = 0.0;
        for (const auto& taps : filters) {
            std::vector<double> rounded(kTapCount);
            for (int k = 0; k < kTapCount; ++k) {
                const long q = std::lround(taps[static_cast<size_t>(k)] * scale * 32768.0);
                const int value = static_cast<int>(std::clamp<long>(q, -32767, 32767));
                table.push_back(value);
                rounded[static_cast<size_t>(k)] = value / 32768.0;
            }
            quantizedPeak = std::max(quantizedPeak, PeakMagnitude(rounded, cosines, sines));
        }
        if (quantizedPeak <= 1.0) {
            std::fprintf(stderr,
                         "hrtfgen: %zu directions, window from tap %d, peak %.4f, scale %.4f\n",
                         filters.size(), start, quantizedPeak, scale);
            break;
        }
    }

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "hrtfgen: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "// The built-in HRTF set, written by tools/hrtfgen from the MIT KEMAR "
                 "measurements\n// (Gardner and Martin, MIT Media Laboratory, 1994). Do not "
                 "edit.\n#include \"orv_util/Zil22050Table.h\"\n\n"
                 "const int16_t kZil22050Taps[kZil22050FilterCount * kZil22050TapCount] = {\n");
    for (size_t i = 0; i < table.size(); ++i) {
        std::fprintf(out, "%d,%s", table[i], (i % kTapCount == kTapCount - 1) ? "\n" : "");
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
