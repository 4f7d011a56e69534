/*
 * Checks how one voice turns a mono dry part and a stereo wet part into a stereo block. The tests
 * give the voice samples and a record, call Mix, Fetch or GetWetGain, and compare the samples that
 * come out or look at what the test renderer noted. Place, period and loop flag are read from a
 * state object that the voice holds by pointer, so tests set those fields directly before they ask
 * for a block. Its readPosition counts bytes of the dry part, two for each sample.
 */
#include "hrtf_engine/TLORVPairVoice.h"

#include "orv_util/OrvRender.h"
#include "tests/hrtf_engine/PairTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using pair_testing::LevelsRecord;
using pair_testing::PairStateFixture;
using pair_testing::PassThroughRender;

namespace {

constexpr int kBlock = 8;

// A voice with a pass-through renderer over dry samples (and wet frames when given).
class PairVoiceTest : public ::testing::Test {
protected:
    // SetData gets bare pointers, so the samples are kept in members and each call replaces what
    // the voice reads. Only the dry count is passed on: wet data needs two values for every dry
    // sample, and an empty wet vector means no wet part.
    void Give(std::vector<std::int16_t> dry, std::vector<std::int16_t> wet = {}) {
        dry_ = std::move(dry);
        wet_ = std::move(wet);
        voice_.SetData(dry_.data(), wet_.empty() ? nullptr : wet_.data(),
                       static_cast<int>(dry_.size()));
    }
    // SetParameters writes to the record it is given, zeroing levels that are too low, so the
    // voice works on a member copy and the test's own record keeps its values.
    void Set(PairRecord record) {
        record_ = record;
        voice_.SetParameters(&record_);
    }
    // Takes the block by value, so the caller's vector stays as it was. The resize keeps samples
    // passed in and adds zeros up to two per frame; with first false the voice adds to them, with
    // first true it overwrites them.
    std::vector<std::int16_t> MixBlock(bool first = true, std::vector<std::int16_t> out = {}) {
        out.resize(2 * kBlock);
        voice_.Mix(out.data(), kBlock, first);
        return out;
    }

    // The voice is built from the addresses of the state and the renderer, so both are declared
    // ahead of it.
    PairStateFixture fixture_{kBlock};
    PassThroughRender render_;
    CTLORVPairVoice voice_{&fixture_.state, &render_};
    std::vector<std::int16_t> dry_;
    std::vector<std::int16_t> wet_;
    PairRecord record_;
};

// The expected gain is level x (floor + (1 - floor) x reference / distance), with the distance
// held between 1 and 100, so even far away a quarter of the level remains here.
TEST_F(PairVoiceTest, WetGainFallsWithDistanceTowardsTheFloor) {
    struct {
        float distance;
        double gain;
    } cases[] = {
        {0.5f, 0.8},                            // within the reference distance
        {1.0f, 0.8},                            // at it
        {3.0f, 0.8 * (0.25 + 0.75 / 3.0)},      // 0.4
        {100.0f, 0.8 * (0.25 + 0.75 / 100.0)},  // at the maximum: 0.206
        {1000.0f, 0.8 * (0.25 + 0.75 / 100.0)}, // beyond it: as at the maximum
    };
    for (const auto& c : cases) {
        PairRecord record = LevelsRecord("1", 0.8f, 1.0f);
        record.wetFloor = 0.25f;
        record.position[1] = c.distance;
        Set(record);
        EXPECT_NEAR(voice_.GetWetGain(), c.gain, 1e-6) << "distance " << c.distance;
    }
}

TEST_F(PairVoiceTest, ProductsAreFormedInDoubleAndCutTowardZero) {
    // Single precision rounds 10 x 0.7f up to exactly 7; the exact product is just below it.
    const struct {
        std::int16_t sample;
        float level;
    } cases[] = {{10, 0.7f},    {-10, 0.7f},    {100, 0.7f}, {1000, 0.3f},
                 {30000, 0.9f}, {-32768, 0.5f}, {7, 0.999f}, {3, 0.1f}};
    for (const auto& c : cases) {
        // For 10 at 0.7f this gives 6, and -6 for -10; 30000 at 0.9f gives 26999 and not 27000.
        const auto expected = static_cast<std::int16_t>(
            static_cast<std::int32_t>(static_cast<double>(c.sample) * c.level));
        Give(std::vector<std::int16_t>(kBlock, c.sample));
        Set(LevelsRecord("1", 0.0f, c.level));
        std::vector<std::int16_t> out = MixBlock();
        EXPECT_EQ(out[0], expected) << "dry " << c.sample << " at " << c.level;
        // At the reference distance the wet gain is the wet level itself.
        Give(std::vector<std::int16_t>(kBlock, 0), std::vector<std::int16_t>(2 * kBlock, c.sample));
        Set(LevelsRecord("1", c.level, 0.0f));
        out = MixBlock();
        EXPECT_EQ(out[0], expected) << "wet " << c.sample << " at " << c.level;
        EXPECT_EQ(out[1], expected) << "wet " << c.sample << " at " << c.level;
    }
}

TEST_F(PairVoiceTest, PositionsTheRendererBeforeItsDistanceModel) {
    // The renderer's distance gain follows the model it holds at SetPosition, so a change of
    // distances reaches the dry gain in the block after it arrives.
    Give(std::vector<std::int16_t>(kBlock, 100));
    Set(LevelsRecord("1", 0.0f, 1.0f));
    render_.calls.clear();
    MixBlock();
    EXPECT_EQ(render_.calls, "pm");
}

TEST_F(PairVoiceTest, PlacesTheRendererRelativeToTheListener) {
    Set(LevelsRecord("1", 0.0f, 1.0f));
    PairRecord record = LevelsRecord("1", 0.0f, 1.0f);
    record.position[0] = 3.0f; // to the right of a listener at the origin: azimuth -90
    record.position[1] = 0.0f;
    record.distances[0] = 2.0f;
    record.distances[1] = 50.0f;
    record.distances[2] = 0.5f;
    Set(record);
    // Called for its side effect: working out the wet gain also places the renderer from the
    // current listener and record. The gain itself is dropped.
    voice_.GetWetGain();
    ASSERT_EQ(render_.position.size(), 3u);
    EXPECT_NEAR(render_.position[0], -90.0f, 1e-4);
    EXPECT_NEAR(render_.position[1], 0.0f, 1e-4);
    EXPECT_NEAR(render_.position[2], 3.0f, 1e-5);
    EXPECT_EQ(render_.model, (std::vector<float>{2.0f, 50.0f, 0.5f}));

    // The listener turned to face +x: the pair is now straight ahead.
    fixture_.engine3D.GetListener()->SetOrientation(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    voice_.GetWetGain();
    EXPECT_NEAR(render_.position[0], 0.0f, 1e-4);

    // Without a listener the position counts as relative to one at the origin facing ahead.
    fixture_.engine3D.DeleteListener();
    voice_.GetWetGain();
    EXPECT_NEAR(render_.position[0], -90.0f, 1e-4);
}

TEST_F(PairVoiceTest, LevelBelowTheThresholdBecomesZeroAndResetsTheDryPath) {
    Set(LevelsRecord("1", 0.0f, 0.5f));
    EXPECT_TRUE(voice_.IsAudible());
    const int resetsBefore = render_.resets;

    // Passed straight to SetParameters and not through Set, whose copy would hide that the voice
    // writes the zero into the caller's record.
    PairRecord quiet = LevelsRecord("1", 0.0f, 2e-5f);
    voice_.SetParameters(&quiet);
    EXPECT_EQ(quiet.dryLevel, 0.0f) << "the caller's record is zeroed too";
    EXPECT_EQ(voice_.GetRecord().dryLevel, 0.0f);
    EXPECT_EQ(render_.resets, resetsBefore + 1);
    EXPECT_FALSE(voice_.IsAudible()) << "audibility now rests on the wet level alone";

    PairRecord wetOnly = LevelsRecord("1", 0.5f, 0.0f);
    voice_.SetParameters(&wetOnly);
    EXPECT_TRUE(voice_.IsAudible());
    EXPECT_EQ(render_.resets, resetsBefore + 1) << "a dry level that stays 0 does not reset";

    PairRecord wetQuiet = LevelsRecord("1", 1e-5f, 0.0f);
    voice_.SetParameters(&wetQuiet);
    EXPECT_EQ(wetQuiet.wetLevel, 0.0f);
    EXPECT_FALSE(voice_.IsAudible());
}

TEST_F(PairVoiceTest, UnitDryLevelCopiesAndOtherLevelsTruncateTowardZero) {
    Give({1000, -1001, 3, -3, 0, 32767, -32768, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Set(LevelsRecord("1", 0.0f, 1.0f));
    std::vector<std::int16_t> out = MixBlock();
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -1000);
    EXPECT_EQ(out[2], -1001);
    EXPECT_EQ(out[3], 1001);

    fixture_.state.readPosition = 0;
    Set(LevelsRecord("1", 0.0f, 0.999f));
    out = MixBlock();
    EXPECT_EQ(out[0], 999);  // 999.0
    EXPECT_EQ(out[1], -999); // -999.0
    EXPECT_EQ(out[2], -999); // -999.999 cut toward zero
    EXPECT_EQ(out[3], 999);
    EXPECT_EQ(out[4], 2); // 2.997
    EXPECT_EQ(out[6], -2);
}

TEST_F(PairVoiceTest, LaterVoicesAddAndTheSumSaturates) {
    Give(std::vector<std::int16_t>(20, 30000));
    Set(LevelsRecord("1", 0.0f, 1.0f));
    std::vector<std::int16_t> first = MixBlock(true);
    EXPECT_EQ(first[0], 30000);
    EXPECT_EQ(first[1], -30000);

    // 30000 + 30000 = 60000 is held at 32767, and the right channel at -32768. A sum that wrapped
    // in 16 bits would turn 60000 into -5536.
    std::vector<std::int16_t> both = MixBlock(false, first);
    EXPECT_EQ(both[0], 32767) << "16-bit mixing saturates";
    EXPECT_EQ(both[1], -32768);

    std::vector<std::int16_t> small(2 * kBlock, 5);
    std::vector<std::int16_t> added = MixBlock(false, small);
    EXPECT_EQ(added[0], 30005) << "a sum that fits is exact";
    EXPECT_EQ(added[1], -29995);
}

TEST_F(PairVoiceTest, WetFramesAreAddedWithTheWetGain) {
    std::vector<std::int16_t> wet(2 * 20);
    for (std::size_t i = 0; i < wet.size(); ++i) {
        wet[i] = static_cast<std::int16_t>(i % 2 == 0 ? 1000 : -2000);
    }
    Give(std::vector<std::int16_t>(20, 0), wet);
    Set(LevelsRecord("1", 1.0f, 1.0f)); // position at the reference distance: gain 1
    std::vector<std::int16_t> out = MixBlock();
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -2000);

    fixture_.state.readPosition = 0;
    PairRecord far = LevelsRecord("1", 0.5f, 1.0f);
    far.position[1] = 3.0f; // gain 0.5 x 1/3
    Set(far);
    out = MixBlock();
    EXPECT_EQ(out[0], 166);  // 166.67
    EXPECT_EQ(out[1], -333); // -333.33
}

// Byte 20 is dry sample 10, and 16 bytes from there end well inside the 100 samples. Comparing the
// address and not the contents proves that no copy was made.
TEST_F(PairVoiceTest, DataInsideTheSampleMemoryIsReadWithoutCopy) {
    Give(std::vector<std::int16_t>(100, 1));
    fixture_.state.readPosition = 20;
    EXPECT_EQ(voice_.Fetch(2 * kBlock, false), dry_.data() + 10);
}

// Eight samples are asked of a voice that has three: output i is sample i modulo 3, the last being
// 7 modulo 3 = 1, which holds 2.
TEST_F(PairVoiceTest, LoopingPairShorterThanABlockRepeatsWithinIt) {
    Give({1, 2, 3});
    fixture_.state.loop = true;
    fixture_.state.dryWork.resize(2 * kBlock);
    const auto* block = static_cast<const std::int16_t*>(voice_.Fetch(2 * kBlock, false));
    EXPECT_EQ(std::vector<std::int16_t>(block, block + kBlock),
              (std::vector<std::int16_t>{1, 2, 3, 1, 2, 3, 1, 2}));
}

TEST_F(PairVoiceTest, OneShotEndingInMidBlockReadsSilenceAfterItsEnd) {
    for (bool wet : {false, true}) {
        std::vector<std::int16_t> wetFrames(wet ? 2 * 3 : 0, 9);
        Give({4, 5, 6}, wetFrames);
        fixture_.state.readPosition = 0;
        const auto* block =
            static_cast<const std::int16_t*>(voice_.Fetch(wet ? 4 * kBlock : 2 * kBlock, wet));
        if (!wet) {
            EXPECT_EQ(std::vector<std::int16_t>(block, block + kBlock),
                      (std::vector<std::int16_t>{4, 5, 6, 0, 0, 0, 0, 0}));
        } else {
            // Three stereo frames fill indices 0 to 5; from 6 up to the last, 15, the block must
            // be silent.
            EXPECT_EQ(block[5], 9);
            EXPECT_EQ(block[6], 0);
            EXPECT_EQ(block[2 * kBlock - 1], 0);
        }
    }
}

// The period belongs to the buffer and overrules the voice's own length. Byte 2 is sample 1, so
// the block starts with 2 and 3, reaches the period of 3, and goes back to 1 when looping or falls
// silent when not; samples 4 to 6 are not heard.
TEST_F(PairVoiceTest, VoiceLongerThanTheBuffersPeriodWrapsAtThePeriod) {
    Give({1, 2, 3, 4, 5, 6});
    fixture_.state.periodSamples = 3;
    fixture_.state.loop = true;
    fixture_.state.readPosition = 2;
    const auto* block = static_cast<const std::int16_t*>(voice_.Fetch(2 * kBlock, false));
    EXPECT_EQ(std::vector<std::int16_t>(block, block + kBlock),
              (std::vector<std::int16_t>{2, 3, 1, 2, 3, 1, 2, 3}));
    fixture_.state.loop = false;
    block = static_cast<const std::int16_t*>(voice_.Fetch(2 * kBlock, false));
    EXPECT_EQ(std::vector<std::int16_t>(block, block + kBlock),
              (std::vector<std::int16_t>{2, 3, 0, 0, 0, 0, 0, 0}));
}

// The block covers samples 20 to 27, short of the period of 30, so looping brings no wrap within
// it. The voice must not repeat by its own length either: 20 modulo 4 = 0 would bring back 1, 2,
// 3, 4.
TEST_F(PairVoiceTest, VoiceShorterThanTheSharedPositionReadsSilence) {
    Give({1, 2, 3, 4});
    for (bool loop : {false, true}) {
        fixture_.state.loop = loop;
        fixture_.state.periodSamples = 30; // a longer pair sets the buffer's period
        fixture_.state.readPosition = 40;  // sample 20, beyond this voice's 4
        const auto* block = static_cast<const std::int16_t*>(voice_.Fetch(2 * kBlock, false));
        EXPECT_EQ(std::vector<std::int16_t>(block, block + kBlock),
                  std::vector<std::int16_t>(kBlock, 0));
    }
}

// The output starts at 123 to show that the block is still overwritten when there is no dry path.
// The dry 1000s are dropped and the wet 7s come through at gain 1.
TEST(PairVoiceRendererTest, WithoutARendererOnlyTheWetPartIsHeard) {
    PairStateFixture fixture(kBlock);
    CTLORVPairVoice voice(&fixture.state, nullptr);
    std::vector<std::int16_t> dry(20, 1000);
    std::vector<std::int16_t> wet(40, 7);
    voice.SetData(dry.data(), wet.data(), 20);
    PairRecord record = LevelsRecord("1", 1.0f, 1.0f);
    voice.SetParameters(&record);
    std::vector<std::int16_t> out(2 * kBlock, 123);
    voice.Mix(out.data(), kBlock, true);
    EXPECT_EQ(out, std::vector<std::int16_t>(2 * kBlock, 7));
}

TEST(PairVoiceRendererTest, PoolRendererMakesABinauralBlock) {
    COrvRenderPool pool(1);
    const int slot = pool.GetRenderer(22050, nullptr);
    ASSERT_GE(slot, 0);
    constexpr int kFrames = 1024;
    PairStateFixture fixture(kFrames);
    CTLORVPairVoice voice(&fixture.state, pool.GetRendererAt(slot));
    std::vector<std::int16_t> dry(4 * kFrames);
    for (std::size_t i = 0; i < dry.size(); ++i) {
        dry[i] = static_cast<std::int16_t>((i * 7919) % 8000 - 4000);
    }
    voice.SetData(dry.data(), nullptr, static_cast<int>(dry.size()));
    PairRecord record = LevelsRecord("1", 0.0f, 1.0f);
    record.position[0] = -1.0f; // to the left
    record.position[1] = 0.0f;
    voice.SetParameters(&record);
    voice.Reset();
    std::vector<std::int16_t> out(2 * kFrames);
    voice.Mix(out.data(), kFrames, true);
    double left = 0.0, right = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        left += std::abs(out[2 * i]);
        right += std::abs(out[2 * i + 1]);
    }
    EXPECT_GT(left, 1.5 * right) << "a source to the left is louder on the left";
}

} // namespace

namespace {

// A listener whose front vector is zero has no direction, so angles worked out from it are NaN.
// The voice is then silent in both modes: with first true it still has to clear the 123s, and with
// first false it must leave the 5s already mixed alone.
TEST(PairVoicePlacementTest, ListenerThatCannotPlaceThePairMakesItSilent) {
    PairStateFixture fixture(kBlock);
    PassThroughRender render;
    CTLORVPairVoice voice(&fixture.state, &render);
    std::vector<std::int16_t> dry(20, 1000);
    std::vector<std::int16_t> wet(40, 7);
    voice.SetData(dry.data(), wet.data(), 20);
    PairRecord record = LevelsRecord("1", 1.0f, 1.0f);
    voice.SetParameters(&record);
    fixture.engine3D.GetListener()->SetOrientation(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<std::int16_t> out(2 * kBlock, 123);
    voice.Mix(out.data(), kBlock, true);
    EXPECT_EQ(out, std::vector<std::int16_t>(2 * kBlock, 0));
    EXPECT_TRUE(render.position.empty()) << "the renderer is not moved to a direction of NaN";
    std::vector<std::int16_t> added(2 * kBlock, 5);
    voice.Mix(added.data(), kBlock, false);
    EXPECT_EQ(added, std::vector<std::int16_t>(2 * kBlock, 5));
}

} // namespace
