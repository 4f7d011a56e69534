// The binaural renderers and the distance law.
#include "orv_util/distatt.h"
#include "orv_util/sOrvRender.h"
#include "orv_util/shrtfdbase.h"
#include "orv_util/wOrvRender.h"
#include "orv_util/whrtfdbase.h"

#include "tests/orv_util/HrtfFolder.h"
#include "tests/orv_util/Signal.h"
#include "tests/support/Files.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

namespace fir = platform::fir;

constexpr int kBlock = 1024;

TEST(Distatt, FallsWithDistanceBetweenTheLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float distance, minDistance, maxDistance, rolloff, gain;
    } cases[] = {
        {0.5f, 1, 5000, 1, 1.0f}, {1, 1, 5000, 1, 1.0f},       {2, 1, 5000, 1, 0.5f},
        {10, 1, 5000, 1, 0.1f},   {6000, 1, 5000, 1, 0.0002f}, {nan, 1, 5000, 1, 1.0f},
        {0.5f, 1, 5000, 0, 1.0f}, {100, 1, 5000, 0, 1.0f},     {6000, 1, 5000, 0, 1.0f},
        {4, 2, 5000, 1, 0.5f},    {3, 1, 5000, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(distatt(c.distance, c.minDistance, c.maxDistance, c.rolloff), c.gain)
            << c.distance << " " << c.rolloff;
    }
}

// A small set whose filters tell the directions apart: on the equator ring, azimuth 0 is filter
// 2, 90 filter 3, 180 filter 4 and 270 (-90) filter 5. Every filter has a second tap, so that
// the input history counts.
class RendererTest : public ::testing::Test {
protected:
    RendererTest() {
        std::vector<float> taps;
        for (int f = 0; f < 7; ++f) {
            taps.push_back(0.4f * static_cast<float>(f));
            taps.push_back(-0.2f);
        }
        WriteSet(folder, hrtftest::MakeSet({1, 4, 1}, 2, taps));
        wide = std::make_unique<CwHrtfdBase>(folder.Path().c_str());
        flat = std::make_unique<CsHrtfdBase>(folder.Path().c_str());
    }

    const fir::Q15Taps& WideFilter(float azimuth) const {
        return *static_cast<const fir::Q15Taps*>(wide->GetFilter(azimuth, 0));
    }
    const fir::FloatTaps& FlatFilter(float azimuth) const {
        return *static_cast<const fir::FloatTaps*>(flat->GetFilter(azimuth, 0));
    }

    // The filter's output over a whole stream, on a fresh delay line.
    template <typename Sample, typename Taps>
    static std::vector<Sample> Filtered(const Taps& taps, const std::vector<Sample>& stream) {
        std::vector<Sample> values(static_cast<size_t>(taps.TapCount()));
        fir::DelayLine<Sample> line;
        fir::InitDelayLine(taps, values.data(), line);
        std::vector<Sample> out(stream.size());
        fir::FilterBlock(taps, line, stream.data(), out.data(), static_cast<int>(stream.size()));
        return out;
    }

    // Runs block b (counted from 0) of stream through the renderer into left and right.
    template <typename Sample>
    static void Block(COrvRender& renderer, const std::vector<Sample>& stream, int b,
                      std::vector<Sample>& left, std::vector<Sample>& right, int n = kBlock) {
        left.resize(static_cast<size_t>(n));
        right.resize(static_cast<size_t>(n));
        renderer.Process(stream.data() + static_cast<size_t>(b) * kBlock, left.data(), right.data(),
                         n);
    }

    // Blocks 0, 1, ... of stream from the given (azimuth, distance) positions on the equator; the
    // last block's output is left in left and right.
    template <typename Sample>
    static void Walk(COrvRender& renderer, const std::vector<Sample>& stream,
                     std::initializer_list<std::pair<float, float>> positions,
                     std::vector<Sample>& left, std::vector<Sample>& right) {
        int b = 0;
        for (const auto& [azimuth, distance] : positions) {
            renderer.SetPosition(azimuth, 0, distance);
            Block(renderer, stream, b++, left, right);
        }
    }

    testsupport::TempFolder folder{"hrtf-folder"};
    std::unique_ptr<CwHrtfdBase> wide;
    std::unique_ptr<CsHrtfdBase> flat;
};

TEST_F(RendererTest, SixteenBitCrossfadeAndGainRampOverABlock) {
    const std::vector<int16_t> stream = testsupport::WhiteNoise(2 * kBlock, 12000, 3);
    CwOrvRender renderer(wide.get());
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    Walk(renderer, stream, {{0.0f, 1.0f}, {90.0f, 2.0f}}, left, right);

    const std::vector<int16_t> from = Filtered(WideFilter(0), stream);
    const std::vector<int16_t> to = Filtered(WideFilter(90), stream);
    auto expected = [&](int i, int w, int v, int g) {
        const size_t at = static_cast<size_t>(kBlock + i);
        const int x = (to[at] * v + from[at] * w) >> 15;
        return static_cast<int16_t>((x * g + 16384) >> 15);
    };
    // Gain 1 to 0.5: g starts at 32767 and steps by trunc(-0.5 x 32767 / 1024) = -15; the
    // weights step by 32767 / 1024 = 31 and leave the previous filter 32767 mod 1024 at the end.
    EXPECT_EQ(left[0], expected(0, 32736, 31, 32752));
    EXPECT_EQ(left[1023], expected(1023, 1023, 31744, 17407));
    // The right ear mirrors: azimuth 90 there is the filter of -90, azimuth 0 stays.
    const std::vector<int16_t> mirrored = Filtered(WideFilter(-90), stream);
    const int x = (mirrored[kBlock + 1023] * 31744 + from[kBlock + 1023] * 1023) >> 15;
    EXPECT_EQ(right[1023], static_cast<int16_t>((x * 17407 + 16384) >> 15));
}

TEST_F(RendererTest, FloatCrossfadeAndGainRampOverABlock) {
    std::vector<float> stream(2 * kBlock);
    for (size_t i = 0; i < stream.size(); ++i) {
        stream[i] = std::sin(0.01f * static_cast<float>(i)) * 0.5f;
    }
    CsOrvRender renderer(flat.get());
    std::vector<float> left;
    std::vector<float> right;
    Walk(renderer, stream, {{0.0f, 1.0f}, {90.0f, 2.0f}}, left, right);

    const std::vector<float> from = Filtered(FlatFilter(0), stream);
    const std::vector<float> to = Filtered(FlatFilter(90), stream);
    EXPECT_NEAR(left[0], (to[kBlock] / 1024.0 + from[kBlock] * 1023.0 / 1024.0) * (1 - 0.5 / 1024),
                1e-6);
    // The gain reaches the new gain at the last sample, where the previous filter is gone.
    EXPECT_NEAR(left[1023], to[kBlock + 1023] * 0.5, 1e-6);
}

TEST_F(RendererTest, FirstBlockAfterResetUsesOneFilterAndAConstantGain) {
    const std::vector<int16_t> stream = testsupport::WhiteNoise(3 * kBlock, 12000, 4);
    CwOrvRender renderer(wide.get());
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    Walk(renderer, stream, {{0.0f, 1.0f}, {90.0f, 1.0f}}, left, right);
    renderer.Reset();
    renderer.SetPosition(180, 0, 2.0f);
    Block(renderer, stream, 2, left, right);

    // A clear history: the block filters as if the stream began with it.
    const std::vector<int16_t> block(stream.begin() + 2 * kBlock, stream.end());
    const std::vector<int16_t> alone = Filtered(WideFilter(180), block);
    for (int i = 0; i < kBlock; ++i) {
        const int x = (alone[static_cast<size_t>(i)] * 32767) >> 15;
        ASSERT_EQ(left[static_cast<size_t>(i)], static_cast<int16_t>((x * 16383 + 16384) >> 15))
            << i;
    }
}

TEST_F(RendererTest, LongBlockGrowsTheChannels) {
    const std::vector<int16_t> stream = testsupport::WhiteNoise(3000, 12000, 5);
    CwOrvRender renderer(wide.get());
    EXPECT_EQ(renderer.GetCapacity(), 2048);
    renderer.SetPosition(90, 0, 1.0f);
    std::vector<int16_t> left(3000);
    std::vector<int16_t> right(3000);
    renderer.Process(stream.data(), left.data(), right.data(), 3000);
    EXPECT_EQ(renderer.GetCapacity(), 3000);
    const std::vector<int16_t> alone = Filtered(WideFilter(90), stream);
    const int x = (alone[2999] * 32767) >> 15;
    EXPECT_EQ(left[2999], static_cast<int16_t>((x * 32767 + 16384) >> 15));
}

TEST_F(RendererTest, LastOfTwoPositionsCounts) {
    const std::vector<int16_t> stream = testsupport::WhiteNoise(2 * kBlock, 12000, 6);
    CwOrvRender twice(wide.get());
    CwOrvRender once(wide.get());
    std::vector<int16_t> l1, r1, l2, r2;
    twice.SetPosition(0, 0, 1.0f);
    once.SetPosition(0, 0, 1.0f);
    Block(twice, stream, 0, l1, r1);
    Block(once, stream, 0, l2, r2);
    twice.SetPosition(90, 0, 3.0f);
    twice.SetPosition(180, 0, 2.0f);
    once.SetPosition(180, 0, 2.0f);
    Block(twice, stream, 1, l1, r1);
    Block(once, stream, 1, l2, r2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
}

TEST_F(RendererTest, DistanceModelWaitsForThePosition) {
    const std::vector<int16_t> stream = testsupport::WhiteNoise(2 * kBlock, 12000, 7);
    CwOrvRender changed(wide.get());
    CwOrvRender kept(wide.get());
    std::vector<int16_t> l1, r1, l2, r2;
    for (CwOrvRender* r : {&changed, &kept}) {
        r->SetPosition(0, 0, 2.0f);
    }
    Block(changed, stream, 0, l1, r1);
    Block(kept, stream, 0, l2, r2);
    changed.SetDistanceModel(1, 5000, 0);
    Block(changed, stream, 1, l1, r1);
    Block(kept, stream, 1, l2, r2);
    EXPECT_EQ(l1, l2);
}

TEST_F(RendererTest, CrossfadeLengthsOutsideTheBlockMeanTheWholeBlock) {
    const std::vector<int16_t> stream = testsupport::WhiteNoise(2 * kBlock, 12000, 8);
    auto render = [&](int crossfade) {
        CwOrvRender renderer(wide.get());
        renderer.SetCrossfadeLength(crossfade);
        std::vector<int16_t> left;
        std::vector<int16_t> right;
        Walk(renderer, stream, {{0.0f, 1.0f}, {90.0f, 2.0f}}, left, right);
        return left;
    };
    const std::vector<int16_t> whole = render(-1);
    for (int crossfade : {0, 1024, 5000}) {
        EXPECT_EQ(render(crossfade), whole) << crossfade;
    }
    // A length of 1 weights the previous filter with 0 from the first sample.
    const std::vector<int16_t> to = Filtered(WideFilter(90), stream);
    const int x = (to[kBlock] * 32767) >> 15;
    EXPECT_EQ(render(1)[0], static_cast<int16_t>((x * 32752 + 16384) >> 15));
}

TEST_F(RendererTest, ShortCrossfadeKeepsEveryChannelOnTheWholeHistory) {
    // After a crossfade of 256 samples the current filter runs alone, the gain still ramping;
    // the next block's channels continue from the input of the whole block before.
    const std::vector<int16_t> stream = testsupport::WhiteNoise(3 * kBlock, 12000, 9);
    CwOrvRender renderer(wide.get());
    renderer.SetCrossfadeLength(256);
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    const float azimuths[] = {0, 90, 180};
    std::vector<int16_t> last;
    for (int b = 0; b < 3; ++b) {
        renderer.SetPosition(azimuths[b], 0, 1.0f);
        Block(renderer, stream, b, left, right);
        const std::vector<int16_t> current = Filtered(WideFilter(azimuths[b]), stream);
        for (int i = 256; i < kBlock && b > 0; ++i) {
            const size_t at = static_cast<size_t>(b * kBlock + i);
            ASSERT_EQ(left[static_cast<size_t>(i)],
                      static_cast<int16_t>((current[at] * 32767 + 16384) >> 15))
                << "block " << b << " sample " << i;
        }
        if (b == 2) {
            const std::vector<int16_t> previous = Filtered(WideFilter(90), stream);
            const size_t at = 2 * kBlock;
            const int x = (current[at] * 127 + previous[at] * 32640) >> 15;
            EXPECT_EQ(left[0], static_cast<int16_t>((x * 32767 + 16384) >> 15));
        }
    }
}

TEST_F(RendererTest, FloatAndSixteenBitAgreeWithinQ15Rounding) {
    testsupport::TempFolder random{"hrtf-folder"};
    std::vector<float> taps(7 * 59);
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> dist(-0.12f, 0.12f);
    for (float& t : taps) {
        t = dist(gen);
    }
    WriteSet(random, hrtftest::MakeSet({1, 4, 1}, 59, taps));
    CwHrtfdBase wideSet(random.Path().c_str());
    CsHrtfdBase flatSet(random.Path().c_str());
    CwOrvRender wideRenderer(&wideSet);
    CsOrvRender flatRenderer(&flatSet);

    const std::vector<int16_t> stream = testsupport::WhiteNoise(6 * kBlock, 8000, 12);
    std::vector<float> flatStream(stream.size());
    for (size_t i = 0; i < stream.size(); ++i) {
        flatStream[i] = stream[i] / 32768.0f;
    }
    const struct {
        float azimuth, distance;
    } path[] = {{0, 1}, {90, 1.5f}, {180, 3}, {-90, 2}, {-90, 2}, {45, 1}};
    std::vector<int16_t> wl, wr;
    std::vector<float> fl, fr;
    // Beyond rounding, the 16-bit renderer's weight and gain steps are truncated: its previous
    // filter fades by 31 / 32767 instead of 1 / 1024 a sample, and its gain may fall short of
    // the float ramp by one Q15 unit a sample. Those shortfalls are allowed for, sample by sample.
    auto flatFiltered = [&](float azimuth) {
        return Filtered(*static_cast<const fir::FloatTaps*>(flatSet.GetFilter(azimuth, 0)),
                        flatStream);
    };
    double worst = 0.0;
    for (int b = 0; b < 6; ++b) {
        wideRenderer.SetPosition(path[b].azimuth, 0, path[b].distance);
        flatRenderer.SetPosition(path[b].azimuth, 0, path[b].distance);
        Block(wideRenderer, stream, b, wl, wr);
        Block(flatRenderer, flatStream, b, fl, fr);
        const std::vector<float> current = flatFiltered(path[b].azimuth);
        const std::vector<float> previous = flatFiltered(path[b > 0 ? b - 1 : 0].azimuth);
        for (size_t i = 0; i < kBlock; ++i) {
            // The 16-bit set is the folder's set at a quarter.
            const double scale = 32768.0 * 0.25;
            const double expected = fl[i] * scale;
            const size_t at = static_cast<size_t>(b) * kBlock + i;
            const double fadeShortfall = (i + 1) * (1.0 / 1024 - 31.0 / 32767) *
                                         std::abs(previous[at] - current[at]) * scale;
            const double rampShortfall = std::abs(expected) * static_cast<double>(i + 2) / 32767;
            worst = std::max(worst, std::abs(wl[i] - expected) - fadeShortfall - rampShortfall);
        }
    }
    // Q15 taps are within half a unit each: 59 x 8000 x 0.5 / 32768 = 7.2 at most on this input,
    // plus the roundings and truncations of filtering and mixing.
    EXPECT_LE(worst, 10.0);
}

} // namespace
