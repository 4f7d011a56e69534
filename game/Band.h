#pragma once
// The band: three to five instruments placed at random spots, heard only in the sectors round
// their spot, collected by walking close to them; each collected instrument moves to a stage
// spot, falls silent, and a prompt tells how many are still missing.
//
// Band player p sounds as voice p+1 ("1".."5") of the pair-reverb buffer in slot 0 of the band
// speaker (BandPlayers[0].bandSpeaker). Band flag q of a sector record silences player q in that
// sector; sector number s uses SectorSettings record s for its band flags.
//
// Thread safety: the game core's thread only.

#include "platform/scene/Math.h"

// Sets up the band once loading has finished; answers SetupBand's result.
int InitBand();
// Chooses the band size (rand() % 4: 0 and 1 give 3, 2 gives 4, 3 gives 5) when none is chosen
// yet, loads the markers and the band speaker with one voice per player, and places the players
// at distinct random spots out of ten. Answers 1.
int SetupBand();
// Once per frame after the source update: sector band flags, the finale's first frame, reach,
// fades and collection. Answers the players whose radius holds the camera; 0 at once when
// bandSize is 0 or less.
int UpdateBandPlayers(int bandSize, float dt);
// The fade of one player, applied to its voice; a collected player stays silent until the band
// is complete.
void FadeBandPlayer(int player, float dt);

// The seed of the band's random draws; below 0 (the default) the test setting below when it
// holds a number, else the time of day in seconds.
extern long long BandSeed;
// The test setting that fixes the band of a game, so that a recorded game can be replayed.
inline constexpr char kBandSeedKey[] = "Software\\Umbrivane\\Test";
inline constexpr char kBandSeedValue[] = "BandSeed";
// Set once the complete band's fades have been set; never cleared.
extern int BandFinaleSet;

constexpr int kBandSpotCount = 10;
struct BandSpot {
    platform::scene::Vector3 position;
    int sectors[7]; // sector records whose band flag of the player placed here is cleared
    int sectorCount;
};
// Spots 1..10 at indexes 0..9.
extern const BandSpot kBandSpots[kBandSpotCount];
// Stage spots by collection index.
extern const platform::scene::Vector3 kStageSpots[5];
