#pragma once
// An HRTF engine on a DirectSound output over a test device, with the output's worker held so
// that a test runs the list updates and the blocks itself; a renderer that records what the
// buffers ask of it and passes the input through to both ears.

#include "directsound/DSTessaline.h"
#include "hrtf_engine/TLORV3DBuffer.h"
#include "hrtf_engine/TLORV3DEngine.h"
#include "orv_util/OrvRender.h"
#include "platform/sound/TestDevice.h"
#include "tessaline/TL3DListener.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace hrtf_testing {

// Copies the input block to both outputs and records the calls. Worker's thread.
class RecordingRenderer : public COrvRender {
public:
    void SetCrossfadeLength(int) override {}
    void SetBlockSize(int) override {}
    void SetDistanceModel(float minD, float maxD, float roll) override {
        minDistance = minD;
        maxDistance = maxD;
        rolloff = roll;
    }
    void SetPosition(float az, float el, float dist) override {
        azimuthDeg = az;
        elevationDeg = el;
        distance = dist;
        ++positions;
    }
    void Reset() override { ++resets; }
    void Process(const void* input, void* left, void* right, int count) override {
        lastInput = static_cast<const std::int16_t*>(input);
        std::memcpy(left, input, static_cast<std::size_t>(count) * 2);
        std::memcpy(right, input, static_cast<std::size_t>(count) * 2);
        // As a filter does, a few frames more after the input falls silent.
        auto* leftOut = static_cast<std::int16_t*>(left);
        for (int i = 0; i < count && ringOutFrames > 0; ++i) {
            if (lastInput[i] != 0) {
                ringOutLeft = ringOutFrames;
            } else if (ringOutLeft > 0) {
                leftOut[i] = 1;
                --ringOutLeft;
            }
        }
        ++processed;
    }

    float minDistance = 0, maxDistance = 0, rolloff = 0;
    float azimuthDeg = 0, elevationDeg = 0, distance = 0;
    int positions = 0, resets = 0, processed = 0;
    const std::int16_t* lastInput = nullptr;
    int ringOutFrames = 0; // frames of ring-out on the left after the input falls silent
    int ringOutLeft = 0;
};

inline WAVEFORMATEX Format(int rate, int bits, int channels) {
    return CDSTessaline::PcmWaveFormat(rate, bits, channels);
}

class HrtfEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<platform::sound::TestDevice>();
        device_ = device.get();
        output_ = std::make_unique<CDSTessaline>(nullptr, 22050, std::move(device));
        engine3D_ = new CTLORV3DEngine(output_.get());
        output_->Set3DEngine(engine3D_);
        engine3D_->AdoptRendererPool(std::make_unique<COrvRenderPool>(1), nullptr);
        listener_ = output_->CreateListener();
    }

    void TearDown() override {
        for (CTLBuffer* buffer : buffers_) {
            output_->DeleteBuffer(buffer);
        }
        // The first update deletes the buffers, which mark their rings; the second the rings.
        output_->UpdateLists();
        output_->UpdateLists();
    }

    // An HRTF buffer on the recording renderer holding bytes, registered with the output.
    CTLORV3DBuffer* MakeBuffer(const WAVEFORMATEX& format, const std::vector<std::uint8_t>& bytes) {
        auto* buffer = new CTLORV3DBuffer(engine3D_, &renderer_, &format,
                                          static_cast<std::uint32_t>(bytes.size()), 11);
        std::memcpy(buffer->Lock(), bytes.data(), bytes.size());
        Keep(buffer);
        return buffer;
    }
    CTLORV3DBuffer* MakeBuffer(const WAVEFORMATEX& format,
                               const std::vector<std::int16_t>& samples) {
        std::vector<std::uint8_t> bytes(samples.size() * 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        return MakeBuffer(format, bytes);
    }
    // 16-bit mono at 22050 Hz.
    CTLORV3DBuffer* MakeMono(const std::vector<std::int16_t>& samples) {
        return MakeBuffer(Format(22050, 16, 1), samples);
    }
    void Keep(CTLBuffer* buffer) {
        output_->AddBuffer(buffer);
        buffers_.push_back(buffer);
    }
    // Lets the test forget a buffer it deletes itself.
    void Forget(CTLBuffer* buffer) { std::erase(buffers_, buffer); }

    // The caller's Commit and the worker's next list update.
    void CommitAndApply() {
        output_->Commit();
        output_->UpdateLists();
    }

    platform::sound::TestDevice* device_ = nullptr; // owned by the output
    std::unique_ptr<CDSTessaline> output_;
    CTLORV3DEngine* engine3D_ = nullptr; // owned by the output
    CTL3DListener* listener_ = nullptr;
    RecordingRenderer renderer_;
    std::vector<CTLBuffer*> buffers_;
};

// 0, 1, 2, ... as 16-bit samples.
inline std::vector<std::int16_t> Ramp(int count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    }
    return samples;
}

} // namespace hrtf_testing
