/*
 * Checks that what a caller asks of a sound buffer reaches the device, and when. A request such as
 * Play or SetVolume is only noted on the buffer, Commit makes it visible to the buffer's own
 * queries, and UpdateLists applies it to the device, whose Pump then returns the mixed stereo
 * samples. The fixture tests take these steps by hand in that order, while the level tests check
 * just the conversion to device units. The last test lets the worker do the list updates while one
 * thread commits and another pumps.
 */
#include "directsound/DSTLBuffer.h"

#include "OutputTestSupport.h"
#include "tests/platform/sound/SoundTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

namespace sound = platform::sound;
using output_testing::CountingOutput;
using output_testing::OutputTest;
using sound::testing::ChannelRms;
using sound::testing::DecibelsBetween;
using sound::testing::Sine;

TEST(DSTLBufferLevelsTest, LinearVolumeBecomesHundredthsOfADecibel) {
    const struct {
        float gain;
        std::int32_t db100;
    } cases[] = {
        {1.0f, 0},       {0.5f, -602},
        {0.01f, -4000},  {0.1f, -1999}, // the float nearest 0.1 lies just above it
        {0.0f, -10000},  {0.00001f, -10000},
        {2.0f, 602}, // positive: the device refuses it
        {-0.5f, -10000}, {std::numeric_limits<float>::quiet_NaN(), -10000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDSTLBuffer::VolumeDb100(c.gain), c.db100) << c.gain;
    }
}

// The results follow 2000 * log10(1 + |pan|), cut toward zero and given the sign of the pan. For
// 0.5 that is 2000 * log10(1.5) = 352.18, so 352. A pan outside -1 to 1 is not clamped: 3.0 gives
// 2000 * log10(4) = 1204.
TEST(DSTLBufferLevelsTest, PanBecomesHundredthsOfADecibel) {
    const struct {
        float pan;
        std::int32_t db100;
    } cases[] = {
        {-1.0f, -602}, {0.5f, 352}, {0.0f, 0}, {1.0f, 602}, {-0.5f, -352}, {3.0f, 1204},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDSTLBuffer::PanDb100(c.pan), c.db100) << c.pan;
    }
}

// A buffer of the output filled with the samples, flags 11 as the game core asks.
CTLBuffer* MakeBuffer(CDSTessaline& output, const std::vector<std::int16_t>& samples,
                      int channels = 1) {
    const WAVEFORMATEX format = CDSTessaline::PcmWaveFormat(22050, 16, channels);
    // CreateBuffer takes its size in bytes, so the count of 16-bit samples is doubled.
    CTLBuffer* buffer =
        output.CreateBuffer(static_cast<std::uint32_t>(samples.size() * 2), 11, &format);
    if (buffer != nullptr) {
        std::memcpy(buffer->Lock(), samples.data(), samples.size() * 2);
    }
    return buffer;
}

// Follows a one-shot through its states: requested, committed, applied and ended. IsPlaying
// already answers true after the commit, one step before any sound comes out.
TEST_F(OutputTest, PlayCountsAsPlayingFromTheCommitOn) {
    CTLBuffer* buffer = MakeBuffer(*output_, std::vector<std::int16_t>(100, 1000));
    buffer->Play(false);
    EXPECT_FALSE(buffer->IsPlaying()) << "not committed yet";
    output_->Commit();
    EXPECT_TRUE(buffer->IsPlaying()) << "committed, not applied";
    // Pump(1) returns one stereo frame, hence two values. A mono sample shows up in both of them
    // once the buffer plays.
    EXPECT_EQ(device_->Pump(1), (std::vector<std::int16_t>{0, 0})) << "the device is silent";
    output_->UpdateLists();
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_EQ(device_->Pump(1), (std::vector<std::int16_t>{1000, 1000}));
    // One of the 100 frames has been played, so 100 more run past the end.
    device_->Pump(100);
    EXPECT_FALSE(buffer->IsPlaying()) << "the one-shot has ended";
    Free(buffer);
}

TEST_F(OutputTest, CursorsAnswerACommittedPositionUntilItIsApplied) {
    CTLBuffer* buffer = MakeBuffer(*output_, std::vector<std::int16_t>(100));
    // Positions are in bytes: 40 is the start of the twentieth 16-bit mono frame, counted from
    // zero.
    buffer->SetCurrentPosition(40);
    output_->Commit();
    EXPECT_EQ(buffer->GetPlayCursor(), 40u);
    EXPECT_EQ(buffer->GetWriteCursor(), 40u);
    auto* native = static_cast<sound::Buffer*>(buffer->GetNativeBuffer());
    // Starting from 1 shows that the zero read below was really written by the call.
    std::uint32_t play = 1;
    std::uint32_t write = 1;
    native->GetCurrentPosition(&play, &write);
    // The device still stands at the start, so the 40 above came from the committed request and
    // not from the device.
    EXPECT_EQ(play, 0u);
    output_->UpdateLists();
    native->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 40u);
    buffer->Play(true);
    CommitAndApply();
    device_->Pump(10);
    // Ten frames of two bytes each move the cursor from 40 to 60.
    EXPECT_EQ(buffer->GetPlayCursor(), 60u);
    EXPECT_EQ(buffer->GetWriteCursor(), 60u) << "the test device writes with no lead";
    Free(buffer);
}

// The levels and rate a caller sets reach the mixed output after commit and apply.
TEST_F(OutputTest, VolumePanAndFrequencyReachTheOutput) {
    constexpr double kAmplitude = 16000.0;
    const std::vector<std::int16_t> tone = Sine(5000, 50, kAmplitude);
    // The RMS of a full sine is its amplitude divided by the square root of two, here about 11314.
    // Decibels are measured against this value, so an unchanged channel reads 0.
    const double referenceRms = kAmplitude / std::sqrt(2.0);
    // A pan lowers the opposite channel and leaves its own side alone: at -1 the right channel
    // loses 6.02 dB but is not silenced. A volume of 2.0 converts to +602, which the device
    // refuses, so the tone stays at full level.
    const struct {
        float volume;
        float pan;
        double leftDb;
        double rightDb;
    } cases[] = {
        {0.5f, 0.0f, -6.02, -6.02},
        {1.0f, -1.0f, 0.0, -6.02},
        {1.0f, 1.0f, -6.02, 0.0},
        {2.0f, 0.0f, 0.0, 0.0}, // refused: the previous volume stays
    };
    for (const auto& c : cases) {
        CTLBuffer* buffer = MakeBuffer(*output_, tone);
        buffer->SetVolume(c.volume);
        buffer->SetPan(c.pan);
        buffer->Play(true);
        CommitAndApply();
        const std::vector<std::int16_t> out = device_->Pump(5000);
        EXPECT_NEAR(DecibelsBetween(ChannelRms(out, 0), referenceRms), c.leftDb, 0.01)
            << "volume " << c.volume << " pan " << c.pan;
        EXPECT_NEAR(DecibelsBetween(ChannelRms(out, 1), referenceRms), c.rightDb, 0.01)
            << "volume " << c.volume << " pan " << c.pan;
        // The buffer is freed before the next case, or its looping tone would be mixed into that
        // measurement.
        Free(buffer);
    }

    CTLBuffer* slow = MakeBuffer(*output_, tone);
    slow->SetFrequency(11025);
    slow->Play(true);
    CommitAndApply();
    device_->Pump(1000);
    // 1000 output frames at 22050 Hz take 500 source frames at 11025 Hz, and each of those is two
    // bytes.
    EXPECT_EQ(slow->GetPlayCursor(), 500u * 2) << "half the rate, half the speed";
    Free(slow);
}

// The first frame adds up to 40000 and is held at 32767 instead of wrapping round to a negative
// value. The second adds up to 3000 and passes unchanged.
TEST_F(OutputTest, TwoBuffersAddAndSaturate) {
    CTLBuffer* first = MakeBuffer(*output_, {20000, 1000});
    CTLBuffer* second = MakeBuffer(*output_, {20000, 2000});
    first->Play(false);
    second->Play(false);
    CommitAndApply();
    EXPECT_EQ(device_->Pump(2), (std::vector<std::int16_t>{32767, 32767, 3000, 3000}));
    Free(first);
    Free(second);
}

// The caller commits changes while the released worker applies them and the device mixes;
// under ThreadSanitizer this shows the output, its buffers and the device share state safely.
TEST(DSTLBufferThreadTest, CallerWorkerAndMixerRunTogether) {
    auto device = std::make_unique<sound::TestDevice>(sound::TestDeviceFailures{}, 64);
    // The pointer is taken before the device moves into the output, and is valid only until the
    // output is reset at the end.
    sound::TestDevice* mixer = device.get();
    auto output = std::make_unique<CountingOutput>(nullptr, 22050, std::move(device));
    // From here on the worker runs the list updates, so this test must not call UpdateLists
    // itself.
    output->ReleaseStart();
    std::atomic<bool> done{false};
    std::atomic<int> loudest{0};
    std::thread pump([&] {
        while (!done) {
            for (const std::int16_t sample : mixer->Pump(256)) {
                // Only the pump thread writes this peak, so a separate load and store lose
                // nothing. The final read comes after the join, which makes relaxed ordering
                // enough.
                if (std::abs(sample) > loudest.load(std::memory_order_relaxed)) {
                    loudest.store(std::abs(sample), std::memory_order_relaxed);
                }
            }
            std::this_thread::yield();
        }
    });
    std::vector<CTLBuffer*> buffers;
    for (int i = 0; i < 8; ++i) {
        buffers.push_back(MakeBuffer(*output, Sine(2205, 49 + i, 3000)));
    }
    for (int round = 0; round < 200; ++round) {
        for (std::size_t b = 0; b < buffers.size(); ++b) {
            CTLBuffer* buffer = buffers[b];
            // Steps the gain from 0.1 to 1.0, shifted by one step from buffer to buffer.
            buffer->SetVolume(0.1f * static_cast<float>((round + b) % 10 + 1));
            buffer->SetPan(static_cast<float>(round % 3) - 1.0f);
            buffer->SetFrequency(11025 + 100 * (round % 20));
            // Sums divisible by 8 loop and the other multiples of 4 play once. At 0, 28, 56 and so
            // on a Stop follows in the same commit, so that mix is exercised too.
            if ((round + b) % 4 == 0) {
                buffer->Play((round + b) % 8 == 0);
            }
            if ((round + b) % 7 == 0) {
                buffer->Stop();
            }
            // The answers are dropped: the calls are here to read buffer state while the worker
            // and the mixer run.
            buffer->IsPlaying();
            buffer->GetPlayCursor();
        }
        output->Commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (CTLBuffer* buffer : buffers) {
        // This only marks the buffer and the worker frees it later, so the pointers must not be
        // used after this loop.
        output->DeleteBuffer(buffer);
    }
    // Two list updates after the marks: the marked buffers are gone, and the device is silent.
    const int seen = output->listUpdates;
    // The counter rises at the end of an update. The first one counted may have begun before the
    // marks were set, but the second must have begun after them.
    while (output->listUpdates < seen + 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done = true;
    // The join comes before the last Pump, so that only one thread pumps at a time.
    pump.join();
    // Without this check the silence test below would also pass if nothing had ever played.
    EXPECT_GT(loudest.load(), 0) << "the buffers were heard while they played";
    const std::vector<std::int16_t> after = mixer->Pump(1024);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::int16_t s) { return s == 0; }));
    output.reset();
}

} // namespace
