#pragma once
// The game's sound design and game state: fixed tables of plain records addressed by slot index,
// and the loose values the game rules share. A free record has a null clump or a negative value
// in its in-use field. Positions are scene-kit world units, volumes linear gains (1.0 unchanged),
// fade and elapsed times seconds.
//
// Sections: the records; the tables and loose values; the resets.
//
// Thread safety: the game core's thread only; the tables live for the whole program.

#include <cstddef>

namespace platform::scene {
class Atomic;
class Camera;
class Clump;
class Spline;
class World;
} // namespace platform::scene

// --- Records ------------------------------------------------------------------------------------

// A placed 3D sound source of the design; slot 0 of its clump holds its looped 3D buffer.
struct SoundSource {
    platform::scene::Clump* clump = nullptr;
    float minDistance = 0.0f;
    float maxDistance = 0.0f; // above -1: in use; above 0: its buffer volume is meaningful
    float rollOff = 0.0f;
    float inside = 0.0f;         // 1.0 while the camera is inside the active distance
    float activeDistance = 0.0f; // sum of the axis distances; the ramp runs only above 2
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    float fadeInElapsed = 0.0f;
    float fadeOutElapsed = 0.0f;
    float targetVolume = 0.0f;
    float currentVolume = 0.0f; // the buffer runs while it is not 0
    char name[68] = {};
    int banned = 0; // 1 while the current sector's ban list holds this source
    int loaded = 0; // 1 once the reader has created the source
    int pickupFlag = 0;
    float pickupDistance = 0.0f;
};

// A moving or fixed sound carrier; slot 0 of its clump holds its looped 3D buffer.
struct Car {
    platform::scene::Clump* clump = nullptr;
    platform::scene::Spline* path = nullptr;
    platform::scene::Atomic* atomic = nullptr;
    float pathPosition = 0.0f; // 0..1 along the path
    float speed = 0.0f;        // path position per second, times 45
    float inside = 0.0f;
    float radius = 0.0f; // audibility radius; 0: not in use; the ramp runs only above 2
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    float fadeInElapsed = 0.0f;
    float fadeOutElapsed = 0.0f;
    float targetVolume = 0.0f;
    float currentVolume = 0.0f;
};

// One instrument of the band. Only record 0's band speaker is used: its slot 0 holds the band's
// pair-reverb buffer, whose voice n belongs to record n-1.
struct BandPlayer {
    platform::scene::Clump* bandSpeaker = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float rollOff = 0.0f;
    float inside = 0.0f;
    float radius = 0.0f; // 0: not in use
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    float fadeInElapsed = 0.0f;
    float fadeOutElapsed = 0.0f;
    float targetVolume = 0.0f;
    float currentVolume = 0.0f;
    int excluded = 0; // 1 while silenced by the sector's band flags or by the finale
    int activeMark = 0;
    int state = 0; // kBandPlayerUnset, kBandPlayerWaiting or kBandPlayerCollected
    float pickupDistance = 0.0f;
};
constexpr int kBandPlayerUnset = 0;
constexpr int kBandPlayerWaiting = 1;
constexpr int kBandPlayerCollected = 100;

// The speaker that marks a band player's spot.
struct BandMarker {
    platform::scene::Clump* clump = nullptr;
};

// A line-of-sight voice "1" and a no-line-of-sight voice "2"; both live in the pair-reverb
// buffer in slot 0 of the first clump. Levels reach the engine 3D value first, 2D value second.
struct ReverbPair {
    platform::scene::Clump* firstClump = nullptr;
    platform::scene::Clump* secondClump = nullptr;
    float voice1MinDistance = 0.0f;
    float voice1MaxDistance = 0.0f;
    float voice1RollOff = 0.0f;
    float voice2MinDistance = 0.0f;
    float voice2MaxDistance = 0.0f;
    float voice2RollOff = 0.0f;
    float voice1DiffuseRatio = 0.0f;
    float voice2DiffuseRatio = 0.0f;
    char voice1WetWav[256] = {}; // stereo, labelled 2D
    char voice1DryWav[256] = {}; // mono, labelled 3D
    char voice2WetWav[256] = {};
    char voice2DryWav[256] = {};
    int sight = 0; // 1 while the camera sees the first clump
    float inside = 0.0f;
    float zoneDistance = 0.0f; // 0: not in use; the ramp runs only above 2
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    float fadeInElapsed = 0.0f;
    float fadeOutElapsed = 0.0f;
    float voice1Max2D = 0.0f; // above -1: the pair is set up
    float voice1Max3D = 0.0f;
    float voice1Current2D = 0.0f;
    float voice1Current3D = 0.0f;
    float voice2Max2D = 0.0f;
    float voice2Max3D = 0.0f;
    float voice2Current2D = 0.0f;
    float voice2Current3D = 0.0f;
    char name[64] = {};
    int banned = 0;
    float spare1 = 0.0f;
    float spare2 = 0.0f;
    int bufferCreated = 0;
};

constexpr int kSectorChannels = 4;
constexpr int kFadeIn = 0;
constexpr int kFadeOut = 1;

// One sector of the scene. Sector number s uses record s-1 for its ambience and ban lists and
// record s for its band flags.
struct SectorSettings {
    platform::scene::Clump* clump = nullptr; // slots 0..3 hold the four ambience channels
    float inside[kSectorChannels] = {};
    int enabled[kSectorChannels] = {};
    int loaded[kSectorChannels] = {};
    float fadeTime[kSectorChannels][2] = {};    // [channel][kFadeIn or kFadeOut]
    float fadeElapsed[kSectorChannels][2] = {}; // ramp state, likewise
    float targetVolume[kSectorChannels] = {};   // the channel runs only above 0
    float currentVolume[kSectorChannels] = {};
    int sourceBans[48] = {}; // entry i non-zero: source i is silent here
    int pairBans[48] = {};   // entry i non-zero: reverb pair i is silent here
    int bandFlags[6] = {};   // entry q non-zero: band player q is silent here
    int ownIndex = 0;
    char name[320] = {};
    char channelWav[kSectorChannels][512] = {};
    unsigned char* cachedImage[kSectorChannels] = {}; // shared in-memory WAV images, never freed
};

// One of the four speakers of a footstep set.
struct PlayerSpeaker {
    platform::scene::Clump* clump = nullptr;
    int spare[3] = {};
};

// A footstep sound set; records 0..3 hold the step speakers.
struct PlayerSound {
    PlayerSpeaker speakers[4];
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float rollOff = 0.0f;
    float stepVolumeLeft2D = 0.0f;
    float stepVolumeLeft3D = 0.0f;
    float stepVolumeRight2D = 0.0f;
    float stepVolumeRight3D = 0.0f;
    char leftMonoWav[256] = {};
    char leftStereoWav[256] = {};
    char rightMonoWav[256] = {};
    char rightStereoWav[256] = {};
    int spare[4] = {};
    char name[32] = {};
};

// --- Tables and loose values --------------------------------------------------------------------

constexpr int kSoundSourceCount = 40;
constexpr int kCarCount = 10;
constexpr int kBandPlayerCount = 5;
constexpr int kReverbPairCount = 10;
constexpr int kSectorCount = 50;
constexpr int kPlayerSoundCount = 40;
constexpr int kGameStateCount = 18;

extern SoundSource SoundSources[kSoundSourceCount];
extern Car Cars[kCarCount];
extern BandPlayer BandPlayers[kBandPlayerCount];
extern BandMarker BandMarkers[kBandPlayerCount];
extern ReverbPair ReverbPairs[kReverbPairCount];
extern SectorSettings Sectors[kSectorCount];
extern PlayerSound PlayerSounds[kPlayerSoundCount];

// The game's integers, by index.
extern int GameState[kGameStateCount];
constexpr int kGameCollectionOrder = 0; // entries 0..4: band player collected first, second, ...
constexpr int kGameEnergy = 6;
constexpr int kGameSecondsLeft = 8;
constexpr int kGamePlayStarted = 9;
constexpr int kGameWipeState = 10; // 0 wiping in, 1 wiping out, 3 still
constexpr int kGameOverlayActive = 11;
constexpr int kGameLastEnergyLevel = 12;
constexpr int kGameOverlayPicture = 13; // 1 logo, 2 title
constexpr int kGameTitleRequested = 14;
constexpr int kGameWalkSpeed = 15; // a float kept in this int slot
constexpr int kGameEngineParameter = 16;

// The walk speed kept in GameState[kGameWalkSpeed].
float GetGameWalkSpeed();
void SetGameWalkSpeed(float speed);

// 0 playing, 1 paused, 2 title menu, 3 quitting (the values are in Menu.h).
extern int MenuState;
extern int BandSize; // 3, 4 or 5; -5 until the band is chosen
extern int LastCollectedIndex;
extern int LoadedSourceCount;
extern int ReverbPairCount;
extern int CurrentSector; // 1..50; -1 while not known
extern int FloorMaterial;
extern int AmbienceOff;
extern int FootstepsOn;
extern int SourceFileSpare;

// What the tables hold of the design on disk, for the design writer: a flag that is set marks
// records the tables do not hold, which a save writes as the current design on disk has them (see
// DesignFiles.h), so that a save never drops what no reader has read and the designer did not
// change. ResetGameTables clears every flag (the tables hold all, as when a tool fills them); the
// scene load sets them all, and the readers and the editor clear what they fill.
constexpr int kGameValueCars = 3; // the cars whose target volumes the game-value file keeps
struct DesignOnDisk {
    bool sources = false;
    bool reverbPairs = false;
    bool pickups = false;
    bool sectors = false;
    bool playerSounds[kPlayerSoundCount] = {}; // the design fields of each footstep set
    bool stepVolumes = false;                  // player sound 0's four step volumes
    bool carVolumes[kGameValueCars] = {};
};
extern DesignOnDisk DesignKeptOnDisk;
// The design the game loads, and the current design until a reload or a save names another.
inline constexpr char kDefaultDesignName[] = "ambe_2.umv";
// The design that the tables were last read from or saved as: the one the editor's reload reads
// and whose files on disk a save keeps for the records the tables do not hold.
constexpr int kCurrentDesignNameChars = 256;
extern char CurrentDesignName[kCurrentDesignNameChars];
// Makes designName (cut to fit) the current design, with none of its records held by the tables;
// the scene load does this before the loading steps read the design.
void KeepDesignOnDisk(const char* designName);

// The scene objects that the sound code and the rules read; the scene load sets them, and they are
// null until it does.
extern platform::scene::Camera* MainCamera;    // the eye and the listener
extern platform::scene::World* WalkWorld;      // the drawn world; holds the design's speakers
extern platform::scene::Clump* CollisionClump; // the speaker model; slot 0 holds the remarks
extern platform::scene::World* CollisionWorld; // walls and floors; material index = floor material
extern platform::scene::World* SectorWorld;    // sector volumes; material index = sector number

// What the rules read of the keyboard handler and the game frame: the walking-key and
// turning-key flags (0 or 1), and the clock in seconds that the previous game update stored.
extern int WalkKeyHeld;
extern int TurnKeyHeld;
extern float GameClockSeconds;

// --- Resets -------------------------------------------------------------------------------------

// The scene load's reset of the game state and the tables, in its order: game state and menu,
// sound sources with the cars' radius, band players, collection order and energy, sectors,
// band exclusion, reverb pairs, the step volumes of player sound 0; DesignKeptOnDisk cleared.
void ResetGameTables();
// The four step volumes of a footstep set as the scene load gives player sound 0: left and right
// 0.2 for the 2D (wet) and 0.7 for the 3D (dry) voice.
void ResetStepVolumes(PlayerSound& sound);
// Clears the first clump and the sight flag of every reverb pair; answers 1.
int ResetReverbPairs();
// The values the sound-source reader gives a record before reading it.
void PrepareSoundSourceForReading(SoundSource& source);
