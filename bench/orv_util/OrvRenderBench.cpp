#include "orv_util/wOrvRender.h"
#include "orv_util/wzil22050hrtfdbase.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBlockFrames = 1024; // the engine's block

// One block of a moving source through the 16-bit renderer on the built-in set, as the HRTF 3D
// buffer renders it: a new position, then the block.
void RenderBlock(benchmark::State& state) {
    CwZil22050HrtfdBase set;
    CwOrvRender renderer(&set);
    std::vector<int16_t> input(kBlockFrames);
    for (int i = 0; i < kBlockFrames; ++i) {
        input[static_cast<size_t>(i)] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    }
    std::vector<int16_t> left(kBlockFrames);
    std::vector<int16_t> right(kBlockFrames);
    float azimuth = 0.0f;
    for (auto _ : state) {
        azimuth = azimuth >= 180.0f ? -180.0f : azimuth + 3.0f;
        renderer.SetPosition(azimuth, 10.0f, 2.0f);
        renderer.Process(input.data(), left.data(), right.data(), kBlockFrames);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlockFrames);
}

// Building the built-in set: the grid and 5051 records from the compiled-in table.
void BuildBuiltInSet(benchmark::State& state) {
    for (auto _ : state) {
        CwZil22050HrtfdBase set;
        benchmark::DoNotOptimize(set.GetFilter(0.0f, 0.0f));
    }
}

} // namespace

BENCHMARK(RenderBlock)->Name("CwOrvRender_Process1024");
BENCHMARK(BuildBuiltInSet)->Name("CwZil22050HrtfdBase_Build")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
