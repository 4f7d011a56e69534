// The software mixer's cost: 12, 40 or 128 playing buffers mixed into the 16-bit stereo output
// at 22050 Hz, at the output's rate (as the engine's rings play) or resampled. The counter
// "audio_fraction" is the mixing time as a fraction of the audio time it produced (0.01 = one
// per cent of one core); "ns_per_buffer_frame" the time per buffer and output frame, which
// stays flat when the cost grows linearly with the buffers.

#include "platform/sound/SdlDevice.h"
#include "platform/sound/TestDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace platform::sound;

constexpr std::uint32_t kChunkFrames = SdlDevice::kChunkFrames; // mixed per SDL callback
constexpr std::uint32_t kBufferFrames = 22050;

void BM_MixBuffers(benchmark::State& state) {
    const bool resampled = state.range(0) != 0;
    const int bufferCount = static_cast<int>(state.range(1));
    TestDevice device;
    device.SetCooperativeLevel(nullptr, kCooperativeExclusive);
    std::vector<std::unique_ptr<Buffer>> buffers;
    for (int b = 0; b < bufferCount; ++b) {
        const Format format = PcmFormat(22050, 16, b % 2 == 0 ? 1 : 2);
        std::unique_ptr<Buffer> buffer;
        device.CreateBuffer({kBufferCtrlFrequency | kBufferCtrlPan | kBufferCtrlVolume,
                             kBufferFrames * format.blockAlign, &format},
                            &buffer);
        void* memory = nullptr;
        std::uint32_t bytes = 0;
        buffer->Lock(0, 0, &memory, &bytes, nullptr, nullptr, kLockEntireBuffer);
        auto* samples = static_cast<std::int16_t*>(memory);
        for (std::uint32_t i = 0; i < bytes / 2; ++i) {
            samples[i] = static_cast<std::int16_t>(400.0 * std::sin(0.01 * (i + 37 * b)));
        }
        buffer->SetVolume(-100 * (b % 10));
        buffer->SetPan(100 * (b % 21 - 10));
        if (resampled) {
            buffer->SetFrequency(11025 + 331 * (b % 64));
        }
        buffer->Play(kPlayLooping);
        buffers.push_back(std::move(buffer));
    }
    double mixSeconds = 0.0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::int16_t> out = device.Pump(kChunkFrames);
        mixSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(out.data());
        frames += kChunkFrames;
    }
    state.counters["audio_fraction"] = mixSeconds / (static_cast<double>(frames) / 22050.0);
    state.counters["ns_per_buffer_frame"] =
        1e9 * mixSeconds / (static_cast<double>(frames) * bufferCount);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_MixBuffers)->ArgNames({"resampled", "buffers"})->ArgsProduct({{0, 1}, {12, 40, 128}});

} // namespace

BENCHMARK_MAIN();
