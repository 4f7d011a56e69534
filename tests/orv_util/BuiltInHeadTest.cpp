// The built-in set sounds like a head: white noise rendered through the 16-bit renderer reaches
// the far ear later and softer at high frequencies, and front and back sound different.
#include "orv_util/wOrvRender.h"
#include "orv_util/wzil22050hrtfdbase.h"

#include "tests/orv_util/Signal.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// These rates and sizes tie the tests together: lags in samples become milliseconds through
// kRateHz, and kBlock is both the render block and the unit of the noise length.
constexpr double kRateHz = 22050.0;
constexpr int kBlock = 1024;

// Both vectors grow by one rendered block at a time, so they keep equal length and index n is the
// same instant in each ear.
struct Ears {
    std::vector<int16_t> left;
    std::vector<int16_t> right;
};

// The filter set and the noise are built once and shared by the tests. Each render makes its own
// renderer on the shared set, so no signal history passes from one direction to the next.
class BuiltInHeadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The noise is 48 whole blocks with a fixed seed, so each run measures the same signal.
        // Render drops one block and returns 47 * 1024 = 48128 samples per ear.
        set = new CwZil22050HrtfdBase;
        noise = new std::vector<int16_t>(testsupport::WhiteNoise(kBlock * 48, 8000, 1994));
    }
    static void TearDownTestSuite() {
        delete noise;
        delete set;
    }

    // The noise rendered from a direction at distance 1, the first block left out.
    static Ears Render(float azimuthDeg, float elevationDeg) {
        CwOrvRender renderer(set);
        Ears ears;
        std::vector<int16_t> left(kBlock);
        std::vector<int16_t> right(kBlock);
        for (size_t at = 0; at + kBlock <= noise->size(); at += kBlock) {
            renderer.SetPosition(azimuthDeg, elevationDeg, 1.0f);
            renderer.Process(noise->data() + at, left.data(), right.data(), kBlock);
            // The first block begins with no earlier input behind the filters, so it would mix the
            // start-up into the steady sound that the tests measure.
            if (at > 0) {
                ears.left.insert(ears.left.end(), left.begin(), left.end());
                ears.right.insert(ears.right.end(), right.begin(), right.end());
            }
        }
        return ears;
    }

    static CwZil22050HrtfdBase* set;
    static std::vector<int16_t>* noise;
};

CwZil22050HrtfdBase* BuiltInHeadTest::set = nullptr;
std::vector<int16_t>* BuiltInHeadTest::noise = nullptr;

TEST_F(BuiltInHeadTest, FarEarLagsAndIsSofterAtTheSides) {
    for (float azimuth : {90.0f, -90.0f}) {
        const Ears ears = Render(azimuth, 0.0f);
        // Positive azimuths lie to the left: at 90 the left ear is the near one, at -90 the right.
        const auto& nearEar = azimuth > 0 ? ears.left : ears.right;
        const auto& farEar = azimuth > 0 ? ears.right : ears.left;
        // The near ear goes first, so a positive lag means that the far ear hears the sound later.
        // The limits of 0.6 and 0.75 ms are about 13.2 and 16.5 samples at this rate.
        const double lagMs = hrtftest::LagSamples(nearEar, farEar, 40) / kRateHz * 1000.0;
        EXPECT_GE(lagMs, 0.6) << azimuth;
        EXPECT_LE(lagMs, 0.75) << azimuth;
        const double nearDb =
            hrtftest::BandLevelDb(hrtftest::PowerSpectrum(nearEar), kRateHz, 4000.0, 8000.0);
        const double farDb =
            hrtftest::BandLevelDb(hrtftest::PowerSpectrum(farEar), kRateHz, 4000.0, 8000.0);
        EXPECT_GE(nearDb - farDb, 10.0) << azimuth;
        std::printf("azimuth %.0f: lag %.3f ms, near - far %.1f dB\n", azimuth, lagMs,
                    nearDb - farDb);
    }
}

TEST_F(BuiltInHeadTest, LagGrowsSteadilyTowardTheSide) {
    double last = -1.0;
    for (float azimuth = 0.0f; azimuth <= 90.0f; azimuth += 15.0f) {
        const Ears ears = Render(azimuth, 0.0f);
        const double lag = hrtftest::LagSamples(ears.left, ears.right, 40);
        std::printf("azimuth %.0f: lag %.2f samples\n", azimuth, lag);
        // The front has no earlier lag to beat and must only be near zero. Its measured lag then
        // becomes the floor for 15 degrees, so the initial value of last is never compared. Steps
        // of 15 are exact in a float, which makes the equality test and the final step at 90
        // reliable.
        if (azimuth == 0.0f) {
            EXPECT_LT(std::abs(lag), 0.5);
        } else {
            EXPECT_GT(lag, last) << azimuth;
        }
        last = lag;
    }
}

TEST_F(BuiltInHeadTest, FrontAndBackDifferInSpectrum) {
    const std::vector<double> front = hrtftest::PowerSpectrum(Render(0.0f, 0.0f).left);
    const std::vector<double> back = hrtftest::PowerSpectrum(Render(180.0f, 0.0f).left);
    double largest = 0.0;
    // A factor of 1.26 is close to the cube root of two, hence third-octave bands. Ten bands are
    // compared, the last from about 8005 to 10086 Hz, which stays below half the sample rate
    // (11025 Hz).
    for (double low = 1000.0; low < 10000.0; low *= 1.26) {
        const double difference = hrtftest::BandLevelDb(front, kRateHz, low, low * 1.26) -
                                  hrtftest::BandLevelDb(back, kRateHz, low, low * 1.26);
        // The sign is dropped because either direction may be the louder one in a band; one band
        // that differs by 3 dB is enough.
        largest = std::max(largest, std::abs(difference));
    }
    std::printf("front - back: largest third-octave difference %.1f dB\n", largest);
    EXPECT_GE(largest, 3.0);
}

// FNV-1a of the samples of both ears.
std::uint64_t HashOf(const Ears& ears) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::vector<int16_t>* ear : {&ears.left, &ears.right}) {
        for (int16_t sample : *ear) {
            // Going through the unsigned type keeps the bit pattern and makes the shift below
            // bring in zeros. The low byte is hashed first whatever the byte order of the machine:
            // -2 is 0xFFFE and feeds 0xFE, then 0xFF.
            const auto bits = static_cast<std::uint16_t>(sample);
            hash = (hash ^ (bits & 0xffu)) * 1099511628211ull;
            hash = (hash ^ (bits >> 8)) * 1099511628211ull;
        }
    }
    return hash;
}

// A source that circles the head while it comes nearer and goes away again, rendered in blocks
// of blockFrames from loud noise (so that the filters saturate now and then), a new position
// before every block.
Ears RenderMoving(CHrtfdBase& set, int blockFrames, int crossfadeFrames) {
    const std::vector<int16_t> loud = testsupport::WhiteNoise(40 * 1024, 32767, 77);
    CwOrvRender renderer(&set);
    renderer.SetCrossfadeLength(crossfadeFrames);
    Ears ears;
    std::vector<int16_t> left(static_cast<size_t>(blockFrames));
    std::vector<int16_t> right(static_cast<size_t>(blockFrames));
    int b = 0;
    // Only whole blocks are rendered, so the hashed length depends on the block size: blocks of
    // 1000 use 40000 of the 40960 samples, blocks of 37 or 9 use 40959.
    for (size_t at = 0; at + static_cast<size_t>(blockFrames) <= loud.size();
         at += static_cast<size_t>(blockFrames), ++b) {
        // The position follows from the block number alone, which makes it repeatable. Block 0 is
        // at (-180, -60, 0.5), block 1 at (-143, -49, 1.5), and block 10 has wrapped round to
        // (-170, 50, 1.5). Distances run from 0.5 to 8.5.
        const float azimuth = static_cast<float>(b * 37 % 360) - 180.0f;
        const float elevation = static_cast<float>(b * 11 % 120) - 60.0f;
        const float distance = 0.5f + static_cast<float>(b % 9);
        renderer.SetPosition(azimuth, elevation, distance);
        renderer.Process(loud.data() + at, left.data(), right.data(), blockFrames);
        ears.left.insert(ears.left.end(), left.begin(), left.end());
        ears.right.insert(ears.right.end(), right.begin(), right.end());
    }
    return ears;
}

// The rendered samples are pinned, on every filter kernel the processor has: a change of the
// filters' or the mixing's arithmetic, or a kernel that parts from the others, shows here.
TEST_F(BuiltInHeadTest, MovingSourceRendersThePinnedSamplesOnEveryKernel) {
    namespace fir = platform::fir;
    // One hash per case serves all kernels, so they must agree to the last bit. The hashes also
    // depend on the noise generator, the path in RenderMoving and the byte order in HashOf; a
    // change to any of these needs new values.
    const struct {
        int blockFrames;
        int crossfadeFrames;
        std::uint64_t hash;
    } cases[] = {
        {1024, -1, 0xce24d908759d79e6ull},
        {1000, 300, 0xf57634c63bbacf7dull},
        {37, -1, 0xd34a56a9e904fc99ull},
        {9, 1, 0x619f1cc3570d84cdull},
    };
    // The kernel choice outlives the renderers, so it is remembered here and put back at the end.
    // The checks in the loop are EXPECTs, which do not leave the test early and skip that.
    const fir::Kernel before = fir::ActiveKernel();
    for (fir::Kernel kernel : {fir::Kernel::Scalar, fir::Kernel::Sse2, fir::Kernel::Avx2}) {
        if (!fir::UseKernel(kernel)) {
            continue;
        }
        for (const auto& c : cases) {
            EXPECT_EQ(HashOf(RenderMoving(*set, c.blockFrames, c.crossfadeFrames)), c.hash)
                << "kernel " << static_cast<int>(kernel) << ", blocks of " << c.blockFrames
                << ", crossfade " << c.crossfadeFrames;
        }
    }
    fir::UseKernel(before);
}

} // namespace
