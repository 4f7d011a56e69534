// The worker's rendering of a game's load: 40 HRTF sources and 10 paired-reverb buffers of two
// pairs each (20 pair voices), moving. The worker is held, so the benchmark's thread runs the
// worker's own steps (list update every 20 ms, due blocks) while it pumps the test device in
// step (the device's mixing, which runs on its own audio thread, is not timed);
// "cpu_percent_of_one_core" is the worker's CPU time per audio time, in percent of one core.
#include "tests/support/SoakScene.h"

#include <benchmark/benchmark.h>

namespace {

using testsupport::SoakScene;

constexpr std::uint32_t kStepFrames = 441; // 20 ms at 22050 Hz
constexpr int kStepsPerSecond = 50;

void Scene(benchmark::State& state, int sources, int pairBuffers) {
    SoakScene scene;
    for (int i = 0; i < sources; ++i) {
        scene.AddSource();
    }
    for (int i = 0; i < pairBuffers; ++i) {
        scene.AddPairBuffer();
    }
    CDSTessalinePairReverb* output = scene.Output();
    output->Commit();
    output->UpdateLists();
    float phase = 0.0f;
    double audioSeconds = 0.0;
    for (auto _ : state) {
        for (int step = 0; step < kStepsPerSecond; ++step) {
            scene.Move(phase += 0.02f);
            output->Commit();
            output->UpdateLists();
            output->RenderDueBlocks(CTessaline::kMaxBlocksPerPass,
                                    CTessaline::kRenderHorizonSeconds);
            // The device's own mixing runs on its audio thread, not on the worker.
            state.PauseTiming();
            benchmark::DoNotOptimize(scene.Device()->Pump(kStepFrames));
            state.ResumeTiming();
        }
        audioSeconds += 1.0;
    }
    state.counters["cpu_percent_of_one_core"] = benchmark::Counter(
        audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.MarkAll();
    output->UpdateLists();
    output->UpdateLists();
}

void BM_Worker40SourcesAnd20PairVoices(benchmark::State& state) {
    Scene(state, 40, 10);
}
void BM_Worker20PairVoices(benchmark::State& state) {
    Scene(state, 0, 10);
}
void BM_Worker40Sources(benchmark::State& state) {
    Scene(state, 40, 0);
}
BENCHMARK(BM_Worker40SourcesAnd20PairVoices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Worker20PairVoices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Worker40Sources)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
