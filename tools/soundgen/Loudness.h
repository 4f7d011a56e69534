#pragma once
// The loudness of ITU-R BS.1770 (as EBU R 128 meters read it): K-weighting, blocks of 400 ms a
// quarter apart, the absolute gate at -70 LUFS and the relative gate 10 LU under the mean of
// the blocks that pass it. Shared by the sound generator, which sets levels by it, and the
// tests, which measure the game's mix by it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace loudness {

// A second-order filter section, run in place.
struct Biquad {
    double b0, b1, b2, a1, a2;
    void Run(std::vector<double>& x) const {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& s : x) {
            const double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = s;
            y2 = y1;
            y1 = y;
            s = y;
        }
    }
};

// The K-weighting of BS.1770 at the rate: the head's high shelf, then the low cut. The
// analogue prototypes' constants give the standard's coefficients at 48 kHz.
inline std::vector<double> KWeighted(std::vector<double> x, int rateHz) {
    const double fs = static_cast<double>(rateHz);
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / fs);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        Biquad{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
               (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0}
            .Run(x);
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / fs);
        const double a0 = 1.0 + k / q + k * k;
        Biquad{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0}.Run(x);
    }
    return x;
}

// Integrated loudness in LUFS of the channels (each weighted 1, as left and right are), or
// -70 when every block is under the absolute gate. A part shorter than a block is one block.
inline double IntegratedLoudness(const std::vector<std::vector<double>>& channels, int rateHz) {
    constexpr double kAbsoluteGate = -70.0;
    if (channels.empty() || channels[0].empty()) {
        return kAbsoluteGate;
    }
    const std::size_t length = channels[0].size();
    const std::size_t block = std::min(length, static_cast<std::size_t>(rateHz * 4 / 10));
    const std::size_t hop = std::max<std::size_t>(1, block / 4);
    std::vector<std::vector<double>> weighted;
    for (const std::vector<double>& c : channels) {
        weighted.push_back(KWeighted(c, rateHz));
    }
    auto loudness = [](double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); };
    std::vector<double> blocks; // mean square summed over the channels
    for (std::size_t start = 0; start + block <= length; start += hop) {
        double sum = 0.0;
        for (const std::vector<double>& c : weighted) {
            double energy = 0.0;
            for (std::size_t i = start; i < start + block; ++i) {
                energy += c[i] * c[i];
            }
            sum += energy / static_cast<double>(block);
        }
        blocks.push_back(sum);
    }
    auto gatedMean = [&](double gate) {
        double sum = 0.0;
        int count = 0;
        for (double z : blocks) {
            if (z > 0.0 && loudness(z) > gate) {
                sum += z;
                ++count;
            }
        }
        return count > 0 ? sum / count : 0.0;
    };
    const double absolute = gatedMean(kAbsoluteGate);
    if (absolute <= 0.0) {
        return kAbsoluteGate;
    }
    const double relative = gatedMean(loudness(absolute) - 10.0);
    return relative > 0.0 ? loudness(relative) : kAbsoluteGate;
}

} // namespace loudness
