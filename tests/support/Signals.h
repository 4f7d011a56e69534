#pragma once
// Signals for tests and benchmarks: white noise from a seed, the same samples for the same seed on
// every run, and the FFT that measurements on heard signals are built on.
//
// Thread safety: plain functions of their arguments.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// count samples of white noise evenly spread over -amplitude..amplitude.
std::vector<std::int16_t> WhiteNoise(std::size_t count, int amplitude, unsigned seed);

// count samples of white noise none of which is 0 (magnitudes 1..amplitude, either sign), so
// that a sound's first sample is where its sound begins and a gap in it is unmistakable. For
// interleaved channels, count is frames times channels.
std::vector<std::int16_t> NonZeroNoise(std::size_t count, int amplitude, unsigned seed);

// The discrete Fourier transform of x in place (the inverse one, unscaled, when inverse is set);
// the size of x is a power of two.
void Fft(std::vector<std::complex<double>>& x, bool inverse = false);
void Fft(std::vector<std::complex<float>>& x, bool inverse = false);

} // namespace testsupport
