/*
 * These tests check how a sound buffer collects changes and when they reach the device. Setters
 * change pending values, Commit merges them into a committed block, and Apply hands that block to
 * the device once and clears it. The test buffer records each device call as text, and TakeApplied
 * returns and empties that record. The later tests follow the play state, the loop flag, the
 * format and the deletion mark through the same stages, and then cover the frame arithmetic and
 * the memory layout of the wave format.
 */
#include "tessaline/TLBuffer.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaline_test {
namespace {

using Calls = std::vector<std::string>;

// A buffer of 16-bit stereo at 22050 Hz on no engine: the staging needs none.
class BufferStaging : public ::testing::Test {
protected:
    WAVEFORMATEX format_ = PcmFormat(22050, 2, 16);
    // The initialiser takes the address of format_, so format_ has to be declared first.
    TestBuffer buffer_{nullptr, &format_, 88200, 11, nullptr};
};

struct StagingCase {
    const char* name;
    std::function<void(TestBuffer&)> steps; // setters and commits before one Apply
    Calls applied;
};

TEST_F(BufferStaging, OneApplyHandsTheDeviceWhatTheCommitsCarried) {
    const StagingCase cases[] = {
        {"play then stop before a commit: only the stop",
         [](TestBuffer& b) {
             // The stop withdraws the play that is still pending, so the device never hears of it.
             // In the next case the later play replaces the stop in the same way.
             b.Play(true);
             b.Stop();
             b.Commit();
         },
         {"stop"}},
        {"stop then play: the play",
         [](TestBuffer& b) {
             b.Stop();
             b.Play(false);
             b.Commit();
         },
         {"play once"}},
        {"two commits merge with the latest values",
         [](TestBuffer& b) {
             // No Apply comes between the two commits, so the second overwrites 0.5 with 0.25 and
             // the single play with the looped one, and the device gets each setting once.
             b.SetVolume(0.5f);
             b.Play(false);
             b.Commit();
             b.SetVolume(0.25f);
             b.SetPan(-0.5f);
             b.Play(true);
             b.Commit();
         },
         {"pan -0.5", "volume 0.25", "play loop"}},
        {"apply order: pan, frequency, volume, position, format, play",
         [](TestBuffer& b) {
             // The setters run in exactly the reverse of the expected order, which proves that
             // Apply uses its own fixed order and not that of the calls.
             b.Play(true);
             b.SetFormat(PcmFormat(22050, 1, 16));
             b.SetCurrentPosition(64);
             b.SetVolume(0.75f);
             b.SetFrequency(11025);
             b.SetPan(0.5f);
             b.Commit();
         },
         {"pan 0.5", "frequency 11025", "volume 0.75", "position 64", "format channels 1",
          "play loop"}},
        {"a commit without changes applies nothing", [](TestBuffer& b) { b.Commit(); }, {}},
        {"a setter without a commit never reaches the device",
         [](TestBuffer& b) { b.SetVolume(0.1f); },
         {}},
    };
    for (const StagingCase& c : cases) {
        SCOPED_TRACE(c.name);
        WAVEFORMATEX format = PcmFormat(22050, 2, 16);
        // Each case gets its own buffer instead of the fixture's, because values set by one case
        // would otherwise remain for the next.
        TestBuffer buffer(nullptr, &format, 88200, 11, nullptr);
        c.steps(buffer);
        buffer.Apply();
        EXPECT_EQ(buffer.TakeApplied(), c.applied);
        buffer.Apply();
        // The record was emptied just above, so any entry here would come from an Apply that had
        // not cleared the committed block.
        EXPECT_EQ(buffer.TakeApplied(), Calls{}) << "a second apply without a commit";
    }
}

TEST_F(BufferStaging, StartsWithTheFormatsDefaults) {
    EXPECT_EQ(buffer_.GetFrequency(), 22050);
    EXPECT_EQ(buffer_.GetVolume(), 1.0f);
    EXPECT_EQ(buffer_.GetPan(), 0.0f);
    EXPECT_EQ(buffer_.GetSize(), 88200u);
    EXPECT_EQ(buffer_.GetFlags(), 11);
    EXPECT_EQ(buffer_.GetFormat()->channels, 2);
    EXPECT_EQ(buffer_.GetState(), CTLBuffer::kStateStopped);
    EXPECT_FALSE(buffer_.IsLooping());
    EXPECT_FALSE(buffer_.IsMarkedForDelete());
}

TEST_F(BufferStaging, GettersAnswerTheLastValueSetBeforeAnyCommit) {
    buffer_.SetVolume(0.3f);
    buffer_.SetPan(-1.0f);
    buffer_.SetFrequency(44100);
    EXPECT_EQ(buffer_.GetVolume(), 0.3f);
    EXPECT_EQ(buffer_.GetPan(), -1.0f);
    EXPECT_EQ(buffer_.GetFrequency(), 44100);
}

// A play request counts as playing from its commit on, before the device has started, whereas a
// stop does not show right after it is requested. Code that polls GetState must allow for that
// difference.
TEST_F(BufferStaging, GetStateFollowsAPlayRequestThroughItsStages) {
    buffer_.Play(false);
    EXPECT_EQ(buffer_.GetState(), CTLBuffer::kStatePlayRequested) << "set, not committed";
    buffer_.Commit();
    EXPECT_EQ(buffer_.GetState(), CTLBuffer::kStatePlaying) << "committed counts as playing";
    buffer_.Apply();
    EXPECT_EQ(buffer_.GetState(), CTLBuffer::kStatePlaying) << "applied";
    buffer_.Stop();
    EXPECT_EQ(buffer_.GetState(), CTLBuffer::kStatePlaying) << "a stop waits for its apply";
    buffer_.Commit();
    buffer_.Apply();
    EXPECT_EQ(buffer_.GetState(), CTLBuffer::kStateStopped);
}

// IsLooping reads the committed block rather than the device, so it turns false at the Apply even
// though the loop goes on sounding. IsPlaying is the one that still answers true there.
TEST_F(BufferStaging, IsLoopingHoldsFromTheCommitUntilTheApply) {
    buffer_.Play(true);
    EXPECT_FALSE(buffer_.IsLooping()) << "not committed yet";
    buffer_.Commit();
    EXPECT_TRUE(buffer_.IsLooping());
    buffer_.Apply();
    EXPECT_FALSE(buffer_.IsLooping()) << "the apply clears the committed block";
    EXPECT_TRUE(buffer_.IsPlaying());
    // A change that has nothing to do with looping is enough: the commit copies the loop flag of
    // the earlier Play(true) along with the volume.
    buffer_.SetVolume(0.5f);
    buffer_.Commit();
    EXPECT_TRUE(buffer_.IsLooping()) << "every commit carries the loop flag again";
}

TEST_F(BufferStaging, AppliedFormatReplacesTheBuffersOwn) {
    buffer_.SetFormat(PcmFormat(11025, 1, 8));
    buffer_.Commit();
    EXPECT_EQ(buffer_.GetFormat()->channels, 2) << "not before the apply";
    buffer_.Apply();
    EXPECT_EQ(buffer_.GetFormat()->channels, 1);
    EXPECT_EQ(buffer_.GetFormat()->samplesPerSec, 11025u);
    // Mono at 8 bits is 1 x 1 byte, so the frame size follows the newly applied format and not the
    // 4 bytes of the original one.
    EXPECT_EQ(buffer_.GetBytesPerFrame(), 1u);
}

TEST_F(BufferStaging, MarkForDeleteStopsWithoutCommitting) {
    buffer_.Play(true);
    buffer_.Commit();
    buffer_.Apply();
    // This discards the record of the looped play, so that the comparisons below see only what
    // follows the mark.
    buffer_.TakeApplied();
    buffer_.MarkForDelete();
    EXPECT_TRUE(buffer_.IsMarkedForDelete());
    buffer_.Apply();
    EXPECT_EQ(buffer_.TakeApplied(), Calls{}) << "MarkForDelete does not commit";
    // The stop requested by MarkForDelete is still pending, and this commit is what lets the next
    // Apply deliver it.
    buffer_.Commit();
    buffer_.Apply();
    EXPECT_EQ(buffer_.TakeApplied(), Calls{"stop"});
}

TEST(BufferFormatTest, BytesPerFrameAndFrameCount) {
    // The frame size is (2 if there are exactly 2 channels, else 1) times (2 if there are 16 bits,
    // else 1). Six channels at 16 bits therefore give 1 x 2 = 2, and stereo at 24 bits gives 2 x 1
    // = 2.
    struct {
        int channels, bits;
        std::uint32_t bytesPerFrame;
    } cases[] = {
        {2, 16, 4}, {1, 16, 2}, {2, 8, 2},
        {1, 8, 1},  {6, 16, 2}, // more than 2 channels counts as one
        {2, 24, 2},             // any sample size but 16 bits counts as one byte
        {0, 16, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        WAVEFORMATEX format = PcmFormat(22050, c.channels, c.bits);
        TestBuffer buffer(nullptr, &format, 88200, 0, nullptr);
        EXPECT_EQ(buffer.GetBytesPerFrame(), c.bytesPerFrame);
        EXPECT_EQ(buffer.GetFrameCount(), 88200u / c.bytesPerFrame);
    }
    WAVEFORMATEX stereo16 = PcmFormat(22050, 2, 16);
    TestBuffer buffer(nullptr, &stereo16, 88200, 0, nullptr);
    // 88200 bytes / 4 bytes per frame = 22050 frames, one second at this rate.
    EXPECT_EQ(buffer.GetFrameCount(), 22050u);
}

TEST(BufferFormatTest, WaveFormatKeepsItsEighteenByteForm) {
    // The fields add up to 18 bytes, but the 32-bit members would make default alignment round the
    // size up to 20. The structure has to stay packed to keep this size.
    EXPECT_EQ(sizeof(WAVEFORMATEX), 18u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, samplesPerSec), 4u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, blockAlign), 12u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, cbSize), 16u);
}

TEST(BufferFormatTest, BufferWithoutAFormatStartsEmptyAtTheEngineRate) {
    // With neither an engine nor a format to ask, the buffer must still come up with a usable
    // frequency.
    TestBuffer buffer(nullptr, nullptr, 0, 0, nullptr);
    EXPECT_EQ(buffer.GetFormat()->channels, 0);
    EXPECT_EQ(buffer.GetFrequency(), 22050);
}

} // namespace
} // namespace tessaline_test
