/*
 * Writes a small scene to disk, has the game load it through its own event route and takes it down
 * again. SetUp prepares the files, the settings and the shell but loads nothing, so a test can
 * still change them before Load. FreeScene works on the game's globals and nulls what it frees,
 * which lets it run after a full load, a failed one or an Unload. TearDown calls it in each case,
 * while the kit's engine has not yet been stopped.
 */
#include "tests/game/SceneFixture.h"

#include "game/Camera.h"
#include "game/ClumpName.h"
#include "game/GameEvents.h"
#include "game/Player.h"
#include "game/SceneSetup.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "game/win.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Spline.h"
#include "platform/scene/World.h"
#include "platform/system/Settings.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <gtest/gtest.h>

namespace ps = platform::scene;

namespace frametest {
namespace {

// A repeat registration in one test program would lose the offsets the first one gave; the
// program registers once, so the test keeps them.
int KeepingExtensions(AppEvent event, void* data) {
    // The offsets are read before the event because handling it may overwrite them. On the attach
    // event an earlier positive offset is put back: one of 40 is 40 again afterwards, whatever the
    // handler stored. Zero or less counts as not yet registered, and then the new value stays.
    const int slots = SoundSlotsOffset;
    const int names = ClumpNameOffset;
    const int result = HandleAppEvent(event, data);
    if (event == AppPluginAttach) {
        SoundSlotsOffset = slots > 0 ? slots : SoundSlotsOffset;
        ClumpNameOffset = names > 0 ? names : ClumpNameOffset;
    }
    return result;
}

// Takes the pointer by reference so that the global itself becomes null; a second call then
// deletes null, which does nothing.
template <typename T> void Free(T*& object) {
    delete object;
    object = nullptr;
}

} // namespace

void FreeScene() {
    for (int record = 0; record < 4; ++record) {
        for (PlayerSpeaker& place : PlayerSounds[record].speakers) {
            Free(place.clump);
        }
    }
    for (SectorSettings& sector : Sectors) {
        Free(sector.clump);
    }
    for (Car& car : Cars) {
        Free(car.clump);
        Free(car.path);
        // The atomic belongs to the clump just freed, so it is only forgotten here.
        car.atomic = nullptr;
    }
    Free(CollisionClump);
    Free(CarSpline);
    // The light leaves the walk world while both exist, then its frame and the light itself are
    // deleted; the world follows further down.
    if (SceneLight != nullptr) {
        if (WalkWorld != nullptr) {
            WalkWorld->RemoveLight(SceneLight);
        }
        delete SceneLight->GetFrame();
        Free(SceneLight);
    }
    Free(WalkWorld);
    Free(CollisionWorld);
    Free(SectorWorld);
    DestroyPlayer(Player);
    Player = nullptr;
    DestroyCamera(MainCamera);
    MainCamera = nullptr;
    CarsOnPath = 0;
}

void BuildSceneFile(const std::filesystem::path& path, const std::string& description) {
    scenebuilder::SceneBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse(description, &error)) << error;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(builder.Write(path.string(), &error)) << error;
}

void SceneFixture::SetUp() {
    FrameFixture::SetUp();
    platform::system::UseMemorySettings();
    shell = &platform::system::UseRecordingShell();
    // Set before any event is routed, so the first load already passes through the wrapper.
    SetGameEventHandler(KeepingExtensions);
    // A positive offset means that an earlier test in this program has registered the plug-in.
    if (ClumpNameOffset <= 0) {
        RegisterClumpNamePlugin();
    }
    const std::string floor = "world\nfloor -60 -60 60 60 0 1\n";
    BuildSceneFile(data_->Path(kWalkWorldFile), floor);
    BuildSceneFile(data_->Path(kCollisionWorldFile), floor);
    BuildSceneFile(data_->Path(kSectorWorldFile), "world\nsector -60 -5 -60 60 20 60 3\n");
    BuildSceneFile(data_->Path("UMV\\models\\Rhino.DFF"), "clump\nbox -1 0 -2 1 1.5 2 2\n");
    BuildSceneFile(
        data_->Path("UMV\\Splines\\vekspline.SPL"),
        "spline closed\npoint -30 0 -30\npoint 30 0 -30\npoint 30 0 30\npoint -30 0 30\n");
    testsupport::WriteWav(data_->Path(kBarrelOrganWav), 1,
                          testsupport::NonZeroNoise(4000, 3000, 9));
    CounterPagePending = 1;
}

void SceneFixture::TearDown() {
    FreeScene();
    ps::EngineStop();
    ps::EngineClose();
    ps::EngineTerm();
    platform::system::SetShellBackend(nullptr);
    platform::system::SetSettingsBackend(nullptr);
    FrameFixture::TearDown();
}

bool SceneFixture::Load() {
    return RouteAppEvent(AppEngineStart, Platform.window) == kEventHandled;
}

void SceneFixture::Unload() {
    // UnloadScene deletes the sound engine, so the fixture gives up its ownership first; otherwise
    // it would be deleted a second time.
    engine_.release();
    EXPECT_TRUE(UnloadScene());
    // The cars were in the walk world and went with it.
    Cars[1].clump = nullptr;
    // A pointer left here would be freed again by FreeScene in TearDown.
    Cars[2].clump = nullptr;
}

} // namespace frametest
