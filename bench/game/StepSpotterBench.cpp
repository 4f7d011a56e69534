// What the ear-only player's footstep listening costs: a StepSpotter hears twenty seconds of a
// mix made from the data set's files (a band voice and the street's ambience at the game's
// levels, a step every 0.868 s, the floors in turn, its stereo half at 0.2) in pieces of one
// frame (20 ms), as the player calls it. ms_per_second is the CPU time per second of sound.

#include "tests/game/EarListening.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace earplayer;

const std::string kWave = std::string(UMV_INSTALL_FOLDER) + "/UMV/Wave/";
constexpr std::size_t kSeconds = 20;
constexpr std::size_t kFrame = kEarRateHz / 50;

// The interleaved stereo mix of the whole run.
std::vector<std::int16_t> Mix(const std::vector<KnownStep>& steps) {
    const std::size_t frames = kSeconds * kEarRateHz;
    const KnownSound voice = LoadKnownSound(kWave + "bands/three/1.wav", "voice");
    const KnownSound street = LoadKnownSound(kWave + "sector/street.wav", "street");
    std::vector<float> mid(frames, 0.0f);
    for (std::size_t i = 0; i < frames && !voice.samples.empty() && !street.samples.empty(); ++i) {
        mid[i] = 0.2f * voice.samples[i % voice.samples.size()] +
                 0.045f * street.samples[i % street.samples.size()];
    }
    const auto interval = static_cast<std::size_t>(0.868 * kEarRateHz);
    for (std::size_t at = kEarRateHz, k = 0; at < frames && !steps.empty(); at += interval, ++k) {
        const std::vector<float>& step = steps[k % steps.size()].stereo.samples;
        for (std::size_t i = 0; i < step.size() && at + i < frames; ++i) {
            mid[at + i] += 0.2f * step[i];
        }
    }
    std::vector<std::int16_t> interleaved(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float value = std::clamp(mid[i], -1.0f, 1.0f) * 32767.0f;
        interleaved[2 * i] = interleaved[2 * i + 1] = static_cast<std::int16_t>(value);
    }
    return interleaved;
}

void BM_StepSpotterHears(benchmark::State& state) {
    const std::vector<KnownStep> steps = LoadKnownSteps(kWave);
    if (steps.empty()) {
        state.SkipWithError("no step files in the install folder");
        return;
    }
    const std::vector<std::int16_t> mix = Mix(steps);
    double seconds = 0.0;
    std::size_t told = 0;
    for (auto _ : state) {
        EarHistory ears(8.0);
        StepSpotter spotter(steps);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at + kFrame <= mix.size() / 2; at += kFrame) {
            ears.Hear(mix.data() + 2 * at, kFrame);
            told += spotter.Hear(ears).size();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["ms_per_second"] = 1000.0 * seconds / runs / kSeconds;
    state.counters["steps_told"] = static_cast<double>(told) / runs;
}
BENCHMARK(BM_StepSpotterHears)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
