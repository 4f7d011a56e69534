// One frame of play, measured frame by frame: the median and the worst frame of the game update,
// of handing the sound positions to the engine, and of drawing, in a scene of the builder's with
// 40 sound sources, 10 reverb pairs, a band of five, the two cars and the barrel organ. The
// engine is the library on SDL's dummy driver, drawing goes through the kit's OpenGL into a
// 640 x 480 window (a private Xvfb when no display is set).

#include "game/Band.h"
#include "game/GameEvents.h"
#include "game/GameFrame.h"
#include "game/Menu.h"
#include "game/Player.h"
#include "game/SceneSetup.h"
#include "game/SoundBinding.h"
#include "game/SoundPositions.h"
#include "game/TitleOverlay.h"
#include "game/records.h"
#include "game/win.h"
#include "platform/scene/World.h"
#include "tests/support/GameDataFolder.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"
#include "tests/support/XvfbDisplay.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Build(const fs::path& path, const std::string& description) {
    scenebuilder::SceneBuilder builder;
    std::string error;
    fs::create_directories(path.parent_path());
    if (!builder.Parse(description, &error) || !builder.Write(path.string(), &error)) {
        std::fprintf(stderr, "scene: %s\n", error.c_str());
        return false;
    }
    return true;
}

// A town of 24 x 24 blocks: floor tiles and a box per block, 5000 triangles or so.
std::string Town() {
    std::string text = "world\n";
    for (int i = 0; i < 24; ++i) {
        for (int j = 0; j < 24; ++j) {
            const int x = -240 + 20 * i;
            const int z = -240 + 20 * j;
            text += "floor " + std::to_string(x) + " " + std::to_string(z) + " " +
                    std::to_string(x + 20) + " " + std::to_string(z + 20) + " 0 " +
                    std::to_string((i + j) % 8) + "\n";
            text += "box " + std::to_string(x + 6) + " 0 " + std::to_string(z + 6) + " " +
                    std::to_string(x + 12) + " " + std::to_string(4 + (i * j) % 9) + " " +
                    std::to_string(z + 12) + " 2\n";
        }
    }
    return text;
}

// The scene's files, laid out as the install folder lays them out.
bool MakeData(const testsupport::GameDataFolder& data) {
    const char* spline = "spline closed\npoint -100 0 -100\npoint 100 0 -100\npoint 100 0 100\n"
                         "point -100 0 100\n";
    if (!Build(data.Path(kWalkWorldFile), Town()) ||
        !Build(data.Path(kCollisionWorldFile), Town()) ||
        !Build(data.Path(kSectorWorldFile), "world\nsector -240 -5 -240 240 40 240 3\n") ||
        !Build(data.Path("UMV\\models\\Rhino.DFF"), "clump\nbox -1 0 -2 1 1.5 2 2\n") ||
        !Build(data.Path("UMV\\Splines\\vekspline.SPL"), spline)) {
        return false;
    }
    testsupport::WriteWav(data.Path(kBarrelOrganWav), 1, testsupport::NonZeroNoise(22050, 3000, 9));
    for (const char* band : {"three", "four", "five"}) {
        for (int k = 1; k <= 5; ++k) {
            const fs::path path = data.Path(std::string("UMV\\Wave\\bands\\") + band + "\\" +
                                            std::to_string(k) + ".wav");
            fs::create_directories(path.parent_path());
            testsupport::WriteWav(path, 1,
                                  testsupport::NonZeroNoise(22050, 3000, static_cast<unsigned>(k)));
        }
    }
    return true;
}

// A seed of the band's draw that gives a band of five.
long long SeedForFive() {
    for (long long seed = 0;; ++seed) {
        std::srand(static_cast<unsigned>(seed));
        if (std::rand() % 4 == 3) {
            return seed;
        }
    }
}

void PlaceSources() {
    for (int i = 0; i < kSoundSourceCount; ++i) {
        SoundSource& source = SoundSources[i];
        source.clump = CollisionClump->Clone();
        source.clump->GetFrame()->Translate({-200.0f + 10.0f * i, 1.0f, 5.0f * (i % 7)},
                                            platform::scene::CombineOp::Replace);
        WalkWorld->AddClump(source.clump);
        LoadSlotSound(source.clump, 0, testsupport::kMonoWav);
        SetSlotDistance(source.clump, 0, 1.0f, 50.0f, 2.0f);
        source.maxDistance = 50.0f;
        source.activeDistance = 120.0f;
        source.fadeInTime = 1.0f;
        source.fadeOutTime = 1.0f;
        source.targetVolume = 1.0f;
        source.loaded = 1;
    }
    LoadedSourceCount = kSoundSourceCount;
}

void PlacePairs() {
    for (int i = 0; i < kReverbPairCount; ++i) {
        ReverbPair& pair = ReverbPairs[i];
        pair.firstClump = CollisionClump->Clone();
        pair.secondClump = CollisionClump->Clone();
        pair.firstClump->GetFrame()->Translate({-50.0f + 12.0f * i, 1.0f, -30.0f},
                                               platform::scene::CombineOp::Replace);
        pair.secondClump->GetFrame()->Translate({-50.0f + 12.0f * i, 1.0f, -40.0f},
                                                platform::scene::CombineOp::Replace);
        WalkWorld->AddClump(pair.firstClump);
        WalkWorld->AddClump(pair.secondClump);
        CreateSlotPairBuffer(pair.firstClump, 0);
        AddSlotWavePair(pair.firstClump, 0, testsupport::kMonoWav, testsupport::kStereoWav, "1");
        AddSlotWavePair(pair.firstClump, 0, testsupport::kMonoWav, testsupport::kStereoWav, "2");
        PlaySlotSoundAndCommit(pair.firstClump, 0, "1", 1);
        pair.zoneDistance = 150.0f;
        pair.fadeInTime = pair.fadeOutTime = 1.0f;
        pair.fadeInElapsed = pair.fadeOutElapsed = 0.0f;
        pair.voice1Max2D = pair.voice1Max3D = pair.voice2Max2D = pair.voice2Max3D = 0.5f;
    }
    ReverbPairCount = kReverbPairCount;
}

// The game as it stands once play has begun: the scene loaded, the design placed, the band of
// five set up, the title gone.
class Game {
public:
    Game() {
        if (std::getenv("DISPLAY") == nullptr && !testsupport::XvfbDisplay::Shared().Ready()) {
            return;
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!data_.Problem().empty()) {
            std::fprintf(stderr, "data folder: %s\n", data_.Problem().c_str());
            return;
        }
        data_.WithBuiltInWaves();
        if (!MakeData(data_)) {
            return;
        }
        SetGameEventHandler(HandleAppEvent);
        RouteAppEvent(AppInitialise, nullptr);
        RegisterMainWindowClass(nullptr);
        Platform.window = CreateMainWindow(nullptr);
        if (RouteAppEvent(AppEngineStart, Platform.window) != kEventHandled) {
            std::fprintf(stderr, "the scene did not load\n");
            return;
        }
        RenderEngineRunning = 1;
        AppRect size{0, 0, 640, 480};
        RouteAppEvent(AppCameraSize, &size);
        PlaceSources();
        PlacePairs();
        BandSeed = SeedForFive();
        InitBand();
        GameState[kGamePlayStarted] = 1;
        GameState[kGameTitleRequested] = 0;
        GameState[kGameWipeState] = kWipeStill;
        MenuState = kMenuPlaying;
        WalkKeyHeld = 1;
        SetWalkSpeed(Player, GetGameWalkSpeed());
        ready_ = true;
    }

    bool Ready() const { return ready_; }
    std::uint32_t NextFrameMs() { return nowMs_ += 20; }

private:
    testsupport::GameDataFolder data_;
    std::uint32_t nowMs_ = 1000;
    bool ready_ = false;
};

Game& TheGame() {
    static Game game;
    return game;
}

// Times each iteration by itself and reports the median and the worst frame in milliseconds.
void PerFrame(benchmark::State& state, const std::function<void()>& frame) {
    if (!TheGame().Ready()) {
        state.SkipWithError("the game could not be set up");
        return;
    }
    std::vector<double> frameMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        frameMs.push_back(ms);
    }
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["median_ms"] = frameMs[frameMs.size() / 2];
    state.counters["worst_ms"] = frameMs.back();
}

void BM_UpdateGame(benchmark::State& state) {
    Game& game = TheGame();
    PerFrame(state, [&game] { UpdateGame(game.NextFrameMs()); });
    state.counters["loaded_sources"] = LoadedSourceCount; // the band counts too
    state.counters["pairs"] = ReverbPairCount;
    state.counters["band"] = BandSize;
}
BENCHMARK(BM_UpdateGame)->UseManualTime()->Iterations(1500);

void BM_UpdateSoundPositions(benchmark::State& state) {
    TheGame();
    PerFrame(state, [] { UpdateSoundPositions(); });
}
BENCHMARK(BM_UpdateSoundPositions)->UseManualTime()->Iterations(1500);

void BM_RenderFrame(benchmark::State& state) {
    TheGame();
    PerFrame(state, [] { RenderFrame(WalkWorld, MainCamera); });
}
BENCHMARK(BM_RenderFrame)->UseManualTime()->Iterations(300);

// The whole idle event of a frame of play: footsteps, update, drawing, positions, title.
void BM_TickFrame(benchmark::State& state) {
    TheGame();
    PerFrame(state, [] { TickFrame(); });
}
BENCHMARK(BM_TickFrame)->UseManualTime()->Iterations(300);

} // namespace

BENCHMARK_MAIN();
