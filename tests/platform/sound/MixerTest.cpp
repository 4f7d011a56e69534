/*
 * Checks the samples the mixer produces: gain, pan, resampling, looping, summing and sample
 * conversion. Each case plays known samples on a fresh device, pumps a fixed number of frames and
 * compares the result, exactly where the arithmetic is exact and within a tolerance where levels
 * or interpolated tones are measured. Output is interleaved 16-bit stereo, so frame k has its left
 * sample at 2 * k and its right one at 2 * k + 1. Without a frequency change buffers run at the
 * output rate, one source frame per output frame.
 */
#include "platform/sound/Device.h"

#include "SoundTestSupport.h"

namespace platform::sound {
namespace {

using testing::ChannelRms;
using testing::DecibelsBetween;
using testing::MakeBuffer;
using testing::OpenTestDevice;
using testing::Sine;

// A looped tone of exactly 100 periods, so that the measured level does not depend on where
// the pump stops.
constexpr std::uint32_t kToneFrames = 5000;
// The period has to divide kToneFrames evenly. Otherwise a looped tone would jump at the wrap and
// the measured level would shift.
constexpr std::uint32_t kTonePeriod = 50;
// Below half of full scale, so an unattenuated tone stays clear of the 16-bit limits and
// saturation can't distort the measured level.
constexpr double kToneAmplitude = 16000.0;

TEST(MixerTest, UnityGainPlaysTheSamplesUnchanged) {
    auto device = OpenTestDevice();
    auto mono = MakeBuffer(*device, {1, -2, 32767, -32768});
    ASSERT_EQ(mono->Play(0), Result::kOk);
    // A mono sample goes to both channels at full level, and both 16-bit extremes must survive
    // unchanged.
    EXPECT_EQ(device->Pump(4),
              (std::vector<std::int16_t>{1, 1, -2, -2, 32767, 32767, -32768, -32768}));
    device.reset();

    device = OpenTestDevice();
    auto stereo = MakeBuffer(*device, {10, -10, 20, -20}, 2);
    ASSERT_EQ(stereo->Play(0), Result::kOk);
    // Stereo samples keep their channels. The third frame lies past the end of the two-frame
    // one-shot and is silent.
    EXPECT_EQ(device->Pump(3), (std::vector<std::int16_t>{10, -10, 20, -20, 0, 0}));
}

TEST(MixerTest, PlayedCountsNeverWrapAndTheAudibleEndSilencesWhatFollows) {
    // A looped buffer of 100 frames, the write cursor 10 frames ahead of the play cursor.
    auto device = OpenTestDevice({}, 10);
    auto ring = MakeBuffer(*device, std::vector<std::int16_t>(100, 7));
    std::uint64_t played = 0;
    std::uint64_t mixed = 0;
    ASSERT_EQ(ring->GetPlayedBytes(&played, &mixed), Result::kOk);
    EXPECT_EQ(played, 0u);
    EXPECT_EQ(mixed, 0u) << "a stopped buffer has no lead";
    ASSERT_EQ(ring->Play(kPlayLooping), Result::kOk);
    device->Pump(250);
    ASSERT_EQ(ring->GetPlayedBytes(&played, &mixed), Result::kOk);
    // 250 frames of 2 bytes are 500 bytes, although the ring holds only 200. These counts keep
    // growing where a cursor would wrap.
    EXPECT_EQ(played, 500u) << "two and a half laps of 2-byte frames";
    // The mixed count runs ahead by the lead: 500 + 10 frames * 2 bytes = 520.
    EXPECT_EQ(mixed, 520u);
    // Heard up to 300 played frames, silent after, while the position moves on.
    ASSERT_EQ(ring->SetAudibleEnd(600), Result::kOk);
    // The end at byte 600 is frame 300. With 250 frames already played, the next 50 are heard and
    // the other 50 are silent.
    const std::vector<std::int16_t> out = device->Pump(100);
    for (std::size_t frame = 0; frame < 100; ++frame) {
        EXPECT_EQ(out[2 * frame], frame < 50 ? 7 : 0) << frame;
    }
    ASSERT_EQ(ring->GetPlayedBytes(&played, &mixed), Result::kOk);
    EXPECT_EQ(played, 700u);
    std::uint32_t playCursor = 0;
    ASSERT_EQ(ring->GetCurrentPosition(&playCursor, nullptr), Result::kOk);
    // Playback went on through the silence to 350 frames, 700 bytes, and the cursor is that count
    // within the ring: 700 % 200 = 100.
    EXPECT_EQ(playCursor, 700u % 200u);
}

TEST(MixerTest, VolumeAndPanLowerTheLevelByTheirDecibels) {
    // Volume lowers both channels, while pan lowers only one: the right for negative values, the
    // left for positive ones. The two add in decibels, so volume -602 with pan 602 gives -6.02 -
    // 6.02 = -12.04 on the left and -6.02 on the right.
    const struct {
        std::int32_t volumeDb100;
        std::int32_t panDb100;
        double leftDb;
        double rightDb;
    } cases[] = {
        {0, 0, 0.0, 0.0},
        {-602, 0, -6.02, -6.02}, // the level the engine gives a linear volume of 0.5
        {0, -602, 0.0, -6.02},   // the pan the engine gives -1
        {0, 352, -3.52, 0.0},    // the pan the engine gives 0.5
        {-602, 602, -12.04, -6.02},
        {-4000, 0, -40.0, -40.0},
    };
    const std::vector<std::int16_t> tone = Sine(kToneFrames, kTonePeriod, kToneAmplitude);
    // The RMS of a sine is its amplitude divided by the square root of 2, here about 11314.
    const double referenceRms = kToneAmplitude / std::sqrt(2.0);
    for (const auto& c : cases) {
        auto device = OpenTestDevice();
        auto buffer = MakeBuffer(*device, tone);
        ASSERT_EQ(buffer->SetVolume(c.volumeDb100), Result::kOk);
        ASSERT_EQ(buffer->SetPan(c.panDb100), Result::kOk);
        ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
        // One full pass of the buffer covers whole periods, so its RMS can be compared with that
        // of an ideal sine.
        const std::vector<std::int16_t> out = device->Pump(kToneFrames);
        EXPECT_NEAR(DecibelsBetween(ChannelRms(out, 0), referenceRms), c.leftDb, 0.01)
            << "volume " << c.volumeDb100 << " pan " << c.panDb100;
        EXPECT_NEAR(DecibelsBetween(ChannelRms(out, 1), referenceRms), c.rightDb, 0.01)
            << "volume " << c.volumeDb100 << " pan " << c.panDb100;
    }
}

TEST(MixerTest, MinimumVolumeIsSilent) {
    auto device = OpenTestDevice();
    auto buffer = MakeBuffer(*device, std::vector<std::int16_t>(100, 32767));
    ASSERT_EQ(buffer->SetVolume(kVolumeMinDb100), Result::kOk);
    ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
    // The source is at full scale, yet all 200 samples, 100 frames of two channels, must be
    // exactly 0.
    EXPECT_EQ(device->Pump(100), std::vector<std::int16_t>(200, 0));
}

TEST(MixerTest, HalfTheFrequencyPlaysAtHalfSpeedInterpolated) {
    auto device = OpenTestDevice();
    auto buffer = MakeBuffer(*device, {0, 1000, 3000, -1000});
    ASSERT_EQ(buffer->SetFrequency(11025), Result::kOk);
    ASSERT_EQ(buffer->Play(0), Result::kOk);
    const std::vector<std::int16_t> out = device->Pump(10);
    // Each output frame advances half a source frame. Odd frames are averages: (0 + 1000) / 2 =
    // 500, (1000 + 3000) / 2 = 2000, (3000 - 1000) / 2 = 1000. After the last sample the one-shot
    // blends into silence, so frame 7 is -1000 / 2 = -500.
    const std::vector<std::int16_t> left = {0, 500, 1000, 2000, 3000, 1000, -1000, -500, 0, 0};
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(out[2 * i], left[i]) << "frame " << i;
        EXPECT_EQ(out[2 * i + 1], left[i]) << "frame " << i;
    }
    std::uint32_t status = 1;
    ASSERT_EQ(buffer->GetStatus(&status), Result::kOk);
    EXPECT_EQ(status, 0u) << "8 output frames at half speed play the 4 frames";
}

TEST(MixerTest, HalfTheFrequencyHalvesTheToneFrequency) {
    // A tone of period 50 at half speed has period 100: each output frame k matches the
    // source at k/2.
    const std::vector<std::int16_t> tone = Sine(kToneFrames, kTonePeriod, kToneAmplitude);
    auto device = OpenTestDevice();
    auto buffer = MakeBuffer(*device, tone);
    ASSERT_EQ(buffer->SetFrequency(11025), Result::kOk);
    ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
    // Twice the buffer's length at half speed is exactly one pass through the tone.
    const std::vector<std::int16_t> out = device->Pump(2 * kToneFrames);
    const std::vector<std::int16_t> slower = Sine(2 * kToneFrames, 2 * kTonePeriod, kToneAmplitude);
    // Even frames fall on source samples, so nothing is interpolated and the values must match
    // exactly.
    for (std::uint32_t k = 0; k < 2 * kToneFrames; k += 2) {
        ASSERT_EQ(out[2 * k], tone[k / 2]) << "frame " << k;
    }
    // Halfway between two samples a straight line misses a sine of period 50 by at most about (2 *
    // pi / 50)^2 / 8, or 0.2%. That is some 32 of 16000, against a tolerance of 160. The last odd
    // frame lies between the final and the first sample, so interpolation has to follow the loop.
    for (std::uint32_t k = 0; k < 2 * kToneFrames; ++k) {
        // Between source frames linear interpolation stays within 1% of the true sine.
        ASSERT_NEAR(out[2 * k], slower[k], 0.01 * kToneAmplitude) << "frame " << k;
    }
}

TEST(MixerTest, OneShotStopsAtItsEndAndLoopWrapsSeamlessly) {
    const std::vector<std::int16_t> ramp = {1, 2, 3, 4, 5};
    {
        auto device = OpenTestDevice();
        auto buffer = MakeBuffer(*device, ramp);
        ASSERT_EQ(buffer->Play(0), Result::kOk);
        const std::vector<std::int16_t> out = device->Pump(8);
        // Five ramp frames are followed by three silent ones, so the end falls inside one pump and
        // the rest of the request is still filled.
        EXPECT_EQ(out, (std::vector<std::int16_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0, 0, 0, 0, 0, 0}));
        std::uint32_t status = 1;
        std::uint32_t play = 1;
        std::uint32_t write = 1;
        ASSERT_EQ(buffer->GetStatus(&status), Result::kOk);
        ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), Result::kOk);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(play, 0u) << "a finished one-shot starts again from the beginning";
    }
    {
        auto device = OpenTestDevice();
        auto buffer = MakeBuffer(*device, ramp);
        ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
        // Twelve frames pass the end of the five-frame ramp twice: frame 5 is ramp[0] again and
        // frame 11 is ramp[1]. A sample dropped or repeated at a wrap would shift all that follow.
        const std::vector<std::int16_t> out = device->Pump(12);
        for (std::size_t i = 0; i < 12; ++i) {
            EXPECT_EQ(out[2 * i], ramp[i % ramp.size()]) << "frame " << i;
        }
        std::uint32_t status = 0;
        ASSERT_EQ(buffer->GetStatus(&status), Result::kOk);
        EXPECT_EQ(status, kStatusPlaying);
    }
    {
        // A looped tone that fits its buffer continues across the wrap as one sine.
        const std::vector<std::int16_t> tone = Sine(kToneFrames, kTonePeriod, kToneAmplitude);
        auto device = OpenTestDevice();
        auto buffer = MakeBuffer(*device, tone);
        ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
        // Three laps and 7 frames cross the wrap three times and end away from a buffer boundary.
        const std::vector<std::int16_t> out = device->Pump(3 * kToneFrames + 7);
        for (std::uint32_t k = 0; k < 3 * kToneFrames + 7; ++k) {
            ASSERT_EQ(out[2 * k], tone[k % kToneFrames]) << "frame " << k;
        }
    }
}

TEST(MixerTest, BuffersAddAndSaturateAtTheSixteenBitLimits) {
    // Sums beyond the range stick to the nearest limit: 20000 + 20000 = 40000 becomes 32767. Plain
    // 16-bit wraparound would give -25536, a loud click. The last two pairs exceed the limits by
    // just 1.
    const struct {
        std::int16_t a;
        std::int16_t b;
        std::int16_t sum;
    } cases[] = {
        {1000, 2000, 3000},       {-1000, 300, -700}, {20000, 20000, 32767},
        {-20000, -20000, -32768}, {32767, 1, 32767},  {-32768, -1, -32768},
    };
    for (const auto& c : cases) {
        auto device = OpenTestDevice();
        auto first = MakeBuffer(*device, {c.a, c.a});
        auto second = MakeBuffer(*device, {c.b, c.b});
        ASSERT_EQ(first->Play(0), Result::kOk);
        ASSERT_EQ(second->Play(0), Result::kOk);
        EXPECT_EQ(device->Pump(2), std::vector<std::int16_t>(4, c.sum)) << c.a << " + " << c.b;
    }
}

TEST(MixerTest, EightBitBuffersPlayOnTheSixteenBitScale) {
    auto device = OpenTestDevice();
    const Format format = PcmFormat(22050, 8, 1);
    std::unique_ptr<Buffer> buffer;
    // Created directly because MakeBuffer takes 16-bit samples. At one byte per frame, 4 bytes are
    // four frames.
    ASSERT_EQ(device->CreateBuffer({0, 4, &format}, &buffer), Result::kOk);
    void* memory = nullptr;
    std::uint32_t bytes = 0;
    ASSERT_EQ(buffer->Lock(0, 0, &memory, &bytes, nullptr, nullptr, kLockEntireBuffer),
              Result::kOk);
    auto* samples = static_cast<std::uint8_t*>(memory);
    EXPECT_EQ(samples[0], 128) << "a new 8-bit buffer holds silence";
    samples[0] = 255;
    samples[1] = 0;
    ASSERT_EQ(buffer->Play(0), Result::kOk);
    // Each byte is centred on 128 and scaled by 256: (255 - 128) * 256 = 32512 and (0 - 128) * 256
    // = -32768. The positive side therefore never reaches 32767. The third frame still holds the
    // initial 128 and plays as 0.
    EXPECT_EQ(device->Pump(3), (std::vector<std::int16_t>{32512, 32512, -32768, -32768, 0, 0}));
}

} // namespace
} // namespace platform::sound
