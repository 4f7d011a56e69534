// The HRTF engine and its emulation fallback with the real worker: sources created, moved and
// deleted from the caller's thread while the worker renders, one-shots ending on the worker while
// the caller commits, and the listener and the engine going while buffers stream. Run under
// ThreadSanitizer.

#include "HrtfTestSupport.h"
#include "hrtf_engine/TLEmu3DEngine.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using hrtf_testing::Format;

// Counts the worker's list updates, so that the test can wait for deletions to happen.
class CountingOutput : public CDSTessaline {
public:
    using CDSTessaline::CDSTessaline;
    ~CountingOutput() override { Stop(); }
    void UpdateLists() override {
        CDSTessaline::UpdateLists();
        listUpdates.fetch_add(1);
    }
    std::atomic<int> listUpdates{0};
};

class HrtfWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<platform::sound::TestDevice>();
        device_ = device.get();
        output_ = std::make_unique<CountingOutput>(nullptr, 22050, std::move(device));
        engine3D_ = new CTLORV3DEngine(output_.get());
        output_->Set3DEngine(engine3D_);
        engine3D_->AdoptRendererPool(std::make_unique<COrvRenderPool>(1), nullptr);
        // Beyond five sources the emulation engine places them, as for 3D engine kind 4.
        engine3D_->AdoptFallbackEngine(std::make_unique<CTLEmu3DEngine>(output_.get()));
        engine3D_->SetMaxSources(5);
        listener_ = output_->CreateListener();
        output_->ReleaseStart();
    }

    CTL3DBuffer* Create(int frames) {
        const WAVEFORMATEX format = Format(22050, 16, 1);
        auto* buffer = static_cast<CTL3DBuffer*>(
            output_->Create3DBuffer(static_cast<std::uint32_t>(frames * 2), &format));
        if (buffer != nullptr) {
            auto* samples = static_cast<std::int16_t*>(buffer->Lock());
            for (int i = 0; i < frames; ++i) {
                samples[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
            }
        }
        return buffer;
    }

    // Plays audio time on the device about as fast as a sound card would, a little at a time.
    void PlayMs(int ms) {
        for (int done = 0; done < ms; done += 5) {
            device_->Pump(110);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Plays on until none of the buffers plays; false after 3 s of audio. A worker that fell
    // behind the device (a slow sanitizer build) hears the end a lap of the ring later.
    bool PlayUntilEnded(const std::vector<CTL3DBuffer*>& buffers) {
        for (int ms = 0; ms < 3000; ms += 20) {
            bool anyPlaying = false;
            for (CTL3DBuffer* buffer : buffers) {
                anyPlaying = anyPlaying || buffer->IsPlaying();
            }
            if (!anyPlaying) {
                return true;
            }
            PlayMs(20);
        }
        return false;
    }

    // Waits (real time, as a guard against a hang) for two list updates after now.
    bool WaitForListUpdates(int count) {
        const int target = output_->listUpdates.load() + count;
        for (int i = 0; i < 2000 && output_->listUpdates.load() < target; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return output_->listUpdates.load() >= target;
    }

    platform::sound::TestDevice* device_ = nullptr;
    std::unique_ptr<CountingOutput> output_;
    CTLORV3DEngine* engine3D_ = nullptr;
    CTL3DListener* listener_ = nullptr;
};

TEST_F(HrtfWorkerTest, SourcesChurnWhileTheWorkerRendersAndOneShotsEndOnTheWorker) {
    std::vector<CTL3DBuffer*> loops;
    std::vector<CTL3DBuffer*> shots;
    for (int round = 0; round < 40; ++round) {
        if (loops.size() < 8) {
            CTL3DBuffer* buffer = Create(3000);
            ASSERT_NE(buffer, nullptr);
            buffer->Play(true);
            loops.push_back(buffer);
        }
        // Short one-shots end on the worker while the caller keeps committing: the worker's own
        // stop must not be lost to a commit at the same time.
        CTL3DBuffer* shot = Create(700);
        ASSERT_NE(shot, nullptr);
        shot->Play(false);
        shots.push_back(shot);
        for (std::size_t i = 0; i < loops.size(); ++i) {
            const float angle = static_cast<float>(round + i);
            loops[i]->SetPosition(3 * std::cos(angle), 3 * std::sin(angle), 0);
        }
        listener_->SetPosition(0.1f * round, 0, 0);
        if (round % 5 == 4) {
            output_->DeleteBuffer(loops.front());
            loops.erase(loops.begin());
        }
        output_->Commit();
        PlayMs(20);
    }
    EXPECT_TRUE(PlayUntilEnded(shots)) << "every one-shot ends on the worker";
    for (CTL3DBuffer* buffer : loops) {
        EXPECT_TRUE(buffer->IsPlaying());
    }

    // The listener goes while the loops stream: the worker renders silence, and nothing reads
    // the freed listener.
    output_->DeleteListener();
    PlayMs(100);
    for (CTLBuffer* buffer : shots) {
        output_->DeleteBuffer(buffer);
    }
    for (CTLBuffer* buffer : loops) {
        output_->DeleteBuffer(buffer);
    }
    for (int i = 0; i < 2000 && engine3D_->GetSourceCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(engine3D_->GetSourceCount(), 0);
    ASSERT_TRUE(WaitForListUpdates(2)) << "the rings go one update after their buffers";
    EXPECT_EQ(engine3D_->GetRendererPool()->GetRendererAt(0), nullptr);
}

// Buffers still streaming when the engine goes are kept by design (the engine frees only what
// was marked), which the leak checker of the address-sanitizer build would report; the other
// builds check that the engine stops its worker before it frees the 3D engine, the pool and the
// listener that the worker renders with.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(HrtfWorkerTest, TheEngineGoesWhileBuffersStream) {
    for (int i = 0; i < 6; ++i) {
        CTL3DBuffer* buffer = Create(5000);
        ASSERT_NE(buffer, nullptr);
        buffer->SetPosition(static_cast<float>(i), 1, 0);
        buffer->Play(true);
    }
    output_->Commit();
    PlayMs(100);
    output_.reset();
}
#endif

} // namespace
