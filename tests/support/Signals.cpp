/*
 * Generates repeatable noise from a seeded generator and computes an in-place radix-2 Fourier
 * transform. Both Fft overloads run the same template, which first reorders the samples and then
 * merges ever longer blocks.
 */
#include "tests/support/Signals.h"

#include <numbers>
#include <random>
#include <utility>

namespace testsupport {

std::vector<std::int16_t> WhiteNoise(std::size_t count, int amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(-amplitude, amplitude);
    std::vector<std::int16_t> samples(count);
    for (std::int16_t& s : samples) {
        s = static_cast<std::int16_t>(sample(random));
    }
    return samples;
}

std::vector<std::int16_t> NonZeroNoise(std::size_t count, int amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> magnitude(1, amplitude);
    std::vector<std::int16_t> samples(count);
    for (std::int16_t& s : samples) {
        // The sign is drawn before the magnitude, so each sample takes separate draws; changing
        // that order would change the samples a seed gives.
        s = static_cast<std::int16_t>(random() % 2 == 0 ? magnitude(random) : -magnitude(random));
    }
    return samples;
}

namespace {

// The turns are kept in double for either sample type, so a float transform loses nothing to
// the rounding of its twiddles.
template <typename Real> void Transform(std::vector<std::complex<Real>>& x, bool inverse) {
    const std::size_t n = x.size();
    // j follows i with its bits reversed, by adding one from the top bit down. With n = 8, i = 3
    // gives j = 6, so 3 and 6 trade places; at i = 6, j is 3 and the i < j test keeps them from
    // being swapped back.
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
    // Each pass joins pairs of transformed halves into blocks of len. Nothing divides by n, so a
    // forward and then an inverse run returns the input times n.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step = std::polar(1.0, angle);
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                // u and v are copies because the next two writes overwrite both inputs.
                const std::complex<Real> u = x[i + k];
                const std::complex<Real> v = x[i + k + len / 2] * std::complex<Real>(w);
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

void Fft(std::vector<std::complex<double>>& x, bool inverse) {
    Transform(x, inverse);
}

void Fft(std::vector<std::complex<float>>& x, bool inverse) {
    Transform(x, inverse);
}

} // namespace testsupport
