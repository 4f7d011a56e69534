/*
 * Carries the game from launch to a playable scene and back. LoadScene relies on two earlier
 * stages: the sound engine's start in InitGameDefaults fills the wave-name table that the car
 * sounds use, and clumps made before AttachPlugins would carry no sound slots. It fills globals
 * such as WalkWorld, MainCamera, CollisionClump and Cars step by step, later steps building on
 * earlier ones. UnloadScene begins with the sound engine, while the clumps that hold its buffers
 * still exist, and ends with the render engine.
 */
#include "game/SceneSetup.h"

#include "game/Band.h"
#include "game/Camera.h"
#include "game/ClumpName.h"
#include "game/FootstepSets.h"
#include "game/GameFrame.h"
#include "game/Player.h"
#include "game/SceneAssets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "game/skeleton.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Clump.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Spline.h"
#include "platform/scene/Texture.h"
#include "platform/scene/World.h"
#include "platform/system/Paths.h"
#include "platform/system/Settings.h"
#include "platform/system/Shell.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace scene = platform::scene;

scene::Spline* CarSpline = nullptr;
scene::Light* SceneLight = nullptr;
int CarsOnPath = 0;
int CounterPagePending = 1;

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr std::uint32_t kResourceArenaBytes = 2u * 1024u * 1024u;
constexpr int kStartPoint = 1;

// Camera clip and fog distances in world units; the fog bounds the linear fog.
constexpr float kFarClip = 40.0f;
constexpr float kFogDistance = 0.25f;
constexpr float kNearClip = 0.2f;

// The cars' path: 100 points, 1.5 units to the right of the stored spline.
constexpr int kPathPoints = 100;
constexpr float kPathRightOffset = 1.5f;

// Every loaded car sound: min, max distance and roll-off.
constexpr float kCarMinDistance = 10.0f;
constexpr float kCarMaxDistance = 100.0f;
constexpr float kCarRollOff = 3.0f;
// The cars on the path (Cars[0] is the barrel organ, placed aside) and the wave-table entry of
// the engine each sounds.
constexpr struct {
    int car;
    WaveEntry sound;
} kCarSounds[] = {{1, kWaveCar2}, {2, kWaveCar3}};

constexpr int kLooped = 1;
constexpr std::uint32_t kCarAtomicFlags = scene::kAtomicCollisionTest | scene::kAtomicRender;

constexpr char kCounterPage[] = "/gamecounter.asp?ref=umbrivane&lang=english";
constexpr char kDataFolder[] = "UMV";

int CountStartSeconds() {
    // The comparisons are unsigned, so a stored 4294967295 is too large rather than negative. 25
    // and 1800 are taken as they are; 24 and 1801 fall back to 1800.
    const std::optional<std::uint32_t> seconds =
        platform::system::ReadSettingNumber(kBandSeedKey, kCountSecondsValue);
    if (!seconds || *seconds < static_cast<std::uint32_t>(kShortestCountSeconds) ||
        *seconds > static_cast<std::uint32_t>(kCountSeconds)) {
        return kCountSeconds;
    }
    return static_cast<int>(*seconds);
}

// A speaker clone; none when the model did not load.
scene::Clump* CloneSpeaker() {
    return CollisionClump != nullptr ? CollisionClump->Clone() : nullptr;
}

void BuildSectorSpeakers() {
    for (SectorSettings& sector : Sectors) {
        sector.clump = CloneSpeaker();
        // The images belong to the sound binding, which keeps them until the program ends, so they
        // are only forgotten here and must not be freed.
        for (unsigned char*& image : sector.cachedImage) {
            image = nullptr;
        }
    }
}

// CarSpline has to be loaded and already moved by the world's origin. A model that fails to load
// leaves clump and atomic null, while the path is still built.
void PutCarOnPath(Car& car) {
    car.path = BuildSplinePath(CarSpline);
    car.clump = LoadClump(kCarModelFile, true);
    car.radius = 37.0f;
    car.fadeInTime = 0.5f;
    car.fadeOutTime = 2.0f;
    car.targetVolume = 1.0f;
    car.currentVolume = 1.0f;
    // The heights are taken after the shift to the right, so they are those of the ground under
    // the car's own lane.
    DropSplineToGround(car.path, WalkWorld);
    ++CarsOnPath;
    car.atomic = GetFirstClumpAtomic(car.clump);
    if (car.atomic != nullptr) {
        car.atomic->SetFlags(kCarAtomicFlags);
    }
}

// Uses WalkWorld without testing it, so the call has to come after LoadScene has checked the
// worlds.
void AddSceneLight() {
    SceneLight = new (std::nothrow) scene::Light(scene::kLightAmbient);
    if (SceneLight == nullptr) {
        return;
    }
    // UnloadScene deletes this frame separately from the light.
    auto* frame = new scene::Frame;
    frame->Translate(WalkWorld->GetOrigin(), scene::CombineOp::Replace);
    SceneLight->SetFrame(frame);
    SceneLight->SetFlags(scene::kLightLightsWorld);
    WalkWorld->AddLight(SceneLight);
    SceneLight->SetColour(scene::RgbaReal{1.0f, 1.0f, 1.0f, 1.0f});
}

void PlaceBarrelOrgan() {
    Car& organ = Cars[0];
    organ.radius = kBarrelOrganRadius;
    organ.fadeInTime = 2.0f;
    organ.fadeOutTime = 2.0f;
    organ.targetVolume = 0.45f;
    organ.currentVolume = 0.0f;
    organ.clump = LoadClump(kSpeakerModelFile, true);
    // The sound must be loaded first: the distances go to the buffer in the slot, and an empty
    // slot ignores them. The loop then runs at volume 0, silent until the volume is raised.
    LoadSlotSound(organ.clump, 0, kBarrelOrganWav);
    SetSlotDistance(organ.clump, 0, kCarMinDistance, kCarMaxDistance, kCarRollOff);
    StartSlotSound(organ.clump, 0, kLooped);
    SetSlotVolume(organ.clump, 0, 0.0f);
    if (organ.clump != nullptr) {
        organ.clump->GetFrame()->Translate(kBarrelOrganSpot, scene::CombineOp::Replace);
    }
}

// Needs the clumps from PutCarOnPath. A car without a model is passed over by the slot calls
// themselves, which change nothing for a null clump.
void StartCarSounds() {
    for (const auto& carSound : kCarSounds) {
        scene::Clump* clump = Cars[carSound.car].clump;
        LoadSlotSoundFromTable(clump, 0, carSound.sound);
        SetSlotDistance(clump, 0, kCarMinDistance, kCarMaxDistance, kCarRollOff);
        StartSlotSound(clump, 0, kLooped);
        SetSlotVolume(clump, 0, 0.0f);
    }
}

// Whether the data folder is a folder with something in it (in any case of its name, as the
// game's paths are matched).
bool HasDataFolder() {
    std::error_code error;
    const std::filesystem::path folder = platform::system::ResolveFileName(kDataFolder);
    // is_empty is asked only of a folder, and it answers false when it fails; the last test turns
    // such an unreadable folder into false instead of taking it for a filled one.
    return std::filesystem::is_directory(folder, error) &&
           !std::filesystem::is_empty(folder, error) && !error;
}

std::string FormatBox(const char* format, const std::string& value) {
    // The format must hold one %s and no other directive. Its two characters are counted although
    // the value replaces them: a 10-character format and a 5-character value get 16 bytes and use
    // 14.
    std::vector<char> text(std::strlen(format) + value.size() + 1);
    std::snprintf(text.data(), text.size(), format, value.c_str());
    return text.data();
}

} // namespace

bool InitGameDefaults() {
    if (!InitApp()) {
        return false;
    }
    if (App.windowWidth == 0) {
        App.windowWidth = kDefaultWidth;
    }
    if (App.windowHeight == 0) {
        App.windowHeight = kDefaultHeight;
    }
    // Without its data folder every file of the game would be missing: one box says so, rather
    // than one box for each of the files the sound engine's start looks for.
    if (!HasDataFolder()) {
        // With an error code, a failing current_path gives an empty path instead of throwing, and
        // the box still appears.
        std::error_code ignored;
        const std::string here = std::filesystem::current_path(ignored).string();
        ShowAppError(FormatBox(kNoDataFolderText, here).c_str());
        return false;
    }
    if (StartSoundEngine() != kSlotDone) {
        ShowAppError(FormatBox(kNoSoundText, SoundEngineFailure()).c_str());
        return false;
    }
    return true;
}

bool AttachPlugins() {
    if (!scene::AttachRandomPlugin() || !scene::AttachWorldPlugin() ||
        !scene::AttachCollisionPlugin() || !scene::AttachSplinePlugin()) {
        return false;
    }
    RegisterClumpNamePlugin();
    RegisterSoundSlotsPlugin();
    return true;
}

bool LoadScene(WindowHandle window) {
    ResetGameTables();
    // The tables hold none of the design until the loading steps read it.
    KeepDesignOnDisk(kDesignName);
    GameState[kGameSecondsLeft] = CountStartSeconds();
    // Read before the loading, so the seconds that loading takes count against the game.
    CountdownLastStepMs = ReadAppTimer();
    GameState[kGamePlayStarted] = 0;
    ReverbPairCount = 0;

    if (!StartRenderEngine(window)) {
        return false;
    }
    WalkWorld = nullptr;
    MainCamera = nullptr;
    // The engine's open parameter is a window handle, wider than the int slot kept for it;
    // nothing reads that slot, so it holds only whether there was one.
    GameState[kGameEngineParameter] = window != nullptr ? 1 : 0;
    scene::SetResourceArenaSize(kResourceArenaBytes);

    MainCamera = CreateCamera(App.windowWidth, App.windowHeight, true);
    if (MainCamera == nullptr) {
        return false;
    }
    scene::SetCurrentCamera(MainCamera);
    MainCamera->SetFarClipPlane(kFarClip);
    MainCamera->SetFogDistance(kFogDistance);
    MainCamera->SetNearClipPlane(kNearClip);
    Player = CreatePlayer();

    if (!RegisterImageReaders()) {
        return false;
    }
    char* texturePath = MakeAppPath(kTextureFolder);
    if (texturePath != nullptr) {
        scene::SetImagePath(texturePath);
    }
    FreeAppPath(texturePath);

    // The worlds come before the models because LoadClump, called with true, replaces the image
    // path set above.
    WalkWorld = LoadWorld(kWalkWorldFile);
    CollisionWorld = LoadWorld(kCollisionWorldFile);
    SectorWorld = LoadWorld(kSectorWorldFile);
    if (SectorWorld == nullptr || WalkWorld == nullptr) {
        DestroyCamera(MainCamera);
        MainCamera = nullptr;
        return false;
    }
    SourceFileSpare = 0;
    ResetReverbPairs();

    CollisionClump = LoadClump(kSpeakerModelFile, true);
    BuildStepSpeakers(CollisionClump);
    BuildSectorSpeakers();

    CarSpline = LoadSpline(kCarSplineFile);
    if (CarSpline == nullptr) {
        return false;
    }
    // Moved once, before both paths are built from it. Inside PutCarOnPath the second car's path
    // would lie off by twice the origin.
    OffsetSplinePoints(WalkWorld, CarSpline);
    PutCarOnPath(Cars[1]);
    PutCarOnPath(Cars[2]);
    for (int index = 1; index <= 2; ++index) {
        if (Cars[index].clump != nullptr) {
            WalkWorld->AddClump(Cars[index].clump);
        }
        Cars[index].speed = 0.0005f;
    }
    Cars[1].pathPosition = 0.0f;
    Cars[2].pathPosition = 0.205f;

    WalkWorld->AddCamera(MainCamera);
    ResetPlayerVelocity(Player);
    PlacePlayerAtStart(Player, kStartPoint);
    AddSceneLight();
    PlaceBarrelOrgan();
    StartCarSounds();
    return true;
}

scene::Spline* BuildSplinePath(const scene::Spline* spline) {
    if (spline == nullptr) {
        return nullptr;
    }
    std::vector<scene::Vector3> points;
    try {
        points.resize(kPathPoints);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The parameters run from 0 to 0.99. 1.0 is left out because the closed loop joins the last
    // point to the first by itself.
    for (int i = kPathPoints - 1; i >= 0; --i) {
        scene::Matrix matrix;
        GetSplineMatrix(&matrix, spline, static_cast<float>(i) / kPathPoints);
        points[static_cast<std::size_t>(i)] = matrix.pos + matrix.right * kPathRightOffset;
    }
    return scene::Spline::Create(scene::kSplineClosedLoop, points);
}

scene::Clump* DestroyWorldClump(scene::Clump* clump, void* data) {
    (void)data;
    if (WalkWorld != nullptr) {
        // Out of the world first, so that the world does not hold a deleted clump.
        WalkWorld->RemoveClump(clump);
    }
    delete clump;
    // Only a sign to go on: the memory is gone, so the pointer must not be followed.
    return clump;
}

bool UnloadScene() {
    // Comes first because it empties the slots inside the clumps, which the visit below deletes;
    // their destructors then find nothing left to release.
    StopSoundEngine();
    if (WalkWorld != nullptr) {
        WalkWorld->ForAllClumps(DestroyWorldClump, nullptr);
        if (SceneLight != nullptr) {
            WalkWorld->RemoveLight(SceneLight);
        }
    }
    if (SceneLight != nullptr) {
        delete SceneLight->GetFrame();
        delete SceneLight;
        SceneLight = nullptr;
    }
    if (WalkWorld != nullptr) {
        // The camera outlives the world and is destroyed on its own below, so the two are parted
        // first.
        WalkWorld->RemoveCamera(MainCamera);
        delete WalkWorld;
        WalkWorld = nullptr;
    }
    DestroyPlayer(Player);
    Player = nullptr;
    DestroyCamera(MainCamera);
    MainCamera = nullptr;
    StopRenderEngine();
    return true;
}

void OpenCounterPage() {
    if (CounterPagePending == 0) {
        return;
    }
    CounterPagePending = 0;
    // No page without a host, and none is set by default.
    const std::optional<std::string> host =
        platform::system::Settings().ReadValue(kCounterKey, kCounterHostValue);
    if (!host || host->empty()) {
        return;
    }
    // The page path begins with a slash, so the setting holds the host name alone.
    platform::system::OpenPage("http://" + *host + kCounterPage);
}
