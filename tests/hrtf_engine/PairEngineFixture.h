#pragma once
// The engine rig of tests/support/PairReverbRig.h as a fixture: the worker is never released, so
// the test runs the list updates and the rendering where the worker would, and pumps the device
// to move time on. Also: WAV files made on the fly, and a recorder of the engine's message boxes.

#include "directsound/DSTessalinePairReverb.h"
#include "hrtf_engine/TLMessage.h"
#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "platform/sound/TestDevice.h"
#include "tests/support/PairReverbRig.h"
#include "tests/support/WaveImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pair_testing {

// Records the message boxes shown while it exists.
class MessageRecorder {
public:
    MessageRecorder() : previous_(TLSetMessageHandler(&Record)) { Shown().clear(); }
    ~MessageRecorder() { TLSetMessageHandler(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // "caption | text" of every box, oldest first; clears the record.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> guard(Mutex());
        std::vector<std::string> taken;
        taken.swap(Shown());
        return taken;
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Shown() {
        static std::vector<std::string> shown;
        return shown;
    }
    static void Record(const char* text, const char* caption) {
        std::lock_guard<std::mutex> guard(Mutex());
        Shown().push_back(std::string(caption) + " | " + text);
    }

    TLMessageHandler previous_;
};

// n samples (mono) or frames (stereo) of one value.
inline std::vector<std::int16_t> Constant(std::size_t n, std::int16_t value, int channels = 1) {
    return std::vector<std::int16_t>(n * static_cast<std::size_t>(channels), value);
}

class PairEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::PairReverbRig rig = testsupport::MakePairReverbRig();
        device_ = rig.device;
        output_ = std::move(rig.output);
        engine3D_ = rig.engine3D;
    }

    void TearDown() override {
        for (CTLBuffer* buffer : buffers_) {
            buffer->MarkForDelete();
        }
        // The buffers go at the first update, the rings they mark at the second.
        output_->UpdateLists();
        output_->UpdateLists();
        output_->DeleteListener();
        output_.reset();
    }

    CTLORVRev3DBuffer* NewBuffer() {
        CTLORVRev3DBuffer* buffer = output_->CreatePairReverbBuffer();
        if (buffer != nullptr) {
            buffers_.push_back(buffer);
        }
        return buffer;
    }

    // Adds a pair from WAV files of the given samples (no wet file when wet is empty) at the
    // listener, with both levels given.
    void AddPair(CTLORVRev3DBuffer* buffer, const char* name, const std::vector<std::int16_t>& dry,
                 const std::vector<std::int16_t>& wet, float wetLevel, float dryLevel) {
        wave_image::TempWaveFile dryFile("pair-dry", wave_image::PcmWave16(1, 22050, dry));
        std::unique_ptr<wave_image::TempWaveFile> wetFile;
        if (!wet.empty()) {
            wetFile = std::make_unique<wave_image::TempWaveFile>(
                "pair-wet", wave_image::PcmWave16(2, 22050, wet));
        }
        buffer->AddWavePair(dryFile.Path(), wetFile ? wetFile->Path() : nullptr, name);
        buffer->SelectPair(name);
        buffer->SetPosition(0.0f, 1.0f, 0.0f);
        buffer->SetDistances(1.0f, 100.0f, 1.0f);
        buffer->SetPairLevels(wetLevel, dryLevel);
    }

    // Commits and applies, as the caller's Commit and the worker's next list update do.
    void CommitAndApply() {
        output_->Commit();
        output_->UpdateLists();
    }

    // One step of the worker with frames of device time: pump, render what is due, update.
    std::vector<std::int16_t> Step(std::uint32_t frames) {
        std::vector<std::int16_t> mixed = device_->Pump(frames);
        output_->RenderDueBlocks(CTessaline::kMaxBlocksPerPass, CTessaline::kRenderHorizonSeconds);
        output_->UpdateLists();
        return mixed;
    }

    platform::sound::TestDevice* device_ = nullptr; // owned by the output
    std::unique_ptr<CDSTessalinePairReverb> output_;
    CTLORVRev3DEngine* engine3D_ = nullptr; // owned by the output
    std::vector<CTLBuffer*> buffers_;
};

} // namespace pair_testing
