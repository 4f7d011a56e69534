#pragma once
// FIR filters of the HRTF databases and renderers, in two families: float samples with float taps,
// and 16-bit samples with taps held in Q15.
//
// Sections: tap states; delay lines; set-up and block filtering; kernel choice.
//
// A tap state holds one filter. It is set up once (on the thread that builds a database) and only
// read afterwards, so any number of delay lines on any threads may filter with it at once. A delay
// line holds one channel's input history; it serves one thread at a time. A delay line may filter
// with any tap state of its length, a different one from block to block.
//
// 16-bit family: taps are rounded to the nearest Q15 value and limited to +-32767/32768; products
// are summed exactly, the sum is rounded (half up) back to the sample scale and the output
// saturates at the 16-bit limits. The SIMD kernels give results bit-identical to the scalar one.

#include <cstdint>
#include <vector>

namespace platform::fir {

struct FirAccess;

// ---- Tap states -------------------------------------------------------------------------------

// One float filter. Copyable; a copy refers to the same tap storage.
class FloatTaps {
public:
    int TapCount() const { return tapCount_; }
    // Tap k as set, tap 0 first; k < TapCount().
    float Tap(int k) const { return storage_[k]; }

private:
    friend struct FirAccess;
    float* storage_ = nullptr; // the caller's tapCount floats; outlives the state
    int tapCount_ = 0;
    std::vector<float> reversed_; // tap T-1 first: the kernels' form
};

// One 16-bit filter: the taps given in float, kept in Q15.
class Q15Taps {
public:
    int TapCount() const { return tapCount_; }
    // Tap k as given, and in Q15 (value x 32768); tap 0 first, k < TapCount().
    float Tap(int k) const { return storage_[k]; }
    int16_t Q15Tap(int k) const { return reversed_[paddedCount_ - 1 - k]; }

private:
    friend struct FirAccess;
    float* storage_ = nullptr; // the caller's tapCount floats: the taps as given
    int tapCount_ = 0;
    int paddedCount_ = 0;           // tapCount rounded up to even; the extra tap leads and is 0
    std::vector<int16_t> reversed_; // paddedCount taps: the lead, then tap T-1 down to tap 0
    std::vector<int32_t> pairs_;    // reversed_ two by two, first of a pair in the low half
    std::vector<int> chunkEnds_;    // pair counts after which a 32-bit partial sum cannot overflow
};

// ---- Delay lines ------------------------------------------------------------------------------

// One channel's input history, bound to caller-owned values. Copy assignment is deep: the target
// takes the source's history into its own values and then continues independently of it.
template <typename Sample> class DelayLine {
public:
    DelayLine() = default;
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine& other);

    int Length() const { return length_; }
    // Input i of the history, 0 the oldest; i < Length().
    Sample History(int i) const { return values_[i]; }

private:
    friend struct FirAccess;
    Sample* values_ = nullptr; // the caller's Length() samples, oldest first
    int length_ = 0;
    std::vector<Sample> scratch_; // history and the head of a block, for the first outputs
};

using FloatDelayLine = DelayLine<float>;
using Q15DelayLine = DelayLine<int16_t>;

// ---- Set-up and block filtering ---------------------------------------------------------------

// Prepares a tap state for tapCount taps (>= 1) kept in storage (tapCount floats, owned by the
// caller, alive as long as the state). Allocates; throws std::bad_alloc.
void InitTaps(float* storage, int tapCount, FloatTaps& taps);
void InitTaps(float* storage, int tapCount, Q15Taps& taps);
// Gives the state its taps (TapCount() floats, tap 0 first); the caller may release them after.
void SetTaps(const float* values, FloatTaps& taps);
void SetTaps(const float* values, Q15Taps& taps);

// Binds a delay line to values (taps.TapCount() samples, owned by the caller) for filters of that
// length, and clears its history. Allocates; throws std::bad_alloc.
void InitDelayLine(const FloatTaps& taps, float* values, FloatDelayLine& line);
void InitDelayLine(const Q15Taps& taps, int16_t* values, Q15DelayLine& line);
// Clears the history: every past input becomes 0.
void ClearDelayLine(const FloatTaps& taps, FloatDelayLine& line);
void ClearDelayLine(const Q15Taps& taps, Q15DelayLine& line);

// output[i] = sum over k < TapCount() of tap[k] x input[i - k], inputs before the block taken
// from the history, for i < count; afterwards the history holds the block's last inputs. input
// and output are separate arrays; count >= 0. Allocates nothing. The line must have been bound
// for the taps' length.
void FilterBlock(const FloatTaps& taps, FloatDelayLine& line, const float* input, float* output,
                 int count);
void FilterBlock(const Q15Taps& taps, Q15DelayLine& line, const int16_t* input, int16_t* output,
                 int count);

// ---- Kernel choice ----------------------------------------------------------------------------

enum class Kernel { Scalar, Sse2, Avx2 };

// Whether this processor can run the kernel.
bool KernelSupported(Kernel kernel);
// The kernel in use: the best the processor supports unless UseKernel chose another.
Kernel ActiveKernel();
// Makes FilterBlock use the kernel (for tests and benchmarks comparing them); an unsupported
// kernel is refused (false). Any thread; filtering already under way may finish on the old one.
bool UseKernel(Kernel kernel);

} // namespace platform::fir
