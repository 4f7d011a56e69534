/*
 * Exercises the fallback 3D engine, which places a source by setting pan and volume on a wrapped
 * two-dimensional buffer instead of running it through a renderer. The fixture hands the engine to
 * the HRTF engine and allows that one no sources of its own, so the buffers the output creates
 * come from the fallback. Tests change a buffer or the listener, let the change be committed and
 * applied, then read pan, volume, frequency and status back from the device's buffer beneath the
 * wrapped one. The distance gain is also checked alone, as a static function.
 */
#include "hrtf_engine/TLEmu3DEngine.h"

#include "HrtfTestSupport.h"
#include "hrtf_engine/TLEmu3DBuffer.h"

#include <algorithm>
#include <cmath>

namespace {

using hrtf_testing::Format;
using hrtf_testing::HrtfEngineTest;

// The expected gain is (minimum / distance) squared, with the distance held at the maximum and the
// result capped at 0.5. At distance 1.2 and minimum 1 that is 1 / 1.44 = 0.694, hence 0.5; at 200
// the distance counts as 100, hence 0.0001.
TEST(TLEmu3DBufferGainTest, TheDistanceGainFallsWithTheSquareBetweenMinimumAndMaximum) {
    const struct {
        float distance, minDistance, maxDistance;
        float gain;
    } cases[] = {
        {3.0f, 1.0f, 100.0f, 1.0f / 9.0f},
        {1.2f, 1.0f, 100.0f, 0.5f},      // 0.694 capped
        {200.0f, 1.0f, 100.0f, 0.0001f}, // as at the maximum
        {100.0f, 1.0f, 100.0f, 0.0001f},
        {50.0f, 1e6f, 1e7f, 0.5f},  // the 3D buffer's defaults: every nearer source
        {5.0f, 0.0f, 100.0f, 0.0f}, // a minimum of 0 silences
        {0.0f, 0.0f, 100.0f, 0.0f},
        {0.0f, 1.0f, 100.0f, 0.5f},                       // on the listener: as at the minimum
        {5.0f, 10.0f, 2.0f, 25.0f > 0.5f ? 0.5f : 25.0f}, // minimum above maximum: c = maximum
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(CTLEmu3DBuffer::DistanceGain(c.distance, c.minDistance, c.maxDistance), c.gain,
                    1e-7)
            << c.distance << " " << c.minDistance << " " << c.maxDistance;
    }
}

class TLEmu3DEngineTest : public HrtfEngineTest {
protected:
    void SetUp() override {
        HrtfEngineTest::SetUp();
        // The raw pointer is kept for the tests while ownership moves to the HRTF engine on the
        // next line. The base SetUp has to run first, as it provides output_ and engine3D_.
        emulation_ = new CTLEmu3DEngine(output_.get());
        engine3D_->AdoptFallbackEngine(std::unique_ptr<CTL3DEngine>(emulation_));
        engine3D_->SetMaxSources(0); // every 3D buffer is the fallback's
    }

    CTLEmu3DBuffer* Create() {
        const WAVEFORMATEX format = Format(22050, 16, 1);
        // 8000 bytes are 4000 frames of 16-bit mono. The downcast holds because the source limit
        // of 0 sends the request to the fallback.
        auto* buffer = static_cast<CTLEmu3DBuffer*>(output_->Create3DBuffer(8000, &format));
        buffers_.push_back(buffer);
        return buffer;
    }
    static platform::sound::Buffer* Device(CTLEmu3DBuffer* buffer) {
        return static_cast<platform::sound::Buffer*>(buffer->GetWrappedBuffer()->GetNativeBuffer());
    }
    static std::int32_t PanOf(CTLEmu3DBuffer* buffer) {
        std::int32_t db100 = 0;
        Device(buffer)->GetPan(&db100);
        return db100;
    }
    // Hundredths of a decibel as the device holds them; -10000 is silence.
    static std::int32_t VolumeOf(CTLEmu3DBuffer* buffer) {
        std::int32_t db100 = 0;
        Device(buffer)->GetVolume(&db100);
        return db100;
    }

    CTLEmu3DEngine* emulation_ = nullptr; // owned by the HRTF engine
};

TEST_F(TLEmu3DEngineTest, HasNoListenerOfItsOwn) {
    EXPECT_EQ(emulation_->CreateListener(), nullptr);
    EXPECT_EQ(emulation_->GetListener(), nullptr);
    emulation_->DeleteListener();
    EXPECT_EQ(output_->GetListener(), listener_) << "the HRTF engine's listener stays";
}

TEST_F(TLEmu3DEngineTest, PanAndVolumeFollowThePositionRelativeToTheListener) {
    CTLEmu3DBuffer* buffer = Create();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(engine3D_->GetSourceCount(), 0) << "the fallback's buffers are not counted";
    buffer->SetDistances(1.0f, 100.0f, 1.0f);
    const struct {
        float x, y, z;
        float volume; // buffer volume
        std::int32_t panDb100, volumeDb100;
    } cases[] = {
        {3, 0, 0, 1.0f, 602, CDSTLBuffer::VolumeDb100(1.0f / 9.0f)}, // right: pan 1, g 1/9
        {-3, 0, 0, 1.0f, -602, CDSTLBuffer::VolumeDb100(1.0f / 9.0f)},
        {0, 2, 0, 1.0f, 0, CDSTLBuffer::VolumeDb100(0.25f)},
        {0, 1.2f, 0, 1.0f, 0, CDSTLBuffer::VolumeDb100(0.5f)},
        {0, 200, 0, 1.0f, 0, CDSTLBuffer::VolumeDb100(0.0001f)},
        {0, 0, 0, 1.0f, 0, CDSTLBuffer::VolumeDb100(0.5f)}, // on the listener: centred
        {3, 0, 0, 0.5f, 602, CDSTLBuffer::VolumeDb100(0.5f / 9.0f)},
    };
    // Full pan is 602, a factor of 2 in hundredths of a decibel (20 × log10(2) = 6.02 dB). The
    // buffer's own volume multiplies the distance gain, so 0.5 at distance 3 gives 0.5 / 9 with
    // the pan unchanged.
    for (const auto& c : cases) {
        buffer->SetPosition(c.x, c.y, c.z);
        buffer->SetVolume(c.volume);
        CommitAndApply();
        EXPECT_EQ(PanOf(buffer), c.panDb100) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(VolumeOf(buffer), c.volumeDb100) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(TLEmu3DEngineTest, AMovingListenerChangesPanWithoutACommitOfTheBuffer) {
    CTLEmu3DBuffer* buffer = Create();
    buffer->SetDistances(1.0f, 100.0f, 1.0f);
    buffer->SetPosition(3, 0, 0);
    CommitAndApply();
    EXPECT_EQ(PanOf(buffer), 602);
    // The source at x = 3 is now 3 units to the listener's left, so the pan changes sign with the
    // same size.
    listener_->SetPosition(6, 0, 0);
    output_->UpdateLists(); // no commit: the emulation buffer still places itself
    output_->UpdateLists();
    EXPECT_EQ(PanOf(buffer), -602);
    output_->DeleteListener();
    output_->UpdateLists();
    output_->UpdateLists();
    EXPECT_EQ(VolumeOf(buffer), -10000) << "nobody listens";
}

TEST_F(TLEmu3DEngineTest, TheWrappedBufferHoldsTheDataAndPlays) {
    CTLEmu3DBuffer* buffer = Create();
    EXPECT_EQ(buffer->Lock(), buffer->GetWrappedBuffer()->Lock());
    EXPECT_EQ(buffer->GetTimeLeft(), 0.0);
    EXPECT_FALSE(buffer->IsStreaming());
    buffer->Play(true);
    output_->Commit();
    // This differs from the HRTF buffer, whose IsPlaying already counts a committed request; here
    // the answer turns true after the list pass.
    EXPECT_FALSE(buffer->IsPlaying()) << "the wrapped buffer has not been asked to play yet";
    output_->UpdateLists();
    EXPECT_TRUE(buffer->IsPlaying());
    std::uint32_t status = 0;
    Device(buffer)->GetStatus(&status);
    EXPECT_NE(status & platform::sound::kStatusPlaying, 0u);
    buffer->SetFrequency(11025);
    CommitAndApply();
    std::uint32_t hz = 0;
    Device(buffer)->GetFrequency(&hz);
    EXPECT_EQ(hz, 11025u);
    buffer->Stop();
    CommitAndApply();
    EXPECT_FALSE(buffer->IsPlaying());
}

// The wrapped buffer is in no list of the test; the leak check of the address-sanitizer build
// reports it if the emulation buffer leaves it behind.
TEST_F(TLEmu3DEngineTest, ADestroyedBufferTakesItsWrappedBufferWithIt) {
    CTLEmu3DBuffer* buffer = Create();
    auto* samples = static_cast<std::int16_t*>(buffer->Lock());
    // Constant non-zero samples in a looping buffer make an all-zero pump proof that the wrapped
    // buffer is gone, not that the sound ran out.
    std::fill(samples, samples + 4000, std::int16_t{8000});
    buffer->SetPosition(0.0f, 1.0f, 0.0f);
    buffer->Play(true);
    CommitAndApply();
    const auto silent = [](const std::vector<std::int16_t>& out) {
        return std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; });
    };
    EXPECT_FALSE(silent(device_->Pump(256))) << "the wrapped buffer plays";
    output_->DeleteBuffer(buffer);
    Forget(buffer);
    output_->UpdateLists();
    output_->UpdateLists();
    EXPECT_TRUE(silent(device_->Pump(256))) << "and goes with the buffer";
}

// A null format gives the fallback nothing to wrap, and the caller must get null, not an emulation
// buffer without a wrapped one.
TEST_F(TLEmu3DEngineTest, NoBufferWhenTheOutputMakesNone) {
    EXPECT_EQ(output_->Create3DBuffer(8000, nullptr), nullptr);
}

} // namespace
