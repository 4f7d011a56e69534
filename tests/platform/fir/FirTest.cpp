/*
 * Checks the FIR filter's block kernels against slow direct sums computed here, in float and in
 * 16-bit fixed point. A Filter owns the storage its taps are bound to, and a Channel owns the
 * delay values its line is bound to. Blocked sends a signal through FilterBlock in chosen block
 * sizes, and the result must equal DirectFloat or DirectQ15 exactly. Other tests pin rounding,
 * saturation and what a delay line remembers when it is copied, cleared or given another filter.
 * The active kernel is state shared between tests, so those that change it hold a KernelGuard.
 */
#include "platform/fir/Fir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace fir = platform::fir;

namespace {

// Restores the processor's best kernel when a test that picked one ends.
class KernelGuard {
public:
    KernelGuard() : saved_(fir::ActiveKernel()) {}
    ~KernelGuard() { fir::UseKernel(saved_); }
    // A copy's destructor would restore the kernel a second time, possibly in the middle of a
    // test.
    KernelGuard(const KernelGuard&) = delete;
    KernelGuard& operator=(const KernelGuard&) = delete;

private:
    fir::Kernel saved_;
};

// Asks the processor first, so on a machine without AVX2 the loops over kernels just run fewer
// rounds.
std::vector<fir::Kernel> SupportedKernels() {
    std::vector<fir::Kernel> kernels;
    for (fir::Kernel k : {fir::Kernel::Scalar, fir::Kernel::Sse2, fir::Kernel::Avx2}) {
        if (fir::KernelSupported(k)) {
            kernels.push_back(k);
        }
    }
    return kernels;
}

// A filter with its storage, set up as a database sets one up.
template <typename Taps> struct Filter {
    explicit Filter(const std::vector<float>& values) : storage(values.size()) {
        // InitTaps binds the taps to the storage and its size, and SetTaps then writes the values
        // there, so the order matters and the storage must already have its full length.
        fir::InitTaps(storage.data(), static_cast<int>(values.size()), taps);
        fir::SetTaps(values.data(), taps);
    }
    std::vector<float> storage;
    Taps taps;
};

// A channel: delay values bound to a line, as a renderer sets them up.
template <typename Sample, typename Taps> struct Channel {
    // Holds one delay value per tap. The line is bound to them before it is cleared; a cleared
    // line stands for zero input before the signal starts, which is also what the direct sums
    // assume.
    explicit Channel(const Taps& taps) : values(static_cast<size_t>(taps.TapCount())) {
        fir::InitDelayLine(taps, values.data(), line);
        fir::ClearDelayLine(taps, line);
    }
    std::vector<Sample> values;
    fir::DelayLine<Sample> line;
};

using FloatChannel = Channel<float, fir::FloatTaps>;
using Q15Channel = Channel<int16_t, fir::Q15Taps>;

// Direct form of the filter over a whole signal: float sums run from the oldest input to the
// newest, as the library defines; 16-bit sums are exact, rounded half up and saturated.
std::vector<float> DirectFloat(const std::vector<float>& taps, const std::vector<float>& x) {
    const int t = static_cast<int>(taps.size());
    std::vector<float> y(x.size());
    for (int i = 0; i < static_cast<int>(x.size()); ++i) {
        float sum = 0.0f;
        // Float addition rounds at every step, so only the same order of adding allows an exact
        // comparison. With three taps and i = 1, k = 2 adds tap 2 times zero, k = 1 adds tap 1
        // times x[0], and k = 0 adds tap 0 times x[1].
        for (int k = t - 1; k >= 0; --k) {
            sum = sum + taps[static_cast<size_t>(k)] *
                            (i - k >= 0 ? x[static_cast<size_t>(i - k)] : 0.0f);
        }
        y[static_cast<size_t>(i)] = sum;
    }
    return y;
}

std::vector<int16_t> DirectQ15(const fir::Q15Taps& taps, const std::vector<int16_t>& x) {
    const int t = taps.TapCount();
    std::vector<int16_t> y(x.size());
    for (int i = 0; i < static_cast<int>(x.size()); ++i) {
        // Needs 64 bits: 64 taps of 32767 times samples of -32768 reach about -6.9e10, far outside
        // the 32-bit range.
        int64_t sum = 0;
        for (int k = 0; k < t; ++k) {
            sum += (i - k >= 0) ? int64_t{taps.Q15Tap(k)} * x[static_cast<size_t>(i - k)] : 0;
        }
        // Adding half of 32768 before the shift, which rounds down, sends halves upwards: a sum of
        // 16384 (0.5) gives 1, and -16384 (-0.5) gives 0.
        const int64_t r = (sum + 16384) >> 15;
        // The clamp comes before the narrowing cast, which would otherwise wrap: 65532 would turn
        // into -4.
        y[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::clamp<int64_t>(r, INT16_MIN, INT16_MAX));
    }
    return y;
}

// Runs a signal through one channel in blocks of the given sizes, cycling through them.
template <typename Sample, typename Taps>
std::vector<Sample> Blocked(const Taps& taps, const std::vector<Sample>& x,
                            const std::vector<int>& sizes) {
    // A new channel for each run, so no history leaks from one block pattern or kernel into the
    // next.
    Channel<Sample, Taps> channel(taps);
    std::vector<Sample> y(x.size());
    size_t at = 0;
    for (size_t b = 0; at < x.size(); ++b) {
        // The last block is cut to what is left: 3000 samples in blocks of 1024 run as 1024, 1024
        // and 952.
        const int n = std::min<int>(sizes[b % sizes.size()], static_cast<int>(x.size() - at));
        fir::FilterBlock(taps, channel.line, x.data() + at, y.data() + at, n);
        at += static_cast<size_t>(n);
    }
    return y;
}

// The same count, scale and seed give the same taps within a run, so a test can call this again
// instead of keeping the values.
std::vector<float> RandomTaps(int count, float scale, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-scale, scale);
    std::vector<float> taps(static_cast<size_t>(count));
    for (float& t : taps) {
        t = dist(gen);
    }
    return taps;
}

std::vector<int16_t> RandomSamples(size_t count, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(INT16_MIN, INT16_MAX);
    std::vector<int16_t> x(count);
    for (int16_t& s : x) {
        s = static_cast<int16_t>(dist(gen));
    }
    // Full-scale runs drive the sums to their limits.
    for (size_t i = 100; i < 200 && i < count; ++i) {
        // Alternates in runs of ten: samples 100 to 109 are 32767, 110 to 119 are -32768, and so
        // on up to 199.
        x[i] = (i / 10) % 2 ? INT16_MIN : INT16_MAX;
    }
    return x;
}

// Besides the engine's block, sizes around the kernels' vector widths (8, 16, 32 outputs).
const std::vector<std::vector<int>> kBlockPatterns = {
    {1024}, {1}, {3, 58, 59, 60, 7}, {17, 1000}, {15, 16, 31, 33, 47, 8, 9}};

// Compares floats without a tolerance, so the kernels must agree with each other as well as with
// the direct form, whatever the block sizes.
TEST(FirFloat, BlocksMatchDirectFormForEveryKernel) {
    KernelGuard guard;
    for (int tapCount : {1, 2, 7, 59, 64}) {
        const std::vector<float> values = RandomTaps(tapCount, 1.0f, 10u + tapCount);
        Filter<fir::FloatTaps> filter(values);
        std::vector<float> x(3000);
        std::mt19937 gen(5);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (float& s : x) {
            s = dist(gen);
        }
        const std::vector<float> expected = DirectFloat(values, x);
        for (fir::Kernel kernel : SupportedKernels()) {
            ASSERT_TRUE(fir::UseKernel(kernel));
            for (const auto& sizes : kBlockPatterns) {
                EXPECT_EQ(Blocked(filter.taps, x, sizes), expected)
                    << "taps " << tapCount << " kernel " << static_cast<int>(kernel);
            }
        }
    }
}

TEST(FirQ15, BlocksMatchExactSumsForEveryKernel) {
    KernelGuard guard;
    // Large taps make the sums overflow 32 bits and saturate; small ones stay in range.
    for (float scale : {0.02f, 0.5f, 1.0f}) {
        for (int tapCount : {1, 2, 7, 58, 59, 64}) {
            Filter<fir::Q15Taps> filter(RandomTaps(tapCount, scale, 20u + tapCount));
            const std::vector<int16_t> x = RandomSamples(3000, 7);
            // The reference reads back the taps already rounded to 16 bits, so this test judges
            // the sums alone; the rounding of taps has its own test.
            const std::vector<int16_t> expected = DirectQ15(filter.taps, x);
            for (fir::Kernel kernel : SupportedKernels()) {
                ASSERT_TRUE(fir::UseKernel(kernel));
                for (const auto& sizes : kBlockPatterns) {
                    EXPECT_EQ(Blocked(filter.taps, x, sizes), expected)
                        << "taps " << tapCount << " scale " << scale << " kernel "
                        << static_cast<int>(kernel);
                }
            }
        }
    }
}

// A tap is scaled by 32768, rounded with halves going away from zero, and held between -32767 and
// 32767. So -1.0 gives -32767 and not -32768, and NaN gives 0.
TEST(FirQ15, TapsRoundToNearestAndStayInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float tap;
        int16_t q15;
    } cases[] = {
        {0.0f, 0},
        {0.25f * 32767.0f / 32768.0f, 8192}, // 8191.75
        {0.5f / 32768.0f, 1},                // half-way goes away from zero
        {-0.5f / 32768.0f, -1},
        {0.49f / 32768.0f, 0},
        {32767.0f / 32768.0f, 32767},
        {1.0f, 32767},
        {-1.0f, -32767},
        {4.0f, 32767},
        {-inf, -32767},
        {nan, 0},
    };
    for (const auto& c : cases) {
        Filter<fir::Q15Taps> filter({c.tap});
        EXPECT_EQ(filter.taps.Q15Tap(0), c.q15) << c.tap;
        // Compares bytes because NaN never equals itself; the check also shows that the storage
        // keeps the float value, not the rounded one.
        EXPECT_EQ(std::memcmp(&filter.storage[0], &c.tap, sizeof(float)), 0)
            << "the taps as given are kept";
    }
}

// The 16-bit taps enter the sums, not the floats: 1.0 becomes 32767, so two full-scale samples
// give 65532 rather than 65534. In the last case 1234 * 32767 / 32768 is about 1233.96, which
// rounds back to 1234.
TEST(FirQ15, OutputRoundsHalfUpAndSaturates) {
    const struct {
        std::vector<float> taps;
        std::vector<int16_t> input;
        int16_t last;
    } cases[] = {
        {{0.5f}, {1}, 1},                               // 16384 / 32768 = 0.5 rounds up
        {{0.5f}, {-1}, 0},                              // -0.5 rounds up to 0
        {{0.5f}, {3}, 2},                               // 1.5 rounds up
        {{1.0f, 1.0f}, {32767, 32767}, 32767},          // 65532 saturates
        {{1.0f, 1.0f}, {-32768, -32768}, -32768},       // -65534 saturates
        {{0.0f, 32767.0f / 32768.0f}, {1234, 5}, 1234}, // the delayed impulse
    };
    for (const auto& c : cases) {
        Filter<fir::Q15Taps> filter(c.taps);
        Q15Channel channel(filter.taps);
        std::vector<int16_t> out(c.input.size());
        fir::FilterBlock(filter.taps, channel.line, c.input.data(), out.data(),
                         static_cast<int>(c.input.size()));
        // Only the last output is checked; the inputs before it are there to fill the history.
        EXPECT_EQ(out.back(), c.last);
    }
}

TEST(FirDelayLine, CopyContinuesIndependentlyOfItsSource) {
    Filter<fir::Q15Taps> filter(RandomTaps(59, 0.3f, 3));
    const std::vector<int16_t> first = RandomSamples(100, 1);
    const std::vector<int16_t> second = RandomSamples(100, 2);
    const std::vector<int16_t> third = RandomSamples(100, 3);
    std::vector<int16_t> out(100);
    std::vector<int16_t> outCopy(100);

    Q15Channel source(filter.taps);
    fir::FilterBlock(filter.taps, source.line, first.data(), out.data(), 100);
    Q15Channel copy(filter.taps);
    // Assignment must copy the delay values into the copy's own storage. If both lines shared one
    // array, the source's next block would change what the copy remembers.
    copy.line = source.line;
    EXPECT_NE(copy.values.data(), source.values.data());

    // The source goes on with other input; the copy must not see it.
    fir::FilterBlock(filter.taps, source.line, third.data(), out.data(), 100);
    fir::FilterBlock(filter.taps, copy.line, second.data(), outCopy.data(), 100);

    // The first 59-tap outputs for the second signal still reach back up to 58 samples into the
    // first, so the reference filters both joined together and only its second half is compared.
    std::vector<int16_t> both(first);
    both.insert(both.end(), second.begin(), second.end());
    const std::vector<int16_t> expected = DirectQ15(filter.taps, both);
    EXPECT_EQ(outCopy, std::vector<int16_t>(expected.begin() + 100, expected.end()));

    // By now `out` holds the source's second block, so the source is checked in the same way
    // against first plus third.
    std::vector<int16_t> sourceRun(first);
    sourceRun.insert(sourceRun.end(), third.begin(), third.end());
    const std::vector<int16_t> expectedSource = DirectQ15(filter.taps, sourceRun);
    EXPECT_EQ(out, std::vector<int16_t>(expectedSource.begin() + 100, expectedSource.end()));
}

// The 64 samples of the first run fill the whole history of a 59-tap filter. Without the clear,
// the first output of the second run would still include 58 old values of 0.75.
TEST(FirDelayLine, ClearForgetsTheHistory) {
    Filter<fir::FloatTaps> filter(RandomTaps(59, 1.0f, 4));
    FloatChannel channel(filter.taps);
    std::vector<float> x(64, 0.75f);
    std::vector<float> out(64);
    fir::FilterBlock(filter.taps, channel.line, x.data(), out.data(), 64);
    fir::ClearDelayLine(filter.taps, channel.line);
    fir::FilterBlock(filter.taps, channel.line, x.data(), out.data(), 64);
    EXPECT_EQ(out, DirectFloat(RandomTaps(59, 1.0f, 4), x));
}

TEST(FirDelayLine, HistoryCarriesAcrossAChangeOfFilter) {
    // A renderer switches a channel to another filter from one block to the next; the inputs of
    // the block before still count.
    Filter<fir::Q15Taps> a(RandomTaps(59, 0.3f, 5));
    // Has the same 59 taps as the first filter, so one delay line fits both.
    Filter<fir::Q15Taps> b(RandomTaps(59, 0.3f, 6));
    const std::vector<int16_t> x = RandomSamples(200, 9);
    Q15Channel channel(a.taps);
    std::vector<int16_t> out(100);
    fir::FilterBlock(a.taps, channel.line, x.data(), out.data(), 100);
    fir::FilterBlock(b.taps, channel.line, x.data() + 100, out.data(), 100);
    // The line keeps past inputs and not partial sums, so after the switch the output is what the
    // second filter would give had it run from the start.
    const std::vector<int16_t> expected = DirectQ15(b.taps, x);
    EXPECT_EQ(out, std::vector<int16_t>(expected.begin() + 100, expected.end()));
}

// A refused kernel must leave the active one in place. Where the processor has AVX2, only the
// selection of the scalar kernel is checked.
TEST(FirKernel, UnsupportedKernelIsRefused) {
    KernelGuard guard;
    EXPECT_TRUE(fir::UseKernel(fir::Kernel::Scalar));
    EXPECT_EQ(fir::ActiveKernel(), fir::Kernel::Scalar);
    if (!fir::KernelSupported(fir::Kernel::Avx2)) {
        EXPECT_FALSE(fir::UseKernel(fir::Kernel::Avx2));
        EXPECT_EQ(fir::ActiveKernel(), fir::Kernel::Scalar);
    }
}

} // namespace
