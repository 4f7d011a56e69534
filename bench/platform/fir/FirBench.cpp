/*
 * Times the FIR filter kernels on one block of samples and sets the 16-bit ones against what the
 * processor can do at best. The peak is measured once per process with a bare multiply-add loop
 * and then shared by the benchmarks that report against it. Each filter run selects its kernel by
 * number, filters the same input over and over with a running delay line, and turns its own clock
 * reading into counters. Kernels the machine lacks are reported as skipped.
 */
#include "platform/fir/Fir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <immintrin.h>
#include <vector>

namespace fir = platform::fir;

namespace {

constexpr int kTapCount = 59;      // the built-in set's filter length
constexpr int kBlockFrames = 1024; // the engine's block

// The machine's 16-bit multiply-add peak with AVX2: eight independent chains of vpmaddwd and
// vpaddd held in registers, each with products of its own, so that nothing but the two
// instructions' throughput limits the loop. In multiply-adds per nanosecond, the best of a few
// tries.
__attribute__((target("avx2"), noinline)) double MeasureQ15PeakAvx2() {
    constexpr long kRounds = 20'000'000;
    constexpr int kChains = 8;
    // Four factors times two tap pairs give eight different products from six registers. With the
    // eight sums that makes 14 of the 16 vector registers, so nothing has to spill to memory.
    __m256i x0 = _mm256_set1_epi16(3);
    __m256i x1 = _mm256_set1_epi16(5);
    __m256i x2 = _mm256_set1_epi16(7);
    __m256i x3 = _mm256_set1_epi16(11);
    // Two 16-bit taps per lane, 2 and 3: with x0 each lane adds 3 * 2 + 3 * 3 = 15 per round. The
    // sums may wrap, as their values do not matter.
    __m256i t0 = _mm256_set1_epi32(0x00030002);
    __m256i t1 = _mm256_set1_epi32(0x00050004);
    __m256i a0 = _mm256_setzero_si256();
    __m256i a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    double best = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        for (long r = 0; r < kRounds; ++r) {
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(x0, t0));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(x1, t0));
            a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(x2, t0));
            a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(x3, t0));
            a4 = _mm256_add_epi32(a4, _mm256_madd_epi16(x0, t1));
            a5 = _mm256_add_epi32(a5, _mm256_madd_epi16(x1, t1));
            a6 = _mm256_add_epi32(a6, _mm256_madd_epi16(x2, t1));
            a7 = _mm256_add_epi32(a7, _mm256_madd_epi16(x3, t1));
            // Keeps the compiler from folding the sums or the products out of the loop.
            __asm__ volatile(""
                             : "+x"(a0), "+x"(a1), "+x"(a2), "+x"(a3), "+x"(a4), "+x"(a5), "+x"(a6),
                               "+x"(a7), "+x"(x0), "+x"(x1), "+x"(x2), "+x"(x3), "+x"(t0),
                               "+x"(t1));
        }
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count();
        // Each round does 8 chains of 16 multiply-adds, 2.56 billion per attempt; an attempt of 40
        // ms would give 64 per nanosecond. Keeping the best drops attempts slowed by interruptions
        // or a low clock.
        best = std::max(best, static_cast<double>(kRounds) * kChains * 16 / ns);
    }
    const __m256i all =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(a0, a1), _mm256_add_epi32(a2, a3)),
                         _mm256_add_epi32(_mm256_add_epi32(a4, a5), _mm256_add_epi32(a6, a7)));
    benchmark::DoNotOptimize(_mm256_extract_epi32(all, 0));
    return best;
}

// The static runs the measurement on the first call only. Without AVX2 the result is 0, so callers
// must rule that out before dividing by it.
double Q15PeakPerNs() {
    static const double peak = fir::KernelSupported(fir::Kernel::Avx2) ? MeasureQ15PeakAvx2() : 0.0;
    return peak;
}

void Q15Peak(benchmark::State& state) {
    if (!fir::KernelSupported(fir::Kernel::Avx2)) {
        state.SkipWithError("no AVX2 here");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Q15PeakPerNs());
    }
    state.counters["macs_per_ns"] = Q15PeakPerNs();
    // The renderer's arithmetic floor: four filters of kTapCount taps per source-sample.
    state.counters["floor_ns_per_source_sample"] = 4.0 * kTapCount / Q15PeakPerNs();
}

// Sample and Taps must belong together: 16-bit samples with Q15 taps, or floats with float taps.
template <typename Sample, typename Taps> void FilterBlocks(benchmark::State& state) {
    const auto kernel = static_cast<fir::Kernel>(state.range(0));
    if (!fir::UseKernel(kernel)) {
        state.SkipWithError("kernel not supported here");
        return;
    }
    std::vector<float> values(kTapCount);
    for (int k = 0; k < kTapCount; ++k) {
        // Tap 0 is zero and the others stay below 0.15 in size, well inside the Q15 range.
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
        // Scatters the samples over -10000 to 9999, the same in every run: -10000, -2081, 5838 and
        // so on.
        input[static_cast<size_t>(i)] = static_cast<Sample>((i * 7919) % 20000 - 10000);
    }
    std::vector<Sample> output(kBlockFrames);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fir::FilterBlock(taps, line, input.data(), output.data(), kBlockFrames);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlockFrames);
    const double nsPerBlock =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    // The peak holds for 16-bit arithmetic only, so float runs get no such counters. A block
    // taking 1000 ns would show 1024 * 59 / 1000 = 60.4 multiply-adds per nanosecond and 3.9 ns
    // for four filters.
    if constexpr (sizeof(Sample) == 2) {
        // Against the peak: the multiply-adds of the filter's taps (the padding tap not
        // counted), and what the renderer's four such filters cost per source-sample.
        const double macsPerNs = kBlockFrames * kTapCount / nsPerBlock;
        state.counters["macs_per_ns"] = macsPerNs;
        state.counters["ns_per_source_sample_x4"] = 4.0 * nsPerBlock / kBlockFrames;
        if (Q15PeakPerNs() > 0) {
            state.counters["pct_of_peak"] = 100.0 * macsPerNs / Q15PeakPerNs();
        }
    }
    // Selects AVX2 again after the run, trying SSE2 only if AVX2 is refused.
    fir::UseKernel(fir::Kernel::Avx2) || fir::UseKernel(fir::Kernel::Sse2);
}

// The numbers are cast straight to fir::Kernel, so the label and the range must follow that enum.
void KernelArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("kernel(0=scalar,1=sse2,2=avx2)");
    for (int k = 0; k <= 2; ++k) {
        b->Arg(k);
    }
}

} // namespace

// One iteration is enough: the peak is cached, so further ones would time only the lookup.
BENCHMARK(Q15Peak)->Name("Q15MultiplyAddPeakAvx2")->Iterations(1);
BENCHMARK(FilterBlocks<int16_t, fir::Q15Taps>)->Name("Q15Fir59x1024")->Apply(KernelArgs);
BENCHMARK(FilterBlocks<float, fir::FloatTaps>)->Name("FloatFir59x1024")->Apply(KernelArgs);

BENCHMARK_MAIN();
