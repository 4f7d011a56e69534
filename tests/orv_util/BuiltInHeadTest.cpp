// The built-in set sounds like a head: white noise rendered through the 16-bit renderer reaches
// the far ear later and softer at high frequencies, and front and back sound different.
#include "orv_util/wOrvRender.h"
#include "orv_util/wzil22050hrtfdbase.h"

#include "tests/orv_util/Signal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kRateHz = 22050.0;
constexpr int kBlock = 1024;

struct Ears {
    std::vector<int16_t> left;
    std::vector<int16_t> right;
};

class BuiltInHeadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set = new CwZil22050HrtfdBase;
        noise = new std::vector<int16_t>(hrtftest::WhiteNoise(kBlock * 48, 8000, 1994));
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
        const auto& nearEar = azimuth > 0 ? ears.left : ears.right;
        const auto& farEar = azimuth > 0 ? ears.right : ears.left;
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
    for (double low = 1000.0; low < 10000.0; low *= 1.26) {
        const double difference = hrtftest::BandLevelDb(front, kRateHz, low, low * 1.26) -
                                  hrtftest::BandLevelDb(back, kRateHz, low, low * 1.26);
        largest = std::max(largest, std::abs(difference));
    }
    std::printf("front - back: largest third-octave difference %.1f dB\n", largest);
    EXPECT_GE(largest, 3.0);
}

} // namespace
