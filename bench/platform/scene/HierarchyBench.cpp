// Frame hierarchies of many frames: destroying, cloning and writing a clump whose frames all
// hang from its own frame, and writing one whose frames form a chain. Each should grow in
// proportion to the number of frames.

#include "platform/scene/Clump.h"
#include "platform/scene/Stream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ps = platform::scene;

namespace {

ps::Clump* FlatClump(int frames) {
    auto* clump = new ps::Clump;
    for (int i = 1; i < frames; ++i) {
        clump->GetFrame()->AddChild(new ps::Frame);
    }
    return clump;
}

void BM_DestroyFlatClump(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ps::Clump* clump = FlatClump(frames);
        state.ResumeTiming();
        delete clump;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DestroyFlatClump)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

void BM_CloneFlatClump(benchmark::State& state) {
    std::unique_ptr<ps::Clump> clump(FlatClump(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::unique_ptr<ps::Clump> copy(clump->Clone());
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CloneFlatClump)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

// Writes the clump into memory once per iteration.
void WriteEachIteration(benchmark::State& state, const ps::Clump& clump) {
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        ps::Stream* stream = ps::Stream::OpenMemoryWrite(&bytes);
        benchmark::DoNotOptimize(ps::WriteClump(clump, stream));
        ps::Stream::Close(stream);
    }
    state.SetComplexityN(state.range(0));
}

void BM_WriteFlatClump(benchmark::State& state) {
    std::unique_ptr<ps::Clump> clump(FlatClump(static_cast<int>(state.range(0))));
    WriteEachIteration(state, *clump);
}
BENCHMARK(BM_WriteFlatClump)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

void BM_WriteChainClump(benchmark::State& state) {
    auto clump = std::make_unique<ps::Clump>();
    ps::Frame* end = clump->GetFrame();
    for (int i = 1; i < state.range(0); ++i) {
        auto* next = new ps::Frame;
        end->AddChild(next);
        end = next;
    }
    WriteEachIteration(state, *clump);
}
BENCHMARK(BM_WriteChainClump)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Complexity();

} // namespace

BENCHMARK_MAIN();
