// The rules of play, one frame per iteration: in a town built like the demo scene (streets
// between blocks of walls, pavements and stairs, sector volumes, two cars on the streets, and a
// full sound design: 40 sources, 10 reverb pairs, 50 sectors of four channels, a band of five),
// and the player's motion in the demo scene itself once the build has made the data set. The
// sound binding runs without an engine, so the figures are the rules' own work. Each run reports
// the median and the worst frame in microseconds; the motion runs also the sphere tests per
// frame.

#include "game/Audibility.h"
#include "game/Band.h"
#include "game/Camera.h"
#include "game/LineOfSight.h"
#include "game/Player.h"
#include "game/PlayerMotion.h"
#include "game/SceneAssets.h"
#include "game/SceneSetup.h"
#include "game/records.h"
#include "game/skeleton.h"
#include "tests/support/Files.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ps = platform::scene;

namespace {

constexpr int kBlocks = 8;          // blocks per side
constexpr float kBlockSize = 10.0f; // world units
constexpr float kStreet = 6.0f;     // street width
constexpr float kPitch = kBlockSize + kStreet;
constexpr float kFrameSeconds = 1.0f / 60.0f;

std::unique_ptr<ps::World> gCollision;
std::unique_ptr<ps::World> gSectors;
std::vector<std::unique_ptr<ps::Clump>> gClumps;
ps::Camera gCamera;
ps::Frame gCameraFrame;

ps::Clump* Speaker(ps::Vector3 at) {
    gClumps.push_back(std::make_unique<ps::Clump>());
    gClumps.back()->GetFrame()->GetMatrix().pos = at;
    return gClumps.back().get();
}

void BuildTown() {
    if (gCollision != nullptr) {
        return;
    }
    const float size = kBlocks * kPitch;
    scenebuilder::SceneBuilder walls;
    // The town's streets, closed in by the walls of the houses round it.
    walls.AddBox({-kStreet, -1.0f, -kStreet}, {size, 8.0f, size}, 1, false);
    walls.AddFloor(-kStreet, -kStreet, size, size, 0.0f, 61, true);
    scenebuilder::SceneBuilder sectors;
    for (int i = 0; i < kBlocks; ++i) {
        for (int j = 0; j < kBlocks; ++j) {
            const float x = i * kPitch;
            const float z = j * kPitch;
            walls.AddBox({x, 0.0f, z}, {x + kBlockSize, 6.0f, z + kBlockSize}, 1, true);
            // Pavements along two sides, and stairs up some blocks' fronts.
            walls.AddFloor(x - 1.5f, z, x, z + kBlockSize, 0.1f, 84, true);
            if ((i + j) % 5 == 0) {
                walls.AddRamp('x', 1, x - kStreet, z + 2.0f, x - 1.5f, z + 5.0f, 0.0f, 1.0f, 94);
            }
            const int sector = 1 + (i * kBlocks + j) % 50;
            sectors.AddBox({x - kStreet, -1.0f, z - kStreet}, {x, 8.0f, z}, sector, false);
        }
    }
    gCollision.reset(walls.MakeWorld());
    gSectors.reset(sectors.MakeWorld());
}

void SetUpDesign() {
    ResetGameTables();
    BuildTown();
    CollisionWorld = gCollision.get();
    SectorWorld = gSectors.get();
    WalkWorld = gCollision.get();
    gCamera.SetFrame(&gCameraFrame);
    gCollision->AddCamera(&gCamera);
    MainCamera = &gCamera;
    CollisionClump = Speaker({});
    const float size = kBlocks * kPitch;
    auto spot = [&](int k) {
        return ps::Vector3{static_cast<float>(k * 37 % static_cast<int>(size)) - 3.0f, 1.5f,
                           static_cast<float>(k * 53 % static_cast<int>(size)) - 3.0f};
    };
    for (int i = 0; i < kSoundSourceCount; ++i) {
        SoundSource& s = SoundSources[i];
        s.clump = Speaker(spot(i));
        s.activeDistance = 30.0f;
        s.fadeInTime = s.fadeOutTime = 2.0f;
        s.targetVolume = 0.6f;
    }
    for (int i = 0; i < kReverbPairCount; ++i) {
        ReverbPair& p = ReverbPairs[i];
        p.firstClump = Speaker(spot(100 + i));
        p.secondClump = Speaker(spot(200 + i));
        p.zoneDistance = 40.0f;
        p.fadeInTime = p.fadeOutTime = 1.5f;
        p.voice1Max2D = p.voice1Max3D = p.voice2Max2D = p.voice2Max3D = 0.5f;
    }
    for (int i = 0; i < kSectorCount; ++i) {
        SectorSettings& s = Sectors[i];
        s.clump = Speaker({});
        for (int k = 0; k < kSectorChannels; ++k) {
            s.enabled[k] = 1;
            s.targetVolume[k] = 0.4f;
            s.currentVolume[k] = 0.0f;
            s.fadeTime[k][kFadeIn] = s.fadeTime[k][kFadeOut] = 2.0f;
        }
        s.sourceBans[i % 29] = 1;
        std::fill(std::begin(s.bandFlags), std::end(s.bandFlags), 0);
    }
    for (int c = 0; c < 3; ++c) {
        Car& car = Cars[c];
        if (c == 0) {
            car.clump = Speaker(spot(300));
        } else {
            // A car the size of the demo's, standing in the street the player walks.
            scenebuilder::SceneBuilder body;
            std::string error;
            body.Parse("clump\nbox -1 0 -2 1 1.5 2 3\n", &error);
            gClumps.emplace_back(body.MakeClump());
            car.clump = gClumps.back().get();
            car.clump->GetFrame()->GetMatrix().pos = {-3.0f + 2.0f * c, 0.0f, 6.0f * c};
            car.atomic = car.clump->GetAtomics().front().get();
        }
        car.radius = c == 0 ? 65.0f : 37.0f;
        car.fadeInTime = 0.5f;
        car.fadeOutTime = 2.0f;
        car.targetVolume = 1.0f;
    }
    BandSize = 5;
    for (int p = 0; p < BandSize; ++p) {
        BandPlayer& b = BandPlayers[p];
        const ps::Vector3 at = spot(400 + p);
        b.x = at.x;
        b.y = at.y;
        b.z = at.z;
        b.radius = 60.0f;
        b.fadeInTime = b.fadeOutTime = 1.0f;
        b.targetVolume = 0.5f;
        b.pickupDistance = -1.0f; // heard, never collected, so every frame does the same work
        b.state = kBandPlayerWaiting;
        BandMarkers[p].clump = Speaker(at);
    }
    BandPlayers[0].bandSpeaker = Speaker({});
    if (Player == nullptr) {
        Player = CreatePlayer();
    }
    Player->frame->GetMatrix() = ps::Matrix{};
    Player->frame->GetMatrix().pos = {-3.0f, 2.0f, -3.0f};
    PlayerVelocity = {};
    MotionRequests = {};
    GravityOn = ContactTestsOn = 1;
    SetWalkSpeed(Player, 0.85f);
    SetTurnSpeed(Player, 8.0f);
}

void TearDownDesign() {
    gCollision->RemoveCamera(&gCamera);
    gClumps.clear();
    for (BandMarker& m : BandMarkers) {
        m.clump = nullptr;
    }
    MainCamera = nullptr;
}

// Runs frame() once per iteration and reports the median and worst frame.
template <typename Frame> void TimeFrames(benchmark::State& state, Frame frame) {
    // The worlds build their collision index at the first query, once per game.
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["worst_us"] = micros.back();
}

void BM_MovePlayer(benchmark::State& state) {
    SetUpDesign();
    std::uint64_t frames = 0;
    TimeFrames(state, [&] {
        if (frames++ == 10) {
            PlayerCollisionTests = 0;
        }
        PlaceCameraAtPlayer(kFrameSeconds);
        MovePlayer(Player, kFrameSeconds);
    });
    frames -= 10;
    state.counters["tests_per_frame"] =
        static_cast<double>(PlayerCollisionTests) / static_cast<double>(frames);
    TearDownDesign();
}
BENCHMARK(BM_MovePlayer)->Iterations(20000);

void BM_AudibilityAndSight(benchmark::State& state) {
    SetUpDesign();
    int frame = 0;
    TimeFrames(state, [&] {
        // The camera walks the streets so that sounds come into and go out of reach.
        const float t = static_cast<float>(frame++) * kFrameSeconds;
        gCameraFrame.GetMatrix().pos = {-3.0f + t * 1.7f, 2.0f, -3.0f + (frame / 600 % 8) * kPitch};
        CurrentSector = 1 + (frame / 120) % 50;
        UpdateSectorAmbience(kFrameSeconds);
        UpdateCarSounds(2, kFrameSeconds);
        UpdateSoundSourceZones(LoadedSourceCount, kFrameSeconds);
        UpdateBandPlayers(BandSize, kFrameSeconds);
        UpdateReverbPairZones(ReverbPairCount, kFrameSeconds);
        UpdateReverbPairSight(&gCamera, kFrameSeconds);
    });
    TearDownDesign();
}
BENCHMARK(BM_AudibilityAndSight)->Iterations(20000);

} // namespace

namespace {

// The demo scene of the data set, when the build has made it: the player from start point 1
// walking the streets, turning now and then, with the two cars' models standing on the road.
void BM_MovePlayerDemoScene(benchmark::State& state) {
    std::unique_ptr<ps::World> walk;
    std::unique_ptr<ps::World> collision;
    std::unique_ptr<ps::World> sectors;
    std::unique_ptr<ps::Clump> cars[2];
    {
        const testsupport::WorkingFolder inInstall(UMV_INSTALL_FOLDER);
        walk.reset(LoadWorld(kWalkWorldFile));
        collision.reset(LoadWorld(kCollisionWorldFile));
        sectors.reset(LoadWorld(kSectorWorldFile));
        cars[0].reset(LoadClump(kCarModelFile, true));
        cars[1].reset(LoadClump(kCarModelFile, true));
    }
    if (walk == nullptr || collision == nullptr || sectors == nullptr || cars[1] == nullptr) {
        state.SkipWithError("the demo data set has not been built");
        return;
    }
    ResetGameTables();
    WalkWorld = walk.get();
    CollisionWorld = collision.get();
    SectorWorld = sectors.get();
    gCamera.SetFrame(&gCameraFrame);
    MainCamera = &gCamera;
    CollisionClump = Speaker({});
    for (int c = 1; c <= 2; ++c) {
        Cars[c].clump = cars[c - 1].get();
        Cars[c].atomic = GetFirstClumpAtomic(Cars[c].clump);
        Cars[c].clump->GetFrame()->GetMatrix().pos = {380.0f + 12.0f * c, 110.5f, 286.5f};
    }
    if (Player == nullptr) {
        Player = CreatePlayer();
    }
    ResetPlayerVelocity(Player);
    PlacePlayerAtStart(Player, 1);
    MotionRequests = {};
    GravityOn = ContactTestsOn = 1;
    SetWalkSpeed(Player, 0.85f);
    std::uint64_t frames = 0;
    TimeFrames(state, [&] {
        if (frames == 10) {
            PlayerCollisionTests = 0;
        }
        // A turn of about 45 degrees every 8 s, so that the walk meets walls and corners.
        if (frames % 480 == 0) {
            SetTurnSpeed(Player, (frames / 480) % 2 == 0 ? 50.0f : -50.0f);
        } else if (frames % 480 == 36) {
            StopTurning(Player);
        }
        ++frames;
        GravityOn = ContactTestsOn = 1; // a walking key is held
        PlaceCameraAtPlayer(kFrameSeconds);
        MovePlayer(Player, kFrameSeconds);
    });
    state.counters["tests_per_frame"] =
        static_cast<double>(PlayerCollisionTests) / static_cast<double>(frames - 10);
    for (int c = 1; c <= 2; ++c) {
        Cars[c] = Car{};
    }
    gClumps.clear();
    CollisionWorld = SectorWorld = WalkWorld = nullptr;
    MainCamera = nullptr;
    CollisionClump = nullptr;
}
BENCHMARK(BM_MovePlayerDemoScene)->Iterations(20000);

} // namespace

BENCHMARK_MAIN();
