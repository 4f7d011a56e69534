#pragma once
// Measurements on rendered signals: cross-correlation lag and band levels.

#include "tests/support/Signals.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace hrtftest {

// The lag in samples (fractional, by a parabola through the peak) at which b best matches a:
// positive when b comes later than a.
inline double LagSamples(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int maxLag) {
    // Staying maxLag away from both ends keeps the indices valid and gives each lag the same
    // number of products; b must be at least as long as a. A negative lag wraps as size_t and the
    // addition wraps it back: i = 5, lag = -2 reads b[3].
    auto correlation = [&](int lag) {
        double sum = 0.0;
        for (size_t i = static_cast<size_t>(maxLag); i + static_cast<size_t>(maxLag) < a.size();
             ++i) {
            sum += static_cast<double>(a[i]) * b[i + static_cast<size_t>(lag)];
        }
        return sum;
    };
    int best = -maxLag;
    double bestValue = correlation(best);
    for (int lag = -maxLag + 1; lag <= maxLag; ++lag) {
        const double value = correlation(lag);
        if (value > bestValue) {
            best = lag;
            bestValue = value;
        }
    }
    if (best == -maxLag || best == maxLag) {
        return best;
    }
    const double before = correlation(best - 1);
    const double after = correlation(best + 1);
    const double curvature = before - 2.0 * bestValue + after;
    // With 6, 10 and 8 around the peak, curvature is -6 and the shift 0.5 * (6 - 8) / -6 = +0.17,
    // towards the larger neighbour.
    return curvature < 0.0 ? best + 0.5 * (before - after) / curvature : best;
}

// Power spectrum averaged over Hann-windowed segments of 1024 samples (bin width rate / 1024).
inline std::vector<double> PowerSpectrum(const std::vector<int16_t>& x) {
    constexpr size_t kSegment = 1024;
    std::vector<double> power(kSegment / 2 + 1, 0.0);
    for (size_t start = 0; start + kSegment <= x.size(); start += kSegment / 2) {
        std::vector<std::complex<double>> segment(kSegment);
        for (size_t i = 0; i < kSegment; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kSegment);
            segment[i] = hann * x[start + i];
        }
        testsupport::Fft(segment);
        for (size_t k = 0; k < power.size(); ++k) {
            power[k] += std::norm(segment[k]);
        }
    }
    return power;
}

// Level in dB of the power between two frequencies.
inline double BandLevelDb(const std::vector<double>& power, double rateHz, double lowHz,
                          double highHz) {
    const double binHz = rateHz / (2.0 * (power.size() - 1));
    // Keeps the logarithm finite: a band without power gives -300 dB.
    double sum = 1e-30;
    for (size_t k = 0; k < power.size(); ++k) {
        const double f = k * binHz;
        if (f >= lowHz && f < highHz) {
            sum += power[k];
        }
    }
    return 10.0 * std::log10(sum);
}

} // namespace hrtftest
