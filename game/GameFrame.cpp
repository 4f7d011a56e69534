/*
 * Runs one idle event's work, either a loading frame or a frame of play, chosen by
 * kGamePlayStarted. Loading advances on the counted seconds, and its last step calls StartPlay, so
 * play begins with the next tick. In play the footsteps run first, then the game update, then the
 * drawing and the sound positions. The steps share their state through globals such as GameState,
 * WalkKeyHeld and FinaleFlag, so the order of calls in UpdateGame matters.
 */
#include "game/GameFrame.h"

#include "game/Audibility.h"
#include "game/Band.h"
#include "game/Camera.h"
#include "game/DesignFiles.h"
#include "game/Footsteps.h"
#include "game/LineOfSight.h"
#include "game/Menu.h"
#include "game/Player.h"
#include "game/PlayerMotion.h"
#include "game/Prompts.h"
#include "game/SceneAssets.h"
#include "game/SceneSetup.h"
#include "game/SoundBinding.h"
#include "game/SoundPositions.h"
#include "game/TitleOverlay.h"
#include "game/records.h"
#include "game/skeleton.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Render.h"
#include "platform/scene/World.h"
#include "util/str.h"

#include <string>

namespace scene = platform::scene;

std::uint32_t FramePreviousMs = 0;
int FrameClockStarted = 0;
float FrameTime = 0.0f;
std::uint32_t CountdownLastStepMs = 0;
int LoadingStep = 0;
int LoadingStepMark = kLoadingStepMarkUnset;
int FinaleFlag = 0;
int ScoreState = kScoreNotSpoken;
int GameOverFlag = 0;
FogSettings Fog;
void (*EditorStepHook)() = nullptr;
void (*EditorDrawHook)() = nullptr;
const char* (*EditorTitleHook)() = nullptr;

namespace {

// The finishing sector: standing here with the whole band starts the finale.
constexpr int kFinishingSector = 16;
// Path position gained per second of frame time and unit of speed.
constexpr float kPathRate = 45.0f;
// The player rests (ground-following off) while the x velocity lies strictly inside this.
constexpr float kRestingSpeed = 1.0f;
// Counted seconds: one a second, never more than one per frame.
constexpr std::uint32_t kCountdownStepMs = 1000;
// Seconds of the count that make one point of the score.
constexpr int kSecondsPerPoint = 18;
// The band's voices are named "1" to "5".
const char* const kBandVoices[] = {"1", "2", "3", "4", "5"};

int CollectedCount() {
    return LastCollectedIndex + 1;
}

void UpdateFrameClock(std::uint32_t nowMs) {
    // The first update measures from itself and gets a frame time of 0. Later ones take the
    // unsigned difference, which stays right across the clock's wrap: from 4000 to 4016 ms gives
    // 0.016 s.
    if (FrameClockStarted == 0) {
        FramePreviousMs = nowMs;
        FrameClockStarted = 1;
    }
    FrameTime = static_cast<float>(nowMs - FramePreviousMs) * 0.001f;
    GameClockSeconds = static_cast<float>(nowMs) * 0.001f;
    FramePreviousMs = nowMs;
}

void UpdateRestingFlags() {
    int following = 1;
    if (PlayerOnFloor != 0 && WalkKeyHeld == 0) {
        // Only a player on the floor with no walk held can rest. An x velocity of 0.99 rests,
        // while exactly 1 or -1 keeps gravity and contact tests on.
        following = PlayerVelocity.x > -kRestingSpeed && PlayerVelocity.x < kRestingSpeed ? 0 : 1;
    }
    GravityOn = following;
    ContactTestsOn = following;
}

void DriveCars(float frameTime) {
    // Starts at 1 because entry 0 is the barrel organ, which SilenceBarrelOrgan handles.
    for (int index = 1; index <= 2; ++index) {
        Car& car = Cars[index];
        if (car.clump == nullptr) {
            continue;
        }
        scene::Frame* frame = car.clump->GetFrame();
        // The matrix is written in place, so the frame must be marked as changed before its
        // objects are updated. The path position advances afterwards and shows in the next frame:
        // speed 2 over 0.02 s adds 2 * 0.02 * 45 = 1.8.
        GetSplineMatrix(&frame->GetMatrix(), car.path, car.pathPosition);
        frame->MarkChanged();
        frame->UpdateObjects();
        car.pathPosition += car.speed * frameTime * kPathRate;
    }
}

void StartFinale() {
    if (CurrentSector != kFinishingSector || FinaleFlag != 0 || CollectedCount() != BandSize) {
        return;
    }
    scene::Clump* bandSpeaker = BandPlayers[0].bandSpeaker;
    // Voices follow the order of collection, not the player's number: if entry 2 names player 4,
    // voice "3" is set. The range test must come before BandPlayers is indexed, and kBandVoices
    // must have a name for every entry.
    for (int entry = 0; entry < kBandPlayerCount; ++entry) {
        const int player = GameState[kGameCollectionOrder + entry];
        if (player < 0 || player >= kBandPlayerCount ||
            BandPlayers[player].state != kBandPlayerCollected) {
            continue;
        }
        FinaleFlag = 1;
        FootstepsOn = 0;
        SetSlotPairVolumes(bandSpeaker, 0, 0.0f, 0.0f, kBandVoices[entry]);
    }
    PlaySlotSoundAndCommit(bandSpeaker, 0, kBandVoices[0], 1);
}

void CheckGameOver(std::uint32_t nowMs) {
    // GameOverFlag lets this run once. Without it each frame at zero energy would restart the
    // prompt and the quit delay.
    if (GameState[kGameEnergy] != 0 || GameOverFlag != 0) {
        return;
    }
    StopPrompt();
    PlayPrompt(kPromptGameOver);
    BeginQuitting(nowMs);
    GameOverFlag = 1;
}

void SilenceBarrelOrgan() {
    Car& organ = Cars[0];
    organ.radius = 0.0f;
    organ.fadeInTime = 1.0f;
    organ.fadeOutTime = 1.0f;
    SetSlotVolume(organ.clump, 0, 0.0f);
    StopSlotSound(organ.clump, 0);
    DiscardSlotSound(organ.clump, 0);
    // This runs in every frame of the finale, so the clump is removed only while it still belongs
    // to the walk world.
    if (organ.clump != nullptr && WalkWorld != nullptr && organ.clump->GetWorld() == WalkWorld) {
        WalkWorld->RemoveClump(organ.clump);
    }
}

void RunFinale() {
    if (FinaleFlag == 0) {
        return;
    }
    SilenceBarrelOrgan();
    if (ScoreState == kScoreNotSpoken) {
        // Integer division drops a started point: energy 7 with 100 seconds left gives 7 + 5 = 12.
        const int score = GameState[kGameEnergy] + GameState[kGameSecondsLeft] / kSecondsPerPoint;
        if (const char* prompt = ScorePrompt(static_cast<unsigned>(score))) {
            PlayPrompt(prompt);
        }
        ScoreState = kScoreSpoken;
    }
    // Not an else branch: when there is no score prompt and nothing else is speaking, the finale
    // finishes in the same call.
    if (ScoreState == kScoreSpoken && !IsPromptPlaying()) {
        for (int player = 0; player < BandSize && player < kBandPlayerCount; ++player) {
            BandPlayers[player].excluded = 0;
        }
        SoundStopHook();
        ScoreState = kScoreFinished;
    }
}

void CountDown(std::uint32_t nowMs) {
    // A step needs more than 1000 ms. The mark then moves to now, so a frame 3500 ms long counts
    // one second and the rest is not made up.
    if (nowMs - CountdownLastStepMs <= kCountdownStepMs) {
        return;
    }
    int& secondsLeft = GameState[kGameSecondsLeft];
    --secondsLeft;
    // The count never stays negative: after 0 it goes to 1, then 0, then 1 again.
    if (secondsLeft < 0) {
        secondsLeft = 1;
    }
    CountdownLastStepMs = nowMs;
}

void DrawLoadingFrame() {
    if (MainCamera == nullptr) {
        return;
    }
    MainCamera->Clear(scene::Rgba{0, 0, 0, 255}, scene::kClearImage | scene::kClearZ);
    if (MainCamera->BeginUpdate()) {
        if (GameState[kGameOverlayActive] != 0) {
            // With the overlay inactive this frame only starts the wipe and stays black; the
            // picture is drawn from the next frame on.
            RenderTitleOverlay();
        } else {
            GameState[kGameWipeState] = kWipeIn;
            GameState[kGameOverlayActive] = 1;
        }
        MainCamera->EndUpdate();
    }
    ShowCameraRaster(MainCamera);
}

void StartPlay() {
    GameState[kGamePlayStarted] = 1;
    GameState[kGameWipeState] = kWipeOut;
    GameState[kGameTitleRequested] = 1;
    WalkKeyHeld = 0;
    GravityOn = 0;
    ContactTestsOn = 0;
    StopPrompt();
    PlayPrompt(kPromptStart);
    // Play opens in the title menu, so the arrows do nothing until Enter is accepted, which
    // PressEnter allows only once no prompt is playing.
    MenuState = kMenuTitle;
}

void RunLoadingStep() {
    const int secondsLeft = GameState[kGameSecondsLeft];
    if (LoadingStepMark == kLoadingStepMarkUnset) {
        LoadingStepMark = secondsLeft;
        PlayPrompt(kPromptIntro);
    }
    // With the mark at 600, a count of 596 still waits and 595 runs the step. The first call has
    // just set the mark, so it loads nothing.
    if (LoadingStepMark - secondsLeft <= kLoadingStepSeconds) {
        return;
    }
    LoadingStepMark = secondsLeft;
    switch (LoadingStep) {
    case 0:
        LoadSectorSettings(kDesignName);
        LoadingStep = 1;
        return;
    case 1:
        LoadPickupSettings(kDesignName);
        LoadingStep = 2;
        return;
    case 2:
        LoadSoundSources(kDesignName);
        LoadingStep = 3;
        return;
    case 3:
        InitBand();
        LoadingStep = kLoadingDone;
        StartPlay();
        return;
    default:
        return;
    }
}

// Rounds to the nearest byte and expects a channel from 0 to 1: 0.1 gives 26.
std::uint8_t FogByte(float channel) {
    return static_cast<std::uint8_t>(channel * 255.0f + 0.5f);
}

// Cuts the fraction off where FogByte rounds, so 0.1 gives 25 and the default fog packs to
// 0xFF191919. The alpha byte is fixed at 255 and does not follow Fog.alpha.
std::uint32_t PackFog() {
    const auto part = [](float channel) {
        return static_cast<std::uint32_t>(static_cast<int>(channel * 255.0f)) & 0xFFu;
    };
    return 0xFF000000u | (part(Fog.red) << 16) | (part(Fog.green) << 8) | part(Fog.blue);
}

// A wipe still under way keeps the overlay in place of the world even when the title is no longer
// requested.
bool OverlayWanted() {
    return GameState[kGameTitleRequested] != 0 || GameState[kGameWipeState] != kWipeStill;
}

} // namespace

void TickFrame() {
    const std::uint32_t nowMs = ReadAppTimer();
    std::string title;
    if (GameState[kGamePlayStarted] != 0) {
        // Footsteps fall silent only when both hold: the finale has cleared FootstepsOn and the
        // player is in the finishing sector.
        if (FootstepsOn != 0 || CurrentSector != kFinishingSector) {
            UpdateFootsteps(nowMs);
        }
        UpdateGame(nowMs);
        if (WalkWorld != nullptr && MainCamera != nullptr) {
            RenderFrame(WalkWorld, MainCamera);
            UpdateSoundPositions();
        }
        FormatString(title, "Material %i Sector: %i Picked Sounds %i ENERGY %i ", FloorMaterial,
                     CurrentSector, CollectedCount(), GameState[kGameEnergy]);
        if (EditorTitleHook != nullptr) {
            title += EditorTitleHook();
        }
        SetAppWindowTitle(title.c_str());
    } else {
        SetAppWindowTitle("Loading...   .     .");
    }
    CountDown(nowMs);
    if (GameState[kGamePlayStarted] == 0) {
        DrawLoadingFrame();
        RunLoadingStep();
    }
}

bool UpdateGame(std::uint32_t nowMs) {
    UpdateFrameClock(nowMs);
    const float frameTime = FrameTime;
    if (AmbienceOff == 0) {
        UpdateSectorAmbience(frameTime);
    }
    // Must come before the resting flags: it clears a jump's walk hold, so a player who has just
    // landed can rest in this same frame.
    EndJumpWalkOnLanding();
    UpdateRestingFlags();
    DriveCars(frameTime);
    UpdateCarSounds(CarsOnPath, frameTime);
    UpdateSoundSourceZones(LoadedSourceCount, frameTime);
    UpdateBandPlayers(BandSize, frameTime);
    StartFinale();
    CheckGameOver(nowMs);
    RunFinale();
    UpdateReverbPairZones(ReverbPairCount, frameTime);
    UpdateReverbPairSight(MainCamera, frameTime);
    if (EditorStepHook != nullptr) {
        EditorStepHook();
    }
    // The camera is placed before the player moves, so the picture shows the position reached in
    // the previous update.
    PlaceCameraAtPlayer(frameTime);
    MovePlayer(Player, frameTime);
    return true;
}

void RenderFrame(scene::World* world, scene::Camera* camera) {
    // Packed before drawing because ApplyFog hands Fog.packed to the renderer.
    Fog.packed = PackFog();
    camera->Clear(
        scene::Rgba{FogByte(Fog.red), FogByte(Fog.green), FogByte(Fog.blue), FogByte(Fog.alpha)},
        scene::kClearImage | scene::kClearZ);
    if (camera->BeginUpdate()) {
        if (OverlayWanted()) {
            if (GameState[kGameOverlayActive] == 0) {
                GameState[kGameWipeState] = kWipeIn;
                GameState[kGameOverlayActive] = 1;
                GameState[kGameOverlayPicture] = kPictureTitle;
            }
            RenderTitleOverlay();
        } else {
            ApplyFog();
            scene::RenderWorld(world);
            if (EditorDrawHook != nullptr) {
                EditorDrawHook();
            }
        }
        camera->EndUpdate();
    }
    ShowCameraRaster(camera);
}

void ApplyFog() {
    if (Fog.on == 0) {
        scene::SetRenderState(scene::RenderState::FogEnable, 0);
        return;
    }
    scene::SetRenderState(scene::RenderState::FogEnable, 1);
    // A refused type falls back to the last accepted one, which is sent in the next frame that
    // draws the world.
    if (scene::SetRenderState(scene::RenderState::FogType, static_cast<std::uintptr_t>(Fog.type))) {
        Fog.lastAccepted = Fog.type;
    } else {
        Fog.type = Fog.lastAccepted;
    }
    scene::SetRenderState(scene::RenderState::FogColour, Fog.packed);
    // The density goes as the address of the float, not as its value.
    scene::SetRenderState(scene::RenderState::FogDensity,
                          reinterpret_cast<std::uintptr_t>(&Fog.density));
}
