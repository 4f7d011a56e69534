/*
 * Holds the storage for the game's fixed tables and shared values, and the functions that bring
 * them back to a known start. The resets overwrite chosen fields rather than whole records, so
 * ResetGameTables leaves names, WAV paths and loaded flags as they were. It also clears the flags
 * of DesignKeptOnDisk, which KeepDesignOnDisk sets, so KeepDesignOnDisk has to come second when a
 * load uses both.
 */
#include "game/records.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <iterator>

SoundSource SoundSources[kSoundSourceCount];
Car Cars[kCarCount];
BandPlayer BandPlayers[kBandPlayerCount];
BandMarker BandMarkers[kBandPlayerCount];
ReverbPair ReverbPairs[kReverbPairCount];
SectorSettings Sectors[kSectorCount];
PlayerSound PlayerSounds[kPlayerSoundCount];
int GameState[kGameStateCount];

int MenuState = 0;
int BandSize = 0;
int LastCollectedIndex = 0;
int LoadedSourceCount = 0;
int ReverbPairCount = 0;
int CurrentSector = 0;
int FloorMaterial = 0;
int AmbienceOff = 0;
int FootstepsOn = 1;
int SourceFileSpare = 0;

platform::scene::Camera* MainCamera = nullptr;
platform::scene::World* WalkWorld = nullptr;
platform::scene::Clump* CollisionClump = nullptr;
platform::scene::World* CollisionWorld = nullptr;
platform::scene::World* SectorWorld = nullptr;

DesignOnDisk DesignKeptOnDisk;
char CurrentDesignName[kCurrentDesignNameChars] = "ambe_2.umv";

int WalkKeyHeld = 0;
int TurnKeyHeld = 0;
float GameClockSeconds = 0.0f;

namespace {

// Marks a value that has not been supplied. Zero cannot do this, because 0.0 is a legal volume.
constexpr float kUnset = -1.0f;

void ResetSoundSource(SoundSource& source) {
    source.clump = nullptr;
    source.minDistance = kUnset;
    source.maxDistance = kUnset;
    source.rollOff = kUnset;
    source.activeDistance = 0.0f;
}

// The clump, loaded flags, names and cached WAV images keep their values, so a reset neither frees
// nor reloads ambience.
void ResetSector(SectorSettings& sector, int index) {
    for (int channel = 0; channel < kSectorChannels; ++channel) {
        sector.inside[channel] = 0.0f;
        sector.enabled[channel] = 0;
        sector.fadeTime[channel][kFadeIn] = 0.0f;
        sector.fadeTime[channel][kFadeOut] = 0.0f;
        sector.targetVolume[channel] = kUnset;
        sector.currentVolume[channel] = kUnset;
    }
    for (int& ban : sector.sourceBans) {
        ban = 0;
    }
    sector.pairBans[0] = 0;
    // A non-zero flag silences a band player, so a freshly reset sector silences the band.
    for (int& flag : sector.bandFlags) {
        flag = 1;
    }
    sector.ownIndex = index;
}

void ResetReverbPair(ReverbPair& pair) {
    pair.firstClump = nullptr;
    pair.secondClump = nullptr;
    pair.voice1MinDistance = pair.voice1MaxDistance = pair.voice1RollOff = kUnset;
    pair.voice2MinDistance = pair.voice2MaxDistance = pair.voice2RollOff = kUnset;
    pair.voice1DiffuseRatio = pair.voice2DiffuseRatio = kUnset;
    pair.sight = 0;
    pair.inside = kUnset;
    pair.zoneDistance = 0.0f;
    pair.fadeInTime = pair.fadeOutTime = kUnset;
    pair.fadeInElapsed = pair.fadeOutElapsed = kUnset;
    pair.voice1Max2D = pair.voice1Max3D = kUnset;
    pair.voice1Current2D = pair.voice1Current3D = kUnset;
    pair.voice2Max2D = pair.voice2Max3D = kUnset;
    // From here on just flags and spare values change; nothing in this reset releases a clump or a
    // buffer.
    pair.banned = 0;
    pair.spare1 = pair.spare2 = kUnset;
    pair.bufferCreated = 0;
}

} // namespace

void ResetStepVolumes(PlayerSound& sound) {
    sound.stepVolumeLeft2D = 0.2f;
    sound.stepVolumeLeft3D = 0.7f;
    sound.stepVolumeRight2D = 0.2f;
    sound.stepVolumeRight3D = 0.7f;
}

float GetGameWalkSpeed() {
    return std::bit_cast<float>(GameState[kGameWalkSpeed]);
}

// The bits are stored, not the rounded number: 0.85 goes in as the integer 1062836634, so the slot
// makes sense solely through this pair of functions.
void SetGameWalkSpeed(float speed) {
    GameState[kGameWalkSpeed] = std::bit_cast<int>(speed);
}

void ResetGameTables() {
    MenuState = 0;
    GameState[kGameLastEnergyLevel] = 100;
    GameState[kGameTitleRequested] = 0;
    GameState[kGameOverlayActive] = 0;
    GameState[kGameOverlayPicture] = 1;
    GameState[kGameWipeState] = 3;
    AmbienceOff = 0;
    // Index 0 is a real band player, so -1 has to stand for nobody; the collection order below
    // uses the same marker.
    LastCollectedIndex = -1;
    BandSize = -5;
    SetGameWalkSpeed(0.85f);

    for (SoundSource& source : SoundSources) {
        ResetSoundSource(source);
    }
    for (Car& car : Cars) {
        car.radius = 0.0f;
    }
    for (BandPlayer& player : BandPlayers) {
        player.radius = 0.0f;
        player.pickupDistance = 5.0f;
        player.state = kBandPlayerUnset;
    }
    for (int entry = 0; entry < kBandPlayerCount; ++entry) {
        GameState[kGameCollectionOrder + entry] = -1;
    }
    GameState[kGameEnergy] = 100;
    for (int index = 0; index < kSectorCount; ++index) {
        ResetSector(Sectors[index], index);
    }
    CurrentSector = -1;
    for (BandPlayer& player : BandPlayers) {
        player.excluded = 1;
    }
    for (ReverbPair& pair : ReverbPairs) {
        ResetReverbPair(pair);
    }
    ResetStepVolumes(PlayerSounds[0]);
    // A default-built record has its flags false, which tells a save that the tables hold the
    // whole design.
    DesignKeptOnDisk = DesignOnDisk{};
}

void KeepDesignOnDisk(const char* designName) {
    // Keeps at most 255 characters plus the terminator, and a null name becomes an empty one.
    // designName must not point into CurrentDesignName, since snprintf is undefined for
    // overlapping buffers.
    std::snprintf(CurrentDesignName, sizeof CurrentDesignName, "%s",
                  designName != nullptr ? designName : "");
    DesignOnDisk& kept = DesignKeptOnDisk;
    kept.sources = kept.reverbPairs = kept.pickups = kept.sectors = kept.stepVolumes = true;
    std::fill(std::begin(kept.playerSounds), std::end(kept.playerSounds), true);
    std::fill(std::begin(kept.carVolumes), std::end(kept.carVolumes), true);
}

// Lighter than ResetReverbPair: distances, levels and bufferCreated survive.
int ResetReverbPairs() {
    for (ReverbPair& pair : ReverbPairs) {
        pair.firstClump = nullptr;
        pair.sight = 0;
    }
    return 1;
}

// Unlike ResetSoundSource this also clears the name and the fade times, and gives activeDistance
// -1 instead of 0; both values lie below the 2 that the ramp needs.
void PrepareSoundSourceForReading(SoundSource& source) {
    source.clump = nullptr;
    source.minDistance = kUnset;
    source.maxDistance = kUnset;
    source.rollOff = kUnset;
    source.inside = 0.0f;
    source.activeDistance = kUnset;
    source.fadeInTime = 0.0f;
    source.fadeOutTime = 0.0f;
    source.targetVolume = kUnset;
    source.name[0] = '\0';
}
