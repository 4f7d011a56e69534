#pragma once
// A scene of HRTF sources and paired-reverb buffers on the engine rig (PairReverbRig.h), for the
// soak test and the worker benchmark: sources made, moved and replaced as a game does.
//
// DeviceClock ties engine time to the device: a sleep of n ms on it pumps n ms of frames through
// the test device, so the worker's own pace moves the ring cursors, and a run of 30 s of engine
// time takes as long as the rendering does.
//
// Threads: the scene's operations belong to the caller's thread (the "game"); DeviceClock is safe
// from any thread.

#include "directsound/DSTessalinePairReverb.h"
#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "platform/sound/TestDevice.h"
#include "platform/system/Clock.h"
#include "tests/support/PairReverbRig.h"
#include "tests/support/Signals.h"
#include "tests/support/WaveImage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class DeviceClock final : public platform::system::Clock {
public:
    static constexpr std::uint32_t kRateHz = 22050;

    explicit DeviceClock(platform::sound::TestDevice* device) : device_(device) {}

    // The worker's reading of the clock. A pass of the worker that did not sleep since its last
    // reading took a millisecond: real time would have moved on, and the worker's pace waits for
    // it to when the next block is less than a millisecond away.
    std::uint32_t NowMs() override {
        if (!slept_.exchange(false, std::memory_order_acq_rel)) {
            Advance(1);
        }
        return Peek();
    }
    // Advances time and pumps the frames it covers; lets the other threads run.
    void SleepMs(std::uint32_t delayMs) override {
        Advance(delayMs);
        slept_.store(true, std::memory_order_release);
        std::this_thread::yield();
    }
    // The time, for the test's own thread: it does not move the clock.
    std::uint32_t Peek() const { return nowMs_.load(std::memory_order_acquire); }
    // From now on sleeps only advance time; call before the device goes.
    void Detach() {
        std::lock_guard<std::mutex> guard(mutex_);
        device_ = nullptr;
    }
    // The loudest sample pumped so far.
    int Peak() {
        std::lock_guard<std::mutex> guard(mutex_);
        return peak_;
    }

private:
    void Advance(std::uint32_t deltaMs) {
        std::lock_guard<std::mutex> guard(mutex_);
        const std::uint64_t now = nowMs_.load(std::memory_order_relaxed) + deltaMs;
        const std::uint64_t dueFrames = now * kRateHz / 1000;
        if (device_ != nullptr && dueFrames > pumpedFrames_) {
            const std::vector<std::int16_t> out =
                device_->Pump(static_cast<std::uint32_t>(dueFrames - pumpedFrames_));
            for (std::int16_t s : out) {
                peak_ = std::max(peak_, std::abs(static_cast<int>(s)));
            }
        }
        pumpedFrames_ = dueFrames;
        nowMs_.store(static_cast<std::uint32_t>(now), std::memory_order_release);
    }

    std::mutex mutex_;
    platform::sound::TestDevice* device_; // guarded by mutex_
    std::uint64_t pumpedFrames_ = 0;      // guarded by mutex_
    int peak_ = 0;                        // guarded by mutex_
    std::atomic<std::uint32_t> nowMs_{0};
    std::atomic<bool> slept_{true};
};

// The scene: the rig's output, engine and listener, and the sources. The worker is released by
// Start.
class SoakScene {
public:
    static constexpr int kSourceFrames = 22050 / 2; // half a second of noise per HRTF source

    SoakScene() : noise_(WhiteNoise(kSourceFrames, 3000, 7)) {
        PairReverbRig rig = MakePairReverbRig();
        device_ = rig.device;
        output_ = std::move(rig.output);
        engine3D_ = rig.engine3D;
        // The wet halves a quarter as loud, stereo.
        const std::vector<std::int16_t> wet = WhiteNoise(2 * kSourceFrames, 750, 8);
        dryFile_ = std::make_unique<wave_image::TempWaveFile>(
            "soak-dry", wave_image::PcmWave16(1, kRigRateHz, noise_));
        wetFile_ = std::make_unique<wave_image::TempWaveFile>(
            "soak-wet", wave_image::PcmWave16(2, kRigRateHz, wet));
    }

    platform::sound::TestDevice* Device() { return device_; }
    CDSTessalinePairReverb* Output() { return output_.get(); }
    CTLORVRev3DEngine* Engine3D() { return engine3D_; }

    // Lets the worker run.
    void Start() { output_->ReleaseStart(); }

    // A looping HRTF source of noise, playing once committed.
    CTL3DBuffer* AddSource() {
        auto* buffer = static_cast<CTL3DBuffer*>(output_->CreatePCM3DBuffer(
            static_cast<std::uint32_t>(noise_.size() * 2), 22050, 1, 16));
        if (buffer == nullptr) {
            return nullptr;
        }
        std::memcpy(buffer->Lock(), noise_.data(), noise_.size() * 2);
        buffer->SetDistances(1.0f, 100.0f, 1.0f);
        buffer->Play(true);
        sources_.push_back(buffer);
        return buffer;
    }

    // A looping paired-reverb buffer with the pairs "1" and "2", playing once committed.
    CTLORVRev3DBuffer* AddPairBuffer() {
        CTLORVRev3DBuffer* buffer = output_->CreatePairReverbBuffer();
        if (buffer == nullptr) {
            return nullptr;
        }
        for (const char* name : {"1", "2"}) {
            buffer->AddWavePair(dryFile_->Path(), wetFile_->Path(), name);
            buffer->SelectPair(name);
            buffer->SetDistances(1.0f, 100.0f, 1.0f);
            buffer->SetPairLevels(0.5f, 0.5f);
            buffer->SetPairWetFloor(0.25f);
        }
        buffer->Play(true);
        pairBuffers_.push_back(buffer);
        return buffer;
    }

    // Every source and pair on a circle of its own, turned by phase (radians).
    void Move(float phase) {
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            const float a = phase + static_cast<float>(i);
            sources_[i]->SetPosition(3.0f * std::cos(a), 3.0f * std::sin(a), 0.5f);
        }
        for (std::size_t i = 0; i < pairBuffers_.size(); ++i) {
            for (const char* name : {"1", "2"}) {
                const float a = -phase + static_cast<float>(i) + (name[0] == '2' ? 1.5f : 0.0f);
                pairBuffers_[i]->SelectPair(name);
                pairBuffers_[i]->SetPosition(5.0f * std::cos(a), 5.0f * std::sin(a), 0.0f);
            }
        }
    }

    // Marks source i (or pair buffer i) for deletion and puts a new one in its place.
    void ReplaceSource(std::size_t i) {
        sources_[i]->MarkForDelete();
        sources_.erase(sources_.begin() + static_cast<std::ptrdiff_t>(i));
        AddSource();
    }
    void ReplacePairBuffer(std::size_t i) {
        pairBuffers_[i]->MarkForDelete();
        pairBuffers_.erase(pairBuffers_.begin() + static_cast<std::ptrdiff_t>(i));
        AddPairBuffer();
    }

    // Marks everything for deletion.
    void MarkAll() {
        for (CTL3DBuffer* buffer : sources_) {
            buffer->MarkForDelete();
        }
        for (CTLORVRev3DBuffer* buffer : pairBuffers_) {
            buffer->MarkForDelete();
        }
        sources_.clear();
        pairBuffers_.clear();
    }

    // Stops the worker; the output itself goes with the scene.
    void Stop() { output_->Stop(); }

    std::size_t SourceCount() const { return sources_.size(); }
    std::size_t PairBufferCount() const { return pairBuffers_.size(); }

private:
    platform::sound::TestDevice* device_ = nullptr; // owned by the output
    std::unique_ptr<CDSTessalinePairReverb> output_;
    CTLORVRev3DEngine* engine3D_ = nullptr; // owned by the output
    std::vector<std::int16_t> noise_;
    std::unique_ptr<wave_image::TempWaveFile> dryFile_;
    std::unique_ptr<wave_image::TempWaveFile> wetFile_;
    std::vector<CTL3DBuffer*> sources_;
    std::vector<CTLORVRev3DBuffer*> pairBuffers_;
};

} // namespace testsupport
