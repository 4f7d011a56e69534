/*
 * Turns a reported hit into an energy loss, a spoken prompt or a remark. A loss needs enough
 * seconds since the last one, and it changes the energy and the announced level held in GameState.
 * A level or game-over prompt ends the call, so a remark is started only when neither was, and
 * only while no prompt and no earlier remark is playing.
 */
#include "game/Energy.h"

#include "game/PlayerMotion.h"
#include "game/SoundBinding.h"
#include "game/records.h"

#include <cstdlib>

float LastHitTime = 0.0f;
int GameOverSpoken = 0;

namespace {

struct HitRule {
    float minimumSeconds; // since LastHitTime, exclusive
    int cost;
    const char* const* remarks;
    int remarkCount;
    float remarkVolume;
};

constexpr const char* kWallRemarks[] = {
    "UMV\\Wave\\speak\\wallcoli1.wav", "UMV\\Wave\\speak\\wallcoli2.wav",
    "UMV\\Wave\\speak\\wallcoli3.wav", "UMV\\Wave\\speak\\wallcoli4.wav",
    "UMV\\Wave\\speak\\wallcoli5.wav", "UMV\\Wave\\speak\\wallcoli6.wav",
    "UMV\\Wave\\speak\\wallcoli7.wav", "UMV\\Wave\\speak\\wallcoli8.wav",
    "UMV\\Wave\\speak\\wallcoli9.wav", "UMV\\Wave\\speak\\wallcoli10.wav",
};
constexpr const char* kCarRemarks[] = {
    "UMV\\Wave\\speak\\carcoli1.wav",
    "UMV\\Wave\\speak\\carcoli2.wav",
    "UMV\\Wave\\speak\\carcoli3.wav",
};

// Indexed by the hit kind, so the order must follow kHitWall = 0 and kHitCar = 1. A remarkCount
// must not exceed the length of its list, because the random pick runs up to it.
constexpr HitRule kHitRules[] = {
    {1.25f, 2, kWallRemarks, 10, 0.7f}, // kHitWall
    {6.0f, 5, kCarRemarks, 3, 1.0f},    // kHitCar
};

struct LevelPrompt {
    int below;
    int announced;
    const char* prompt;
    int next;
};

constexpr LevelPrompt kLevelPrompts[] = {
    {90, 100, "UMV\\Wave\\speak\\energy01.wav", 90}, {80, 90, "UMV\\Wave\\speak\\energy02.wav", 80},
    {70, 80, "UMV\\Wave\\speak\\energy03.wav", 70},  {60, 70, "UMV\\Wave\\speak\\energy04.wav", 60},
    {50, 60, "UMV\\Wave\\speak\\energy05.wav", 50},  {40, 50, "UMV\\Wave\\speak\\energy06.wav", 40},
    {30, 40, "UMV\\Wave\\speak\\energy07.wav", 30},  {20, 30, "UMV\\Wave\\speak\\energy08.wav", 20},
    {10, 20, "UMV\\Wave\\speak\\energy09.wav", 10},  {5, 10, "UMV\\Wave\\speak\\energy10.wav", 5},
};

constexpr const char* kGameOverPrompt = "UMV\\Wave\\speak\\energy11.wav";

} // namespace

int ApplyCollisionEnergy(int kind, std::uint32_t now) {
    if (kind != kHitWall && kind != kHitCar) {
        return 0;
    }
    const HitRule& rule = kHitRules[kind];
    const float t = static_cast<float>(now) * 0.001f;
    int& energy = GameState[kGameEnergy];
    int& level = GameState[kGameLastEnergyLevel];
    int lost = 0;
    if (t - LastHitTime > rule.minimumSeconds) {
        // The hit is a loss only if some energy remains: a car hit at 6 leaves 1, but at 5 it ends
        // the game.
        if (energy - rule.cost > 0) {
            LastHitTime = t;
            energy -= rule.cost;
            lost = 1;
        } else if (GameOverSpoken == 0) {
            energy = 0;
            PlayPrompt(kGameOverPrompt);
            GameOverSpoken = 1;
            return 0;
        }
    }
    if (lost != 0) {
        for (const LevelPrompt& row : kLevelPrompts) {
            // The announced level must match too, so a row does not repeat on the next loss. A car
            // hit at 91 leaves 86, which is below 90 while level is 100: energy01 plays and level
            // becomes 90.
            if (energy < row.below && level == row.announced) {
                PlayPrompt(row.prompt);
                level = row.next;
                return lost;
            }
        }
    }
    if (CollisionClump == nullptr || IsSlotPlaying(CollisionClump, 0) || IsPromptPlaying()) {
        return lost;
    }
    const int n = std::rand() % rule.remarkCount;
    DiscardSlotSound(CollisionClump, 0);
    LoadSlotSound(CollisionClump, 0, rule.remarks[n]);
    SetSlotDistance(CollisionClump, 0, 1.0f, 25.0f, 1.0f);
    SetSlotVolume(CollisionClump, 0, rule.remarkVolume);
    StartSlotSound(CollisionClump, 0, 0);
    return lost;
}
