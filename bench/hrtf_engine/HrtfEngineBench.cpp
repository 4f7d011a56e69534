// The worker's rendering of HRTF sources, as CPU time over audio time. An HRTF engine on a
// DirectSound output over a test device, its worker held so that the benchmark's thread does
// the worker's work: every pass moves every source, commits, runs the list updates that fall in
// one block's time and renders one block of each source.
#include "directsound/DSTessaline.h"
#include "hrtf_engine/TLORV3DEngine.h"
#include "orv_util/OrvRender.h"
#include "platform/sound/TestDevice.h"
#include "tessaline/TL3DBuffer.h"
#include "tessaline/TL3DListener.h"
#include "tests/support/Signals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kRateHz = 22050;
constexpr int kBlockFrames = 1024;
constexpr double kBlockSeconds = static_cast<double>(kBlockFrames) / kRateHz;
constexpr int kSoundFrames = 2 * kRateHz;

class HrtfScene {
public:
    explicit HrtfScene(int sourceCount) {
        auto device = std::make_unique<platform::sound::TestDevice>();
        device_ = device.get();
        output_ = std::make_unique<CDSTessaline>(nullptr, kRateHz, std::move(device));
        engine3D_ = new CTLORV3DEngine(output_.get());
        output_->Set3DEngine(engine3D_);
        engine3D_->AdoptRendererPool(std::make_unique<COrvRenderPool>(1), nullptr);
        engine3D_->SetMaxSources(sourceCount);
        output_->CreateListener();
        const WAVEFORMATEX format = CDSTessaline::PcmWaveFormat(kRateHz, 16, 1);
        for (int i = 0; i < sourceCount; ++i) {
            auto* source =
                static_cast<CTL3DBuffer*>(output_->Create3DBuffer(kSoundFrames * 2, &format));
            const std::vector<std::int16_t> noise =
                testsupport::WhiteNoise(kSoundFrames, 8000, 3u + static_cast<unsigned>(i));
            std::memcpy(source->Lock(), noise.data(), noise.size() * 2);
            source->SetDistances(1.0f, 100.0f, 1.0f);
            source->Play(true);
            sources_.push_back(source);
        }
        output_->Commit();
        output_->UpdateLists();
    }

    ~HrtfScene() {
        for (CTL3DBuffer* source : sources_) {
            output_->DeleteBuffer(source);
        }
        output_->UpdateLists();
        output_->UpdateLists();
    }

    // One block of audio time: the sources move on a circle as the game moves them every frame.
    // List updates come every 20 ms: between two and three per block of 46 ms.
    void Pass() {
        MoveAndCommit();
        for (CTL3DBuffer* source : sources_) {
            source->RenderBlock();
        }
    }

    // The same block of audio time as the worker schedules it: the device plays one block (its
    // mixer runs), then the worker's scheduler renders whatever has become due, asking the
    // sources for their time left as it goes.
    void ScheduledPass() {
        MoveAndCommit();
        device_->PumpInto(mixed_.data(), kBlockFrames);
        for (std::size_t rendered = 0; rendered <= sources_.size(); rendered += kMaxBlocks) {
            output_->RenderDueBlocks(kMaxBlocks, 0.05f);
        }
    }

private:
    static constexpr int kMaxBlocks = 20; // the worker's blocks per pass

    void MoveAndCommit() {
        angle_ += 0.01f;
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            const float a = angle_ + static_cast<float>(i);
            sources_[i]->SetPosition(4.0f * std::cos(a), 4.0f * std::sin(a), 0.5f);
        }
        output_->Commit();
        output_->UpdateLists();
        output_->UpdateLists();
    }

    platform::sound::TestDevice* device_ = nullptr; // owned by the output
    std::vector<std::uint8_t> mixed_ = std::vector<std::uint8_t>(kBlockFrames * 4);
    std::unique_ptr<CDSTessaline> output_;
    CTLORV3DEngine* engine3D_ = nullptr;
    std::vector<CTL3DBuffer*> sources_;
    float angle_ = 0.0f;
};

// Runs one pass of the scene per iteration. cpu_percent_of_one_core: CPU time spent per audio
// time rendered, in percent of one core; us_per_source_block and ns_per_source_sample: the time
// per source and block, and per source and output frame.
template <void (HrtfScene::*kPass)()> void RunPasses(benchmark::State& state) {
    HrtfScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        (scene.*kPass)();
    }
    const double sourceBlocks = static_cast<double>(state.iterations()) * state.range(0);
    const auto perItem = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["cpu_percent_of_one_core"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlockSeconds / 100.0, perItem);
    state.counters["us_per_source_block"] = benchmark::Counter(sourceBlocks / 1e6, perItem);
    state.counters["ns_per_source_sample"] =
        benchmark::Counter(sourceBlocks * kBlockFrames / 1e9, perItem);
}

// The worker's rendering alone.
BENCHMARK(RunPasses<&HrtfScene::Pass>)
    ->Name("BM_WorkerRendersHrtfSources")
    ->Arg(1)
    ->Arg(40)
    ->Unit(benchmark::kMicrosecond);

// The same with the device's mixing and the worker's scheduling; ns_per_source_sample stays flat
// when the scan of the times left and the mixing grow linearly with the sources.
BENCHMARK(RunPasses<&HrtfScene::ScheduledPass>)
    ->Name("BM_WorkerSchedulesHrtfSources")
    ->ArgName("sources")
    ->Arg(12)
    ->Arg(40)
    ->Arg(128)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
