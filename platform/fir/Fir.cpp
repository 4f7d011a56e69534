/*
 * Filters blocks of samples through a set of taps and carries the last inputs over to the next
 * block. Taps are stored in reverse, so a kernel walks taps and samples upwards together; for
 * 16-bit samples they are also packed in pairs and cut into chunks for the SIMD kernels. The
 * public functions forward to FirAccess, whose Run picks a kernel from one process-wide atomic
 * choice and hands it to Filter. Taps must be initialised before they are set and before a delay
 * line is bound to their length.
 */
#include "platform/fir/Fir.h"

#include "platform/fir/FirKernels.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::fir {

namespace {

constexpr int kQ15Limit = 32767;

// Nearest Q15 value of a tap, limited to +-32767: with -32768 excluded, two products of a pair
// always fit the 32-bit sums of the SIMD kernels. A tap that is not a number counts as 0.
int16_t ToQ15(float tap) {
    // For example, 0.5 becomes 16384, while 1.0 scales to 32768 and is limited to 32767.
    const double scaled = static_cast<double>(tap) * 32768.0;
    // Only NaN differs from itself. It has to be caught here, because both limit checks below are
    // false for it and it would reach lround.
    if (!(scaled == scaled)) {
        return 0;
    }
    if (scaled >= kQ15Limit) {
        return kQ15Limit;
    }
    if (scaled <= -kQ15Limit) {
        return -kQ15Limit;
    }
    return static_cast<int16_t>(std::lround(scaled));
}

Kernel BestKernel() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return Kernel::Avx2;
    }
    if (__builtin_cpu_supports("sse2")) {
        return Kernel::Sse2;
    }
    return Kernel::Scalar;
}

// The local static is initialised once, on first use, even when several threads arrive together.
std::atomic<Kernel>& ChosenKernel() {
    static std::atomic<Kernel> chosen{BestKernel()};
    return chosen;
}

} // namespace

// The one place that sees inside the records.
struct FirAccess {
    template <typename Sample>
    static void Bind(int tapCount, Sample* values, DelayLine<Sample>& line) {
        // All of the line's memory is obtained here, which lets Filter run without allocating.
        line.values_ = values;
        line.length_ = tapCount;
        // The history plus up to tapCount inputs of a block, and one sample for the lead tap.
        line.scratch_.assign(static_cast<size_t>(2 * tapCount + 2), Sample{});
        std::fill(values, values + tapCount, Sample{});
    }

    // The scratch buffer needs no clearing, as Filter overwrites the part it uses before a kernel
    // reads it.
    template <typename Sample> static void Clear(DelayLine<Sample>& line) {
        std::fill(line.values_, line.values_ + line.length_, Sample{});
    }

    // Lines the histories up at their newest sample. With equal lengths everything is copied;
    // where asserts are compiled out, a history of 3 copied into one of 5 leaves two zeros in
    // front, and one of 5 copied into 3 loses its two oldest.
    template <typename Sample>
    static void Copy(const DelayLine<Sample>& from, DelayLine<Sample>& to) {
        assert(from.length_ == to.length_ && "delay lines of different lengths");
        const int kept = std::min(from.length_, to.length_);
        const int missing = to.length_ - kept;
        std::fill(to.values_, to.values_ + missing, Sample{});
        std::copy(from.values_ + from.length_ - kept, from.values_ + from.length_,
                  to.values_ + missing);
    }

    // Runs a kernel over the block: first the outputs whose inputs reach into the history,
    // through the scratch buffer, then the rest straight from the input. kernel(src, out, count)
    // computes out[m] = sum over j < paddedCount of rev[j] x src[m + j].
    template <typename Sample, typename Run>
    static void Filter(DelayLine<Sample>& line, int paddedCount, const Sample* input,
                       Sample* output, int count, Run kernel) {
        const int tapCount = line.length_;
        if (count <= 0 || tapCount <= 0) {
            return;
        }
        // An output reaches back paddedCount - 1 inputs, so this many outputs need history. With 3
        // float taps and 5 inputs, head is 2: scratch holds h0 h1 h2 x0 x1, and the first kernel
        // call starts at h1 for output 0. The second call starts at x0 for output 2.
        const int head = std::min(count, paddedCount - 1);
        Sample* scratch = line.scratch_.data();
        std::copy(line.values_, line.values_ + tapCount, scratch);
        std::copy(input, input + head, scratch + tapCount);
        // With an odd 16-bit tap count the start moves back one sample, to h0, where the zero lead
        // tap cancels whatever it meets.
        kernel(scratch + (tapCount + 1 - paddedCount), output, head);
        if (count > head) {
            kernel(input + head - (paddedCount - 1), output + head, count - head);
        }
        // The history is updated last, from input again, which is why output must not share its
        // memory.
        if (count >= tapCount) {
            std::copy(input + count - tapCount, input + count, line.values_);
            return;
        }
        // The ranges overlap, hence memmove. With 4 taps and 1 input, h0 h1 h2 h3 becomes h1 h2 h3
        // x0.
        std::memmove(line.values_, line.values_ + count,
                     static_cast<size_t>(tapCount - count) * sizeof(Sample));
        std::copy(input, input + count, line.values_ + tapCount - count);
    }

    static void Init(float* storage, int tapCount, FloatTaps& taps) {
        taps.storage_ = storage;
        taps.tapCount_ = tapCount;
        taps.reversed_.assign(static_cast<size_t>(tapCount), 0.0f);
    }

    // Writes into reversed_ at the size Init gave it, without growing it.
    static void Set(const float* values, FloatTaps& taps) {
        std::copy(values, values + taps.tapCount_, taps.storage_);
        std::reverse_copy(values, values + taps.tapCount_, taps.reversed_.begin());
    }

    static void Init(float* storage, int tapCount, Q15Taps& taps) {
        taps.storage_ = storage;
        taps.tapCount_ = tapCount;
        // An odd count gains one tap so that the taps split evenly into pairs: 5 becomes 6, 4
        // stays 4.
        taps.paddedCount_ = tapCount + (tapCount % 2);
        taps.reversed_.assign(static_cast<size_t>(taps.paddedCount_), 0);
        taps.pairs_.assign(static_cast<size_t>(taps.paddedCount_ / 2), 0);
        taps.chunkEnds_.clear();
        // Set adds at most one end per pair, so this room is enough and Set does not allocate.
        taps.chunkEnds_.reserve(taps.pairs_.size());
    }

    static void Set(const float* values, Q15Taps& taps) {
        const int lead = taps.paddedCount_ - taps.tapCount_;
        std::copy(values, values + taps.tapCount_, taps.storage_);
        for (int k = 0; k < taps.tapCount_; ++k) {
            // With 3 taps, lead is 1: tap 0 goes to index 3 and tap 2 to index 1. Index 0 keeps
            // the zero from Init.
            taps.reversed_[static_cast<size_t>(lead + taps.tapCount_ - 1 - k)] = ToQ15(values[k]);
        }
        // A chunk of pairs ends before its sum of |tap| x 32768 could pass the 32-bit limit.
        taps.chunkEnds_.clear();
        int64_t bound = 0;
        const int pairCount = static_cast<int>(taps.pairs_.size());
        for (int p = 0; p < pairCount; ++p) {
            const int16_t first = taps.reversed_[static_cast<size_t>(2 * p)];
            const int16_t second = taps.reversed_[static_cast<size_t>(2 * p + 1)];
            // Going through uint16_t stops a negative first tap from spreading its sign over the
            // upper half: -1 and 2 pack to 0x0002FFFF.
            taps.pairs_[static_cast<size_t>(p)] =
                static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(first)) |
                                     (static_cast<uint32_t>(static_cast<uint16_t>(second)) << 16));
            // 32768 is the largest magnitude of a sample. A single pair gives at most 65534 x
            // 32768 = 2147418112, which still fits, so a chunk is never empty.
            const int64_t pairBound = (int64_t{std::abs(first)} + std::abs(second)) * 32768;
            if (bound + pairBound > INT32_MAX) {
                // Ends are exclusive: pair p opens the next chunk. Three pairs of taps of 16384
                // each have a bound of 1073741824, two of which exceed the limit by one, so the
                // ends are 1, 2, 3.
                taps.chunkEnds_.push_back(p);
                bound = 0;
            }
            bound += pairBound;
        }
        // Closes the last chunk; without it the SIMD kernels would leave out the pairs after the
        // previous end.
        taps.chunkEnds_.push_back(pairCount);
    }

    static void Run(const FloatTaps& taps, FloatDelayLine& line, const float* input, float* output,
                    int count) {
        assert(line.length_ == taps.tapCount_ && "delay line bound for another length");
        const float* rev = taps.reversed_.data();
        const int tapCount = taps.tapCount_;
        // The choice is read once per call, so a block is filtered by one kernel throughout.
        // Relaxed order is enough because no other data is published with it.
        switch (ChosenKernel().load(std::memory_order_relaxed)) {
        case Kernel::Scalar:
            return Filter(line, tapCount, input, output, count,
                          [&](const float* src, float* out, int n) {
                              detail::FloatKernelScalar(rev, tapCount, src, out, n);
                          });
        case Kernel::Sse2:
            return Filter(line, tapCount, input, output, count,
                          [&](const float* src, float* out, int n) {
                              detail::FloatKernelSse2(rev, tapCount, src, out, n);
                          });
        case Kernel::Avx2:
            return Filter(line, tapCount, input, output, count,
                          [&](const float* src, float* out, int n) {
                              detail::FloatKernelAvx2(rev, tapCount, src, out, n);
                          });
        }
    }

    static void Run(const Q15Taps& taps, Q15DelayLine& line, const int16_t* input, int16_t* output,
                    int count) {
        assert(line.length_ == taps.tapCount_ && "delay line bound for another length");
        // The plan only points into the tap state, which must not be set again while a block is
        // being filtered.
        const detail::Q15Plan plan{taps.reversed_.data(), taps.paddedCount_, taps.pairs_.data(),
                                   taps.chunkEnds_.data(),
                                   static_cast<int>(taps.chunkEnds_.size())};
        switch (ChosenKernel().load(std::memory_order_relaxed)) {
        case Kernel::Scalar:
            return Filter(line, taps.paddedCount_, input, output, count,
                          [&](const int16_t* src, int16_t* out, int n) {
                              detail::Q15KernelScalar(plan, src, out, n);
                          });
        case Kernel::Sse2:
            return Filter(line, taps.paddedCount_, input, output, count,
                          [&](const int16_t* src, int16_t* out, int n) {
                              detail::Q15KernelSse2(plan, src, out, n);
                          });
        case Kernel::Avx2:
            return Filter(line, taps.paddedCount_, input, output, count,
                          [&](const int16_t* src, int16_t* out, int n) {
                              detail::Q15KernelAvx2(plan, src, out, n);
                          });
        }
    }
};

template <typename Sample> DelayLine<Sample>& DelayLine<Sample>::operator=(const DelayLine& other) {
    if (this != &other) {
        FirAccess::Copy(other, *this);
    }
    return *this;
}

// The assignment operator is defined in this source file, so it has to be instantiated here for
// both sample types.
template class DelayLine<float>;
template class DelayLine<int16_t>;

void InitTaps(float* storage, int tapCount, FloatTaps& taps) {
    FirAccess::Init(storage, tapCount, taps);
}
void InitTaps(float* storage, int tapCount, Q15Taps& taps) {
    FirAccess::Init(storage, tapCount, taps);
}
void SetTaps(const float* values, FloatTaps& taps) {
    FirAccess::Set(values, taps);
}
void SetTaps(const float* values, Q15Taps& taps) {
    FirAccess::Set(values, taps);
}

// Takes the length from the taps, so InitTaps has to have run on them first.
void InitDelayLine(const FloatTaps& taps, float* values, FloatDelayLine& line) {
    FirAccess::Bind(taps.TapCount(), values, line);
}
void InitDelayLine(const Q15Taps& taps, int16_t* values, Q15DelayLine& line) {
    FirAccess::Bind(taps.TapCount(), values, line);
}
void ClearDelayLine(const FloatTaps& /*taps*/, FloatDelayLine& line) {
    FirAccess::Clear(line);
}
void ClearDelayLine(const Q15Taps& /*taps*/, Q15DelayLine& line) {
    FirAccess::Clear(line);
}

void FilterBlock(const FloatTaps& taps, FloatDelayLine& line, const float* input, float* output,
                 int count) {
    FirAccess::Run(taps, line, input, output, count);
}
// The sums are exact and the history carries over, so cutting a signal into blocks of other sizes
// gives the same outputs.
void FilterBlock(const Q15Taps& taps, Q15DelayLine& line, const int16_t* input, int16_t* output,
                 int count) {
    FirAccess::Run(taps, line, input, output, count);
}

bool KernelSupported(Kernel kernel) {
    switch (kernel) {
    case Kernel::Scalar:
        return true;
    case Kernel::Sse2:
        return __builtin_cpu_supports("sse2");
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2");
    }
    return false;
}

Kernel ActiveKernel() {
    return ChosenKernel().load();
}

bool UseKernel(Kernel kernel) {
    // Checked before the store, since the next block on any thread would run the chosen
    // instructions.
    if (!KernelSupported(kernel)) {
        return false;
    }
    ChosenKernel().store(kernel);
    return true;
}

} // namespace platform::fir
