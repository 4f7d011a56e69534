#pragma once
// How loud one known sound in a recording is against everything else: its share of the
// recording fitted by least squares as a short filter on each channel (which takes in the
// engine's volume and pan and, for a placed sound, its HRTF and the ears' delay); what the fit
// leaves is the rest of the mix. The loudness itself comes from tools/soundgen/Loudness.h.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace heard {

// The known sound as it sounds in channel from offset on: the filter of taps samples (the first
// lead of them before the offset) that best makes the known sound into the channel there, in the
// least-squares sense, applied to it. The part covers the known sound's length from the offset;
// samples outside the channel count as silence.
inline std::vector<double> FittedShare(const std::vector<double>& channel, std::size_t offset,
                                       const std::vector<double>& known, int lead, int taps) {
    const std::size_t n = known.size();
    const auto at = [&](long long i) {
        return i >= 0 && static_cast<std::size_t>(i) < channel.size()
                   ? channel[static_cast<std::size_t>(i)]
                   : 0.0;
    };
    const auto k = static_cast<std::size_t>(taps);
    // Normal equations: the known sound's autocorrelation (Toeplitz) against its correlation
    // with the channel at each tap's delay.
    std::vector<double> r(k, 0.0);
    for (std::size_t lag = 0; lag < k; ++lag) {
        for (std::size_t m = 0; m + lag < n; ++m) {
            r[lag] += known[m] * known[m + lag];
        }
    }
    std::vector<std::vector<double>> a(k, std::vector<double>(k + 1, 0.0));
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j < k; ++j) {
            a[i][j] = r[i > j ? i - j : j - i];
        }
        a[i][i] += 1e-9 * r[0]; // keeps a silent known sound solvable
        const long long delay = static_cast<long long>(offset) + static_cast<long long>(i) - lead;
        for (std::size_t m = 0; m < n; ++m) {
            a[i][k] += known[m] * at(delay + static_cast<long long>(m));
        }
    }
    // Gaussian elimination with partial pivoting.
    for (std::size_t col = 0; col < k; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < k; ++row) {
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) {
                pivot = row;
            }
        }
        std::swap(a[col], a[pivot]);
        for (std::size_t row = col + 1; row < k; ++row) {
            const double f = a[col][col] != 0.0 ? a[row][col] / a[col][col] : 0.0;
            for (std::size_t c = col; c <= k; ++c) {
                a[row][c] -= f * a[col][c];
            }
        }
    }
    std::vector<double> h(k, 0.0);
    for (std::size_t i = k; i-- > 0;) {
        double sum = a[i][k];
        for (std::size_t j = i + 1; j < k; ++j) {
            sum -= a[i][j] * h[j];
        }
        h[i] = a[i][i] != 0.0 ? sum / a[i][i] : 0.0;
    }
    // The share over the known sound's length from the offset: sample t of it is the filter
    // over the known sound around t + lead.
    std::vector<double> share(n, 0.0);
    for (std::size_t t = 0; t < n; ++t) {
        for (std::size_t i = 0; i < k; ++i) {
            const long long m = static_cast<long long>(t) - static_cast<long long>(i) + lead;
            if (m >= 0 && static_cast<std::size_t>(m) < n) {
                share[t] += h[i] * known[static_cast<std::size_t>(m)];
            }
        }
    }
    return share;
}

} // namespace heard
