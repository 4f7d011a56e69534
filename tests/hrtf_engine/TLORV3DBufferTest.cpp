/*
 * Runs a streaming 3D buffer block by block and checks the stereo ring it fills, its byte
 * positions and what its renderer was given. A test makes a buffer from known samples, starts it
 * through a commit and an apply, then calls RenderBlock in the worker's place, while device_->Pump
 * moves the play cursor. Read positions count source bytes; write and end positions count ring
 * bytes, 4 to an output frame. Changes made by the buffer's setters reach the stream through a
 * commit and an apply, so the tests run both before they look at the next block.
 */
#include "hrtf_engine/TLORV3DBuffer.h"

#include "HrtfTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using hrtf_testing::Format;
using hrtf_testing::HrtfEngineTest;
using hrtf_testing::Ramp;

class TLORV3DBufferTest : public HrtfEngineTest {
protected:
    // The ring's live samples, interleaved left and right.
    static const std::int16_t* Ring(CTLORV3DBuffer* buffer) {
        // Frame n has its left sample at index 2 * n and its right one at 2 * n + 1, so the second
        // block starts at 2 * 1024 and the third at 2 * 2048.
        return static_cast<const std::int16_t*>(buffer->GetOutputBuffer()->Lock());
    }
    // Asks the native buffer, because the 3D buffer's IsPlaying can already be false while the
    // ring's own stop still waits for a commit and an apply.
    static bool RingPlays(CTLORV3DBuffer* buffer) {
        std::uint32_t status = 0;
        static_cast<platform::sound::Buffer*>(buffer->GetOutputBuffer()->GetNativeBuffer())
            ->GetStatus(&status);
        return (status & platform::sound::kStatusPlaying) != 0;
    }
    // The apply already renders the first block before the ring starts. After Start the source has
    // therefore moved on by one block, and a test's first RenderBlock call makes the second.
    void Start(CTLORV3DBuffer* buffer, bool loop) {
        buffer->Play(loop);
        CommitAndApply();
    }
    // Plays the ring on the device in steps, rendering whenever the worker would (less than
    // 0.05 s left), until the buffer stops or maxFrames have played. Answers the frames played
    // when it stopped (maxFrames when it did not).
    std::uint32_t PlayOut(CTLORV3DBuffer* buffer, std::uint32_t maxFrames) {
        // A quarter of a block, about 12 ms at 22050 Hz, so the cursor cannot run through the 50
        // ms reserve in one step. PlayOut's answer is a multiple of this and may lie up to 255
        // frames after the exact end.
        constexpr std::uint32_t kStepFrames = 256;
        for (std::uint32_t played = 0; played < maxFrames; played += kStepFrames) {
            // 0.05 s is 4410 bytes of ring, a little more than one block of 4096. With a single
            // block ahead the loop renders another and leaves with 8192 bytes ahead.
            while (buffer->IsStreaming() && buffer->GetTimeLeft() <= 0.05) {
                buffer->RenderBlock();
            }
            // Looked at after the rendering, since it is RenderBlock that notices the passed end
            // and stops the stream.
            if (!buffer->IsStreaming()) {
                return played;
            }
            device_->Pump(kStepFrames);
        }
        return maxFrames;
    }
};

TEST_F(TLORV3DBufferTest, SixteenBitMonoAtTheOutputRateGoesToTheRendererUncopied) {
    CTLORV3DBuffer* buffer = MakeMono(Ramp(4096));
    Start(buffer, true);
    // Equal addresses, not just equal samples, prove that no conversion buffer lies between the
    // data and the renderer.
    EXPECT_EQ(renderer_.lastInput, static_cast<const std::int16_t*>(buffer->Lock()));
    EXPECT_EQ(buffer->GetReadPosition(), 2048) << "1024 frames of 2 bytes";
    buffer->RenderBlock();
    EXPECT_EQ(renderer_.lastInput, static_cast<const std::int16_t*>(buffer->Lock()) + 1024);
    // Two blocks of 1024 stereo frames, 4 bytes each.
    EXPECT_EQ(buffer->GetWritePosition(), 8192);
}

// A ramp's sample value is its own index, so each output sample names the source frame it came
// from. At 11025 Hz the step is 512 / 1024, and frame 3 takes trunc(1.5) = 1; at 16000 Hz it takes
// trunc(3 × 743 / 1024) = trunc(2.18) = 2.
TEST_F(TLORV3DBufferTest, ResamplingRepeatsOrDropsSourceFrames) {
    const struct {
        int rate;
        int framesPerBlock;
        int sourceIndexOfFrame3; // the ramp value that output frame 3 carries
        int sourceIndexOfFrame1023;
    } cases[] = {
        {11025, 512, 1, 511},   // each source frame twice
        {44100, 2048, 6, 2046}, // every other source frame
        {22050, 1024, 3, 1023},
        {16000, 743, 2, 742}, // trunc(16000 / 22050 × 1024); position steps by 743 / 1024
    };
    for (const auto& c : cases) {
        CTLORV3DBuffer* buffer = MakeBuffer(Format(c.rate, 16, 1), Ramp(8192));
        EXPECT_EQ(buffer->GetSourceFramesPerBlock(), c.framesPerBlock) << c.rate;
        // GetMonoBlock converts one block and also moves the read position, so it is called once
        // per buffer.
        const std::int16_t* block = buffer->GetMonoBlock();
        EXPECT_EQ(block[3], c.sourceIndexOfFrame3) << c.rate;
        EXPECT_EQ(block[1023], c.sourceIndexOfFrame1023) << c.rate;
        // The source moves on by whole frames: at 16000 Hz by 743 frames, or 1486 bytes, a block.
        EXPECT_EQ(buffer->GetReadPosition(), c.framesPerBlock * 2) << c.rate;
    }
}

// Eight-bit samples are unsigned around 128 and are scaled by 128, so they fill only half the
// sixteen-bit range, from -16384 to 16256. In stereo the two centred samples are added and scaled
// by 64, which gives their mean on the same scale: (72 - 28) × 64 = 2816.
TEST_F(TLORV3DBufferTest, EightBitAndStereoSourcesBecomeMonoSixteenBit) {
    const struct {
        int bits;
        int channels;
        std::vector<std::uint8_t> frame; // repeated over the whole data
        std::int16_t mono;
    } cases[] = {
        {8, 1, {200}, (200 - 128) * 128},
        {8, 1, {0}, -128 * 128},
        {8, 2, {200, 100}, ((200 - 128) + (100 - 128)) * 64},
        {8, 2, {255, 255}, 127 * 2 * 64},
        // 16-bit stereo: half the sum, cut toward zero: 1000 and -3001 give -1000.
        {16, 2, {0xE8, 0x03, 0x47, 0xF4}, -1000},
        {16, 2, {0xFF, 0x7F, 0xFF, 0x7F}, 32767},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes;
        // 3000 frames are more than the 1024 of a block, so no sample checked here comes from a
        // loop back to the start.
        for (int i = 0; i < 3000; ++i) {
            bytes.insert(bytes.end(), c.frame.begin(), c.frame.end());
        }
        CTLORV3DBuffer* buffer = MakeBuffer(Format(22050, c.bits, c.channels), bytes);
        const std::int16_t* block = buffer->GetMonoBlock();
        EXPECT_EQ(block[0], c.mono) << c.bits << " bits, " << c.channels << " channels";
        EXPECT_EQ(block[1023], c.mono) << c.bits << " bits, " << c.channels << " channels";
        EXPECT_EQ(buffer->GetReadPosition(), 1024 * static_cast<int>(c.frame.size()));
    }
}

// The ratio is 4 output bytes over the bytes of a source frame, times 22050 over the source rate.
// For 11025 Hz, 16 bits, mono: 4 / 2 × 2 = 4.
TEST_F(TLORV3DBufferTest, OutputBytesPerSourceByteFollowTheFormatAndRate) {
    const struct {
        int rate, bits, channels;
        double outputBytes;
    } cases[] = {
        {22050, 16, 1, 2.0}, {22050, 16, 2, 1.0}, {22050, 8, 1, 4.0},
        {22050, 8, 2, 2.0},  {11025, 16, 1, 4.0}, {44100, 16, 1, 1.0},
    };
    for (const auto& c : cases) {
        CTLORV3DBuffer* buffer = MakeBuffer(Format(c.rate, c.bits, c.channels), Ramp(100));
        EXPECT_DOUBLE_EQ(buffer->GetOutputBytesPerSourceByte(), c.outputBytes) << c.rate;
    }
}

TEST_F(TLORV3DBufferTest, AOneShotEndingInMidBlockLeavesSilenceAndMarksItsEnd) {
    std::vector<std::int16_t> samples(1500, 1000);
    CTLORV3DBuffer* buffer = MakeMono(samples);
    Start(buffer, false);
    buffer->RenderBlock();
    ASSERT_TRUE(buffer->IsEnded());
    EXPECT_EQ(buffer->GetTail(), (1024 - 476) * 4) << "476 frames were left for the block";
    // The write position stands at 8192 after two blocks, and the tail is 548 frames or 2192
    // bytes: 8192 - 2192 = 6000.
    EXPECT_EQ(buffer->GetEndPosition(), 1500 * 4) << "the tail before the new write position";
    const std::int16_t* ring = Ring(buffer);
    EXPECT_EQ(ring[2 * 1499], 1000);
    EXPECT_EQ(ring[2 * 1500], 0);
    // The right sample of the second block's last frame: the silence fills both channels up to the
    // block's edge.
    EXPECT_EQ(ring[2 * 2047 + 1], 0);
}

TEST_F(TLORV3DBufferTest, AOneShotStopsOnceThePlayCursorHasPassedItsEndAcrossTheWrap) {
    // The ring holds 16384 frames: ends in mid-block, on a block's edge, in the first block
    // after the ring's wrap, near the ring's end and exactly at the wrap.
    const std::uint32_t lengths[] = {1500, 2048, 16384 + 500, 16250, 16384, 40000};
    for (const std::uint32_t frames : lengths) {
        std::vector<std::int16_t> samples(frames, 1000);
        CTLORV3DBuffer* buffer = MakeMono(samples);
        Start(buffer, false);
        // The limit lies half a ring past the end, so a sound that never stops fails the checks
        // below instead of looping for ever.
        const std::uint32_t stoppedAt = PlayOut(buffer, frames + 8192);
        EXPECT_GE(stoppedAt, frames) << frames << " frames: stopped before its end was heard";
        // The stop is noticed only when a block falls due, which may be some time after the cursor
        // has passed the end; two blocks are allowed for that.
        EXPECT_LE(stoppedAt, frames + 2048) << frames << " frames";
        EXPECT_FALSE(buffer->IsPlaying()) << frames;
        CommitAndApply();
        EXPECT_FALSE(RingPlays(buffer)) << frames;
        output_->DeleteBuffer(buffer);
        Forget(buffer);
        CommitAndApply();
        CommitAndApply();
    }
}

TEST_F(TLORV3DBufferTest, TheRingOutAfterTheEndIsHeardWholeBeforeTheRingStops) {
    // 1500 frames end in the second block; the renderer rings out until frame 1540. The worker
    // looks whenever a block falls due, with the cursor anywhere: it must not stop the ring in
    // the ring-out.
    const struct {
        int ringOut;
        std::uint32_t cursor;
        bool stops;
    } cases[] = {
        {0, 1499, false},  {0, 1500, true},   {0, 1520, true},
        {40, 1520, false}, {40, 1539, false}, {40, 1540, true},
    };
    for (const auto& c : cases) {
        renderer_.ringOutFrames = c.ringOut;
        CTLORV3DBuffer* buffer = MakeMono(std::vector<std::int16_t>(1500, 1000));
        Start(buffer, false);
        buffer->RenderBlock(); // the block that reaches the end
        ASSERT_TRUE(buffer->IsEnded());
        // The end position stays at the source's last frame with or without a ring-out. The
        // ring-out only puts off the stop: with 40 frames of it, cursor 1539 still plays and 1540
        // stops.
        EXPECT_EQ(buffer->GetEndPosition(), 1500 * 4);
        device_->Pump(c.cursor);
        buffer->RenderBlock();
        EXPECT_EQ(!buffer->IsStreaming(), c.stops) << c.ringOut << " " << c.cursor;
        output_->DeleteBuffer(buffer);
        Forget(buffer);
        CommitAndApply();
        CommitAndApply();
    }
}

// Positions are bytes in a ring of 65536, so a plain comparison of play and end fails across the
// wrap. The expected answers fit distances measured backwards from the write position: with play
// 5000, end 65000 and write 8192 the cursor is 3192 behind and the end 8728 behind, so the end has
// been passed.
TEST(TLORV3DBufferEndTest, TheEndIsPassedOnceItIsNoLongerAheadOfThePlayCursor) {
    const struct {
        std::int64_t play, end, write;
        bool passed;
    } cases[] = {
        {1000, 6000, 8192, false},
        {5996, 6000, 8192, false},
        {6000, 6000, 8192, true}, // everything before the end has been played
        {7000, 6000, 8192, true},
        {60000, 2000, 4096, false}, // the end lies past the ring's wrap, the cursor before it
        {1500, 2000, 4096, false},
        {2500, 2000, 8192, true},
        {65000, 65000, 0, true},
        {5000, 65000, 8192, true}, // passed just after the wrap: not a lap later
        {64000, 65000, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTLOutputRing::HasPassedEnd(c.play, c.end, c.write, 65536), c.passed)
            << c.play << " " << c.end << " " << c.write;
    }
}

// The block takes the 300 frames three times and then 124 more. Output frame 601 is source frame
// 1, and reading goes on at frame 124, byte 248.
TEST_F(TLORV3DBufferTest, ALoopShorterThanABlockRepeatsWithinTheBlock) {
    CTLORV3DBuffer* buffer = MakeMono(Ramp(300));
    Start(buffer, true);
    const std::int16_t* ring = Ring(buffer);
    for (int i : {0, 299, 300, 601, 1023}) {
        EXPECT_EQ(ring[2 * i], i % 300) << i;
        EXPECT_EQ(ring[2 * i + 1], i % 300) << i;
    }
    EXPECT_EQ(buffer->GetReadPosition(), (1024 % 300) * 2);
    EXPECT_TRUE(buffer->IsStreaming());
}

TEST_F(TLORV3DBufferTest, VolumeZeroRendersSilenceKeepsItsPlaceAndResetsTheRendererAfter) {
    std::vector<std::int16_t> samples(20000, 500);
    CTLORV3DBuffer* buffer = MakeMono(samples);
    Start(buffer, true);
    // Taken as a base, so that resets made up to here do not count; the one expected below must
    // come from the return of the volume.
    const int resets = renderer_.resets;
    buffer->SetVolume(0.0f);
    CommitAndApply();
    const int processed = renderer_.processed;
    buffer->RenderBlock();
    EXPECT_EQ(renderer_.processed, processed) << "a muted block skips the renderer";
    EXPECT_EQ(Ring(buffer)[2 * 1024], 0);
    EXPECT_EQ(buffer->GetReadPosition(), 4096);
    buffer->SetVolume(0.5f);
    CommitAndApply();
    buffer->RenderBlock();
    // The renderer got no input during the muted block, so it is reset before it goes on;
    // otherwise what it kept from before the silence could sound into the new block.
    EXPECT_EQ(renderer_.resets, resets + 1);
    // The sample is 500 and not 250: the volume is not worked into the samples but set on the
    // ring.
    EXPECT_EQ(Ring(buffer)[2 * 2048], 500);
    EXPECT_EQ(buffer->GetReadPosition(), 6144);
}

TEST_F(TLORV3DBufferTest, AMutedOneShotEndsAtItsEnd) {
    // 2048 frames: the second muted block reaches exactly the end of the data. 1000
    // frames: the first block, inside ApplyPlay, ends it, and the ring never starts.
    for (const int frames : {2048, 1000}) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames), 500);
        CTLORV3DBuffer* buffer = MakeMono(samples);
        buffer->SetVolume(0.0f);
        Start(buffer, false);
        if (frames > 1024) {
            EXPECT_TRUE(buffer->IsStreaming());
            buffer->RenderBlock();
        }
        // No Pump comes before this. A muted sound stops as soon as its data is used up, whereas
        // an audible one streams on until the play cursor has passed its end.
        EXPECT_FALSE(buffer->IsStreaming()) << frames;
        EXPECT_FALSE(buffer->IsPlaying()) << frames;
        CommitAndApply();
        EXPECT_FALSE(RingPlays(buffer)) << frames;
    }
}

TEST_F(TLORV3DBufferTest, TimeLeftCountsTheRenderedBytesAheadOfTheWriteCursor) {
    CTLORV3DBuffer* buffer = MakeMono(Ramp(20000));
    EXPECT_DOUBLE_EQ(buffer->GetTimeLeft(), 0.0) << "nothing rendered: nothing ahead";
    Start(buffer, true);
    // The ring plays 22050 × 4 = 88200 bytes a second, so one block lasts about 46 ms.
    EXPECT_DOUBLE_EQ(buffer->GetTimeLeft(), 4096.0 / 88200.0);
    device_->Pump(512);
    // 512 frames played took 2048 of the 4096 bytes.
    EXPECT_DOUBLE_EQ(buffer->GetTimeLeft(), 2048.0 / 88200.0);
}

TEST_F(TLORV3DBufferTest, PlayAfterStopContinuesFromWhereTheSoundStopped) {
    CTLORV3DBuffer* buffer = MakeMono(Ramp(20000));
    Start(buffer, true);
    buffer->RenderBlock();
    buffer->RenderBlock();
    buffer->Stop();
    CommitAndApply();
    EXPECT_FALSE(buffer->IsStreaming());
    // Three blocks of 1024 frames at 2 bytes were read, one of them in Start. Nothing was pumped,
    // so the place kept is the one rendering had reached, not the one that was heard.
    EXPECT_EQ(buffer->GetReadPosition(), 6144);
    Start(buffer, true);
    EXPECT_EQ(renderer_.lastInput, static_cast<const std::int16_t*>(buffer->Lock()) + 3072);
}

// The data is 2000 bytes long, so 1998 is the last frame and 2000 is already outside. A refused
// position leaves the earlier one standing, which is why 300 is expected three times; the order of
// the cases matters.
TEST_F(TLORV3DBufferTest, PositionsOutsideTheDataAreRefusedAndPartFramesRoundedDown) {
    CTLORV3DBuffer* buffer = MakeMono(Ramp(1000));
    const struct {
        int position;
        int readPosition;
    } cases[] = {{100, 100}, {301, 300}, {2000, 300}, {-2, 300}, {1998, 1998}};
    for (const auto& c : cases) {
        buffer->SetCurrentPosition(c.position);
        CommitAndApply();
        EXPECT_EQ(buffer->GetReadPosition(), c.readPosition) << c.position;
    }
}

// The listener starts at the origin, facing +y with +z up. Azimuth grows to the left, so a source
// at -x lies at 90 degrees and one at +x at -90; elevation is positive upwards.
TEST_F(TLORV3DBufferTest, EachBlockPlacesTheSourceRelativeToTheListener) {
    const struct {
        float x, y, z;
        float azimuthDeg, elevationDeg, distance;
    } cases[] = {
        {0, 1, 0, 0, 0, 1},    {-2, 0, 0, 90, 0, 2}, {2, 0, 0, -90, 0, 2},
        {0, -1, 0, 180, 0, 1}, {0, 0, 3, 0, 90, 3},  {0, 1, 1, 0, 45, std::sqrt(2.0f)},
    };
    CTLORV3DBuffer* buffer = MakeMono(Ramp(20000));
    Start(buffer, true);
    for (const auto& c : cases) {
        buffer->SetPosition(c.x, c.y, c.z);
        CommitAndApply();
        buffer->RenderBlock();
        EXPECT_NEAR(renderer_.azimuthDeg, c.azimuthDeg, 1e-4) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(renderer_.elevationDeg, c.elevationDeg, 1e-4);
        EXPECT_NEAR(renderer_.distance, c.distance, 1e-5);
    }
    // The listener is read at every block: moved and turned to face -x, it has the source
    // (1, 3, 0) on its right.
    listener_->SetPosition(1, 1, 0);
    // Front (-1, 0, 0) crossed with up (0, 0, 1) gives (0, 1, 0) as the right side. The source is
    // (0, 2, 0) away from the listener, hence -90 degrees and distance 2.
    listener_->SetOrientation(-1, 0, 0, 0, 0, 1);
    buffer->SetPosition(1, 3, 0);
    CommitAndApply();
    buffer->RenderBlock();
    EXPECT_NEAR(renderer_.azimuthDeg, -90, 1e-4);
    EXPECT_NEAR(renderer_.distance, 2, 1e-5);
}

TEST_F(TLORV3DBufferTest, WithoutAListenerOrWithABrokenOneTheBlockIsSilent) {
    CTLORV3DBuffer* buffer = MakeMono(std::vector<std::int16_t>(20000, 700));
    Start(buffer, true);
    listener_->SetOrientation(0, 0, 0, 0, 0, 1); // no front: listener space is not a number
    // The count of positions given to the renderer; it must stand still as long as no direction
    // can be worked out.
    int positions = renderer_.positions;
    buffer->RenderBlock();
    EXPECT_EQ(renderer_.positions, positions) << "nothing is indexed with not-a-number";
    EXPECT_EQ(Ring(buffer)[2 * 1024], 0);
    listener_->SetOrientation(0, 1, 0, 0, 0, 1);
    output_->DeleteListener();
    buffer->RenderBlock();
    EXPECT_EQ(renderer_.positions, positions);
    EXPECT_EQ(Ring(buffer)[2 * 2048], 0);
    EXPECT_EQ(buffer->GetReadPosition(), 6144) << "silent blocks keep the sound's place";
    listener_ = output_->CreateListener();
    buffer->RenderBlock();
    EXPECT_EQ(renderer_.positions, positions + 1);
    // The fourth block sounds again with the new listener, without another Play.
    EXPECT_EQ(Ring(buffer)[2 * 3072], 700);
}

TEST_F(TLORV3DBufferTest, TheDistanceModelReachesTheRendererWithEveryApply) {
    CTLORV3DBuffer* buffer = MakeMono(Ramp(100));
    // No Play is needed: the apply alone hands the distance model to the renderer.
    CommitAndApply();
    EXPECT_EQ(renderer_.minDistance, 1e6f) << "the 3D buffer's defaults";
    buffer->SetDistances(2.0f, 50.0f, 0.5f);
    CommitAndApply();
    EXPECT_EQ(renderer_.minDistance, 2.0f);
    EXPECT_EQ(renderer_.maxDistance, 50.0f);
    EXPECT_EQ(renderer_.rolloff, 0.5f);
}

TEST_F(TLORV3DBufferTest, VolumeReachesTheRingAndPlayStateShowsInIsPlaying) {
    CTLORV3DBuffer* buffer = MakeMono(Ramp(20000));
    EXPECT_FALSE(buffer->IsPlaying());
    buffer->SetVolume(0.5f);
    buffer->Play(true);
    // Commit and UpdateLists are called one by one here, to look at the state between them.
    output_->Commit();
    EXPECT_TRUE(buffer->IsPlaying()) << "a committed play request counts";
    output_->UpdateLists();
    EXPECT_TRUE(buffer->IsPlaying());
    output_->UpdateLists(); // the ring applies what the buffer committed to it
    std::int32_t db100 = 0;
    static_cast<platform::sound::Buffer*>(buffer->GetOutputBuffer()->GetNativeBuffer())
        ->GetVolume(&db100);
    // Hundredths of a decibel: 20 × log10(0.5) = -6.02 dB.
    EXPECT_EQ(db100, -602);
    EXPECT_TRUE(RingPlays(buffer));
}

TEST_F(TLORV3DBufferTest, CursorsFollowThePendingPositionOrTheReadPosition) {
    CTLORV3DBuffer* buffer = MakeMono(Ramp(3000)); // 6000 bytes
    EXPECT_EQ(buffer->GetWriteCursor(), 1024u);
    EXPECT_EQ(buffer->GetPlayCursor(), 0u);
    buffer->SetCurrentPosition(5500);
    output_->Commit();
    // The write cursor runs 1024 bytes ahead and wraps at the data's length: 6524 % 6000 = 524.
    EXPECT_EQ(buffer->GetWriteCursor(), (5500u + 1024u) % 6000u);
    // While the committed position waits for its apply, both cursors give the same 524; after the
    // apply the play cursor gives the plain 5500.
    EXPECT_EQ(buffer->GetPlayCursor(), (5500u + 1024u) % 6000u);
    output_->UpdateLists();
    EXPECT_EQ(buffer->GetPlayCursor(), 5500u);
}

} // namespace
