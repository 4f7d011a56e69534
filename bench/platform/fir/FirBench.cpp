#include "platform/fir/Fir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace fir = platform::fir;

namespace {

constexpr int kTapCount = 59;      // the built-in set's filter length
constexpr int kBlockFrames = 1024; // the engine's block

template <typename Sample, typename Taps> void FilterBlocks(benchmark::State& state) {
    const auto kernel = static_cast<fir::Kernel>(state.range(0));
    if (!fir::UseKernel(kernel)) {
        state.SkipWithError("kernel not supported here");
        return;
    }
    std::vector<float> values(kTapCount);
    for (int k = 0; k < kTapCount; ++k) {
        values[static_cast<size_t>(k)] = 0.3f * std::sin(0.7f * static_cast<float>(k)) / (1 + k);
    }
    std::vector<float> storage(kTapCount);
    Taps taps;
    fir::InitTaps(storage.data(), kTapCount, taps);
    fir::SetTaps(values.data(), taps);
    std::vector<Sample> history(kTapCount);
    fir::DelayLine<Sample> line;
    fir::InitDelayLine(taps, history.data(), line);
    std::vector<Sample> input(kBlockFrames);
    for (int i = 0; i < kBlockFrames; ++i) {
        input[static_cast<size_t>(i)] = static_cast<Sample>((i * 7919) % 20000 - 10000);
    }
    std::vector<Sample> output(kBlockFrames);
    for (auto _ : state) {
        fir::FilterBlock(taps, line, input.data(), output.data(), kBlockFrames);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlockFrames);
    fir::UseKernel(fir::Kernel::Avx2) || fir::UseKernel(fir::Kernel::Sse2);
}

void KernelArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("kernel(0=scalar,1=sse2,2=avx2)");
    for (int k = 0; k <= 2; ++k) {
        b->Arg(k);
    }
}

} // namespace

BENCHMARK(FilterBlocks<int16_t, fir::Q15Taps>)->Name("Q15Fir59x1024")->Apply(KernelArgs);
BENCHMARK(FilterBlocks<float, fir::FloatTaps>)->Name("FloatFir59x1024")->Apply(KernelArgs);

BENCHMARK_MAIN();
