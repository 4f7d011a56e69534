// The cost a host sees: a program linked against nothing of the engine but the shared library
// creates the engine through the factory on the default device (SDL2 audio on SDL's dummy
// driver, which pulls the mix at the real rate) and plays looping HRTF sources that it moves
// every 20 ms, as the game core does. What is measured is the CPU time of the whole process
// (the engine's worker, the audio thread and the host's own loop) over wall-clock time:
//   core_pct              share of one core;
//   ns_per_source_sample  CPU time per source and output frame;
//   *_thread_pct, worker_pct  the same share split by thread.
// The sources start all at once, or one after the other (staggered), as sounds start in a game,
// so that their blocks fall due at different moments.
//
// What a thread's sleep costs on this machine (Machine_SleepWake): the CPU time of one sleep of
// the given milliseconds and its wake-up, and that cost as a share of one core, which is the
// least a thread woken at that pace can cost (on a virtual machine a wake-up can cost tens of
// microseconds). With no source playing the engine's worker sleeps 20 ms per pass and SDL's audio
// thread wakes once per chunk, so the idle figures above are mostly this.
//
// When OpenAL Soft is installed, the same figures for its own HRTF rendering: a loopback device
// at 44.1 kHz (it refuses HRTF at 22050 Hz) rendered as fast as it goes, the sources moved every
// 20 ms of audio; the CPU time of the rendering thread over the audio time. And OpenAL Soft as a
// host runs it (Host_OpenAlSoftHrtf44100): its null output, which mixes on its own thread at the
// real rate, measured like the engine's host.

#include "tessaline/TL3DBuffer.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"
#include "tessaline_implementation/TessalineImplementation.h"
#include "tests/support/Signals.h"

#include <benchmark/benchmark.h>

#if defined(UMV_HAVE_OPENAL)
#define AL_ALEXT_PROTOTYPES // the loopback and HRTF extensions by name
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

constexpr int kRateHz = 22050;
constexpr int kSoundFrames = kRateHz; // one second of noise, looped
constexpr auto kMovePeriod = std::chrono::milliseconds(20);
constexpr auto kStaggerPeriod = std::chrono::milliseconds(7);
constexpr double kWarmUpSeconds = 0.5;
constexpr double kMeasureSeconds = 3.0;

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Where source i of count stands at time t: on a circle round the listener, 1 to 4 units away,
// each turning at its own pace.
void SourcePosition(int i, int count, double seconds, float* x, float* y) {
    const double radius = 1.0 + 3.0 * i / std::max(count, 1);
    const double angle =
        2.0 * std::numbers::pi * i / std::max(count, 1) + seconds * (0.5 + 0.01 * i);
    *x = static_cast<float>(radius * std::cos(angle));
    *y = static_cast<float>(radius * std::sin(angle));
}

// CPU seconds of every thread of the process, by thread id, with the thread's name.
struct ThreadTimes {
    std::map<long, std::pair<std::string, double>> byId;

    static ThreadTimes Now() {
        ThreadTimes times;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            const long tid = std::stol(entry.path().filename().string());
            std::string name;
            std::getline(std::ifstream(entry.path() / "comm"), name);
            // The kernel's clock of another thread of the process, by its id.
            const auto clock = static_cast<clockid_t>((~static_cast<unsigned long>(tid) << 3) | 6);
            times.byId[tid] = {name, CpuSeconds(clock)};
        }
        return times;
    }
};

// Splits the CPU time between the two snapshots into the host's thread, SDL's audio thread
// and the rest (the engine's worker), as shares of one core.
void ReportThreads(benchmark::State& state, const ThreadTimes& from, const ThreadTimes& to,
                   double wallSeconds) {
    double host = 0;
    double audio = 0;
    double engine = 0;
    for (const auto& [tid, entry] : to.byId) {
        const auto before = from.byId.find(tid);
        const double seconds =
            entry.second - (before != from.byId.end() ? before->second.second : 0.0);
        if (tid == ::getpid()) {
            host += seconds;
        } else if (entry.first.rfind("SDLAudio", 0) == 0) {
            audio += seconds;
        } else {
            engine += seconds;
        }
    }
    state.counters["host_thread_pct"] = 100.0 * host / wallSeconds;
    state.counters["audio_thread_pct"] = 100.0 * audio / wallSeconds;
    state.counters["worker_pct"] = 100.0 * engine / wallSeconds;
}

void Report(benchmark::State& state, double cpuSeconds, double audioSeconds, int sources,
            int rateHz) {
    state.counters["core_pct"] = 100.0 * cpuSeconds / audioSeconds;
    if (sources > 0) {
        state.counters["ns_per_source_sample"] =
            1e9 * cpuSeconds / (audioSeconds * sources * rateHz);
    }
}

// The host's loop: moves the sources every 20 ms (move gets the seconds since the start) for a
// warm-up and then the measured time, and reports the whole process's CPU over wall-clock time.
template <typename Move>
void RunHost(benchmark::State& state, int sourceCount, int rateHz, Move move) {
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    double cpuStart = 0;
    ThreadTimes threadsStart;
    auto measureStart = start;
    bool measuring = false;
    for (;;) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!measuring && seconds >= kWarmUpSeconds) {
            measuring = true;
            cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            threadsStart = ThreadTimes::Now();
            measureStart = std::chrono::steady_clock::now();
        }
        if (seconds >= kWarmUpSeconds + kMeasureSeconds) {
            break;
        }
        move(seconds);
        next += kMovePeriod;
        std::this_thread::sleep_until(next);
    }
    const double cpuSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - measureStart).count();
    state.SetIterationTime(wallSeconds);
    Report(state, cpuSeconds, wallSeconds, sourceCount, rateHz);
    ReportThreads(state, threadsStart, ThreadTimes::Now(), wallSeconds);
}

// The game core's engine (output kind 3, 3D engine kind 5) with sourceCount looping sources.
void EngineHost(benchmark::State& state) {
    const int sourceCount = static_cast<int>(state.range(0));
    const bool staggered = state.range(1) != 0;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("UMV_SOUND_CAPTURE");
    ORV_SetHRTFDir(nullptr);
    for (auto _ : state) {
        CTessaline* engine = CreateTessaline(3, 5, nullptr);
        if (engine == nullptr) {
            state.SkipWithError("no engine");
            return;
        }
        CTL3DListener* listener = engine->CreateListener();
        listener->SetPosition(0, 0, 0);
        listener->SetOrientation(0, 1, 0, 0, 0, 1);
        std::vector<CTL3DBuffer*> sources;
        for (int i = 0; i < sourceCount; ++i) {
            auto* source = static_cast<CTL3DBuffer*>(
                engine->CreatePCM3DBuffer(kSoundFrames * 2, kRateHz, 1, 16));
            if (source == nullptr) {
                state.SkipWithError("no source");
                break;
            }
            const std::vector<std::int16_t> noise =
                testsupport::WhiteNoise(kSoundFrames, 8000, 100u + i);
            std::memcpy(source->Lock(), noise.data(), noise.size() * 2);
            source->SetDistances(1.0f, 100.0f, 1.0f);
            source->Play(true);
            sources.push_back(source);
            if (staggered) {
                // Sounds start at different moments, as in a game: the engine's blocks of the
                // sources fall due at different times.
                engine->Commit();
                std::this_thread::sleep_for(kStaggerPeriod);
            }
        }
        engine->Commit();

        RunHost(state, sourceCount, kRateHz, [&](double seconds) {
            for (int i = 0; i < static_cast<int>(sources.size()); ++i) {
                float x = 0;
                float y = 0;
                SourcePosition(i, sourceCount, seconds, &x, &y);
                sources[static_cast<std::size_t>(i)]->SetPosition(x, y, 0.0f);
            }
            engine->Commit();
        });

        for (CTL3DBuffer* source : sources) {
            engine->DeleteBuffer(source);
        }
        engine->Commit();
        engine->DeleteListener();
        delete engine;
    }
}

void SleepWake(benchmark::State& state) {
    const auto period = std::chrono::milliseconds(state.range(0));
    const int wakes = static_cast<int>(std::chrono::milliseconds(1000) / period);
    for (auto _ : state) {
        const double cpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto wallStart = std::chrono::steady_clock::now();
        for (int i = 0; i < wakes; ++i) {
            std::this_thread::sleep_for(period);
        }
        const double cpuSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        const double wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.SetIterationTime(wallSeconds);
        state.counters["us_per_wake"] = 1e6 * cpuSeconds / wakes;
        state.counters["core_pct"] = 100.0 * cpuSeconds / wallSeconds;
    }
}

#if defined(UMV_HAVE_OPENAL)
constexpr int kOpenAlRateHz = 44100;
constexpr int kOpenAlChunkFrames = kOpenAlRateHz / 50; // 20 ms

// OpenAL Soft's output that mixes in real time on its own thread and plays nowhere, chosen before
// the library first reads its settings.
const bool kOpenAlNullOutput = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

// A context with HRTF at 44.1 kHz on the device; null, with the device closed and the benchmark
// skipped, when OpenAL gives none.
ALCcontext* OpenAlHrtfContext(benchmark::State& state, ALCdevice* device,
                              std::initializer_list<ALCint> format) {
    std::vector<ALCint> attributes(format);
    attributes.insert(attributes.end(), {ALC_FREQUENCY, kOpenAlRateHz, ALC_HRTF_SOFT, ALC_TRUE,
                                         ALC_MONO_SOURCES, 256, 0});
    ALCcontext* context = device != nullptr ? alcCreateContext(device, attributes.data()) : nullptr;
    ALCint hrtf = ALC_FALSE;
    if (context != nullptr) {
        alcGetIntegerv(device, ALC_HRTF_SOFT, 1, &hrtf);
    }
    if (context == nullptr || hrtf != ALC_TRUE) {
        state.SkipWithError("OpenAL gave no HRTF context");
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        if (device != nullptr) {
            alcCloseDevice(device);
        }
        return nullptr;
    }
    alcMakeContextCurrent(context);
    return context;
}

// Looping noise sources of the current context, as the engine's host plays them.
struct OpenAlSources {
    explicit OpenAlSources(int count)
        : buffers(static_cast<std::size_t>(count)), sources(static_cast<std::size_t>(count)) {
        alGenBuffers(count, buffers.data());
        alGenSources(count, sources.data());
        for (int i = 0; i < count; ++i) {
            const std::vector<std::int16_t> noise =
                testsupport::WhiteNoise(kOpenAlRateHz, 8000, 100u + i);
            alBufferData(buffers[i], AL_FORMAT_MONO16, noise.data(),
                         static_cast<ALsizei>(noise.size() * 2), kOpenAlRateHz);
            alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(buffers[i]));
            alSourcei(sources[i], AL_LOOPING, AL_TRUE);
            alSourcePlay(sources[i]);
        }
    }
    ~OpenAlSources() {
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
    }
    OpenAlSources(const OpenAlSources&) = delete;
    OpenAlSources& operator=(const OpenAlSources&) = delete;

    void Move(double seconds) {
        const int count = static_cast<int>(sources.size());
        for (int i = 0; i < count; ++i) {
            float x = 0;
            float y = 0;
            SourcePosition(i, count, seconds, &x, &y);
            alSource3f(sources[i], AL_POSITION, x, 0.0f, -y); // y ahead is -z there
        }
    }

    std::vector<ALuint> buffers;
    std::vector<ALuint> sources;
};

void CloseOpenAl(ALCcontext* context, ALCdevice* device) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

// OpenAL Soft as a host runs it: its null output mixing in real time, the sources moved every
// 20 ms, the whole process measured as for the engine.
void OpenAlHost(benchmark::State& state) {
    const int sourceCount = static_cast<int>(state.range(0));
    if (!kOpenAlNullOutput) {
        state.SkipWithError("could not choose OpenAL's null output");
        return;
    }
    for (auto _ : state) {
        ALCdevice* device = alcOpenDevice(nullptr);
        ALCcontext* context = OpenAlHrtfContext(state, device, {});
        if (context == nullptr) {
            return;
        }
        {
            OpenAlSources sources(sourceCount);
            RunHost(state, sourceCount, kOpenAlRateHz,
                    [&](double seconds) { sources.Move(seconds); });
        }
        CloseOpenAl(context, device);
    }
}

void OpenAlHrtf(benchmark::State& state) {
    const int sourceCount = static_cast<int>(state.range(0));
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE) {
        state.SkipWithError("OpenAL without the loopback device");
        return;
    }
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    ALCcontext* context = OpenAlHrtfContext(
        state, device,
        {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT});
    if (context == nullptr) {
        return;
    }
    {
        OpenAlSources sources(sourceCount);
        std::vector<std::int16_t> out(kOpenAlChunkFrames * 2);
        for (auto _ : state) {
            const int chunks = static_cast<int>(kMeasureSeconds * 50);
            const double cpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            for (int c = 0; c < chunks; ++c) {
                sources.Move(c / 50.0);
                alcRenderSamplesSOFT(device, out.data(), kOpenAlChunkFrames);
                benchmark::DoNotOptimize(out.data());
            }
            const double cpuSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
            state.SetIterationTime(cpuSeconds);
            Report(state, cpuSeconds, chunks / 50.0, sourceCount, kOpenAlRateHz);
        }
    }
    CloseOpenAl(context, device);
}
#else
void OpenAlHrtf(benchmark::State& state) {
    state.SkipWithError("OpenAL Soft is not installed (libopenal-dev): no comparison");
}
void OpenAlHost(benchmark::State& state) {
    OpenAlHrtf(state);
}
#endif

void SourceCounts(benchmark::internal::Benchmark* b) {
    b->ArgName("sources");
    for (int count : {0, 12, 40, 128}) {
        b->Arg(count);
    }
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The sources started all at once, or one after the other.
void SourceCountsAndStarts(benchmark::internal::Benchmark* b) {
    b->ArgNames({"sources", "staggered"});
    for (int staggered : {0, 1}) {
        for (int count : {0, 12, 40, 128}) {
            if (count > 0 || staggered == 0) {
                b->Args({count, staggered});
            }
        }
    }
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(SleepWake)
    ->Name("Machine_SleepWake")
    ->ArgName("ms")
    ->Arg(20)
    ->Arg(23)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EngineHost)->Name("Host_Tessaline22050")->Apply(SourceCountsAndStarts);
BENCHMARK(OpenAlHrtf)->Name("OpenAlSoftHrtf44100")->Apply(SourceCounts);
BENCHMARK(OpenAlHost)->Name("Host_OpenAlSoftHrtf44100")->Apply(SourceCounts);

BENCHMARK_MAIN();
