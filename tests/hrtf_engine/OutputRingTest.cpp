// The output ring shared by the HRTF and the paired-reverb buffer, on the test device: a worker
// starved for more than a whole ring resumes just ahead of the play cursor, the gap is silence,
// and the source goes on from where it was.

#include "HrtfTestSupport.h"
#include "PairEngineFixture.h"
#include "SlipTestSupport.h"
#include "tests/support/Signals.h"

namespace {

using slip_testing::HeardInOrderWithGaps;
using slip_testing::Left;

constexpr int kRingFrames = CTLORV3DEngine::kDefaultOutputBufferBytes / 4;
constexpr int kBlockFrames = CTLORV3DEngine::kDefaultBlockSize;
constexpr std::uint32_t kStepFrames = 256;
constexpr double kBlockSeconds = kBlockFrames / 22050.0;

// Plays a stream with the worker's scheduling done between device steps, then starves the
// worker for starveFrames of device time, then goes on. Answers the output and checks the
// margin the scheduler leaves right after the starvation.
template <typename Engine>
std::vector<std::int16_t> PlayWithStarvation(Engine& engine, platform::sound::TestDevice& device,
                                             CTLBuffer* buffer, std::uint32_t starveFrames) {
    std::vector<std::int16_t> out;
    const auto step = [&] {
        const std::vector<std::int16_t> mixed = device.Pump(kStepFrames);
        out.insert(out.end(), mixed.begin(), mixed.end());
        engine.RenderDueBlocks(CTessaline::kMaxBlocksPerPass, CTessaline::kRenderHorizonSeconds);
    };
    for (int i = 0; i < 40; ++i) {
        step();
    }
    const std::vector<std::int16_t> starved = device.Pump(starveFrames);
    out.insert(out.end(), starved.begin(), starved.end());
    engine.RenderDueBlocks(CTessaline::kMaxBlocksPerPass, CTessaline::kRenderHorizonSeconds);
    // The margin is the scheduler's usual one at once, not a lap of stale audio.
    const double margin = buffer->GetTimeLeft();
    EXPECT_GE(margin, CTessaline::kRenderHorizonSeconds);
    EXPECT_LT(margin, CTessaline::kRenderHorizonSeconds + 2 * kBlockSeconds);
    for (int i = 0; i < 40; ++i) {
        step();
    }
    return out;
}

class HrtfRingTest : public hrtf_testing::HrtfEngineTest {};

TEST_F(HrtfRingTest, AWorkerStarvedForMoreThanARingLeavesASilentGapAndNoOldAudio) {
    // The recording renderer passes the source to both ears unchanged, so the output is the
    // source itself.
    for (const std::uint32_t starve : {std::uint32_t{kRingFrames + 3000},
                                       std::uint32_t{2 * kRingFrames + 700}, std::uint32_t{5000}}) {
        const std::vector<std::int16_t> source = testsupport::NonZeroNoise(22050 * 6, 8000, starve);
        CTLORV3DBuffer* buffer = MakeMono(source);
        buffer->Play(true);
        CommitAndApply();
        const std::vector<std::int16_t> out =
            PlayWithStarvation(*output_, *device_, buffer, starve);
        int gaps = 0;
        EXPECT_TRUE(HeardInOrderWithGaps(Left(out), source, &gaps)) << starve;
        EXPECT_EQ(gaps, 1) << starve;
        EXPECT_EQ(buffer->GetRing().GetUnderrunCount(), 1) << starve;
        buffer->Stop();
        CommitAndApply();
    }
}

class PairRingTest : public pair_testing::PairEngineTest {};

TEST_F(PairRingTest, AWorkerStarvedForMoreThanARingLeavesASilentGapAndNoOldAudio) {
    // The wet part alone at the listener, at unit gain: the output is the wet recording.
    const std::size_t frames = 22050 * 6;
    const std::vector<std::int16_t> wet = testsupport::NonZeroNoise(2 * frames, 8000, 7);
    std::vector<std::int16_t> wetLeft(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        wetLeft[i] = wet[2 * i];
    }
    CTLORVRev3DBuffer* buffer = NewBuffer();
    ASSERT_NE(buffer, nullptr);
    AddPair(buffer, "1", std::vector<std::int16_t>(frames, 0), wet, 1.0f, 0.0f);
    buffer->Play(true);
    CommitAndApply();
    const std::vector<std::int16_t> out =
        PlayWithStarvation(*output_, *device_, buffer, kRingFrames + 3000);
    int gaps = 0;
    EXPECT_TRUE(HeardInOrderWithGaps(Left(out), wetLeft, &gaps));
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(buffer->GetRing().GetUnderrunCount(), 1);
}

} // namespace
