/*
 * Turns one sound buffer with several voices into a collecting game. Setup seeds the random draws,
 * chooses how many instruments there are, loads their markers and scatters them over distinct
 * spots. After that, the per-frame update mutes players by the current sector's flags, measures
 * their distance to the camera, ramps their voices and picks up those that are close. Progress
 * lives in shared state: LastCollectedIndex counts the pickups and GameState keeps their order.
 * Once the count matches BandSize the sector flags are no longer read.
 */
#include "game/Band.h"

#include "game/Audibility.h"
#include "game/SceneAssets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/World.h"
#include "platform/system/Settings.h"

#include <cstdlib>
#include <ctime>
#include <optional>

long long BandSeed = -1;
int BandFinaleSet = 0;

// Sector lists shorter than seven are filled up with zeros, so a loop must stop at sectorCount or
// it would also clear the flag in record 0.
const BandSpot kBandSpots[kBandSpotCount] = {
    {{358.8f, 114.2f, 290.6f}, {1, 2, 3, 4}, 4},
    {{400.4f, 108.0f, 271.5f}, {13, 12, 11, 10, 9}, 5},
    {{402.5f, 108.4f, 290.3f}, {7, 8, 9, 10, 11, 12}, 6},
    {{418.7f, 111.5f, 239.9f}, {44, 45, 22, 43, 42, 41}, 6},
    {{381.2f, 113.3f, 236.4f}, {40, 41, 42, 39, 43, 34, 35}, 7},
    {{383.3f, 113.3f, 207.7f}, {37, 38, 36, 35, 30}, 5},
    {{429.6f, 118.4f, 206.9f}, {27, 28, 25, 24, 22}, 5},
    {{438.3f, 111.1f, 235.9f}, {20, 19, 21, 18, 22}, 5},
    {{486.5f, 110.7f, 259.8f}, {15, 14}, 2},
    {{466.8f, 111.3f, 295.2f}, {15, 14}, 2},
};

const platform::scene::Vector3 kStageSpots[5] = {
    {436.5f, 111.4f, 293.9f}, {431.9f, 111.4f, 295.6f}, {442.9f, 111.0f, 297.2f},
    {442.3f, 111.0f, 291.7f}, {437.2f, 110.9f, 289.8f},
};

namespace {

constexpr const char* kMarkerModel = "UMV\\models\\Speaker2.dff";
// Voice names by player index.
constexpr const char* kVoiceNames[kBandPlayerCount] = {"1", "2", "3", "4", "5"};
// Instrument files by band size 3, 4, 5; voice k plays file k.
constexpr const char* kInstrumentFiles[3][kBandPlayerCount] = {
    {"UMV\\Wave\\bands\\three\\1.wav", "UMV\\Wave\\bands\\three\\2.wav",
     "UMV\\Wave\\bands\\three\\3.wav", nullptr, nullptr},
    {"UMV\\Wave\\bands\\four\\1.wav", "UMV\\Wave\\bands\\four\\2.wav",
     "UMV\\Wave\\bands\\four\\3.wav", "UMV\\Wave\\bands\\four\\4.wav", nullptr},
    {"UMV\\Wave\\bands\\five\\1.wav", "UMV\\Wave\\bands\\five\\2.wav",
     "UMV\\Wave\\bands\\five\\3.wav", "UMV\\Wave\\bands\\five\\4.wav",
     "UMV\\Wave\\bands\\five\\5.wav"},
};
// The prompt by the number of instruments still missing, 0..4.
constexpr const char* kMissingPrompts[] = {
    "UMV\\Wave\\speak\\allinst.wav",    "UMV\\Wave\\speak\\instmiss01.wav",
    "UMV\\Wave\\speak\\instmiss02.wav", "UMV\\Wave\\speak\\instmiss03.wav",
    "UMV\\Wave\\speak\\instmiss04.wav",
};

platform::scene::Clump* BandSpeaker() {
    return BandPlayers[0].bandSpeaker;
}

// The fade drives the second level; callers here pass 0 as the first.
void SetVoiceLevels(int player, float first, float second) {
    SetSlotPairVolumes(BandSpeaker(), 0, first, second, kVoiceNames[player]);
}

// The players to visit: BandSize within the table.
int PlayerCount(int bandSize) {
    return bandSize < kBandPlayerCount ? bandSize : kBandPlayerCount;
}

// LastCollectedIndex is the index of the latest pickup, not a count: with a band of 3 this turns
// true when it reaches 2.
bool BandComplete() {
    return BandSize == LastCollectedIndex + 1;
}

// Scans the whole table, not just the part filled so far. Unfilled entries must therefore hold no
// player index, 0 included, or player 0 would pass for collected.
bool IsInCollectionOrder(int player) {
    for (int n = 0; n < kBandPlayerCount; ++n) {
        if (GameState[kGameCollectionOrder + n] == player) {
            return true;
        }
    }
    return false;
}

// The band flag of player q in the current sector; a sector number without a record counts as
// no sector, where no player is heard.
bool SilencedHere(int q) {
    if (CurrentSector < 0 || CurrentSector >= kSectorCount) {
        return true;
    }
    return Sectors[CurrentSector].bandFlags[q] != 0;
}

// The stored coordinates stand in when the marker model did not load, so reach and pickup still
// work without it.
platform::scene::Vector3 MarkerPosition(int player) {
    const BandPlayer& p = BandPlayers[player];
    if (BandMarkers[player].clump == nullptr) {
        return {p.x, p.y, p.z};
    }
    return ClumpPosition(BandMarkers[player].clump);
}

// Writing the position straight into the matrix needs UpdateObjects after it, so that what hangs
// on the frame follows.
void MoveMarker(int player, platform::scene::Vector3 position) {
    platform::scene::Clump* marker = BandMarkers[player].clump;
    if (marker != nullptr && marker->GetFrame() != nullptr) {
        marker->GetFrame()->GetMatrix().pos = position;
        marker->GetFrame()->UpdateObjects();
    }
}

// The index is raised and the state changed before the range check, so a player is not collected
// again on the next frame even when the order table has no room for it.
void Collect(int player) {
    const int n = ++LastCollectedIndex;
    BandPlayer& p = BandPlayers[player];
    p.state = kBandPlayerCollected;
    if (n < 0 || n >= kBandPlayerCount) {
        return;
    }
    GameState[kGameCollectionOrder + n] = player;
    // The stage spot goes by order of pickup: if player 3 is found first, n is 0 and it takes
    // stage spot 0.
    const platform::scene::Vector3 stage = kStageSpots[n];
    p.x = stage.x;
    p.y = stage.y;
    p.z = stage.z;
    // With a band of 5, the first pickup (n = 0) gives 5 - 1 = 4 and plays the last prompt of the
    // table; the fifth gives 0 and plays the first.
    const int missing = BandSize - (n + 1);
    if (missing >= 0 && missing < static_cast<int>(sizeof(kMissingPrompts) / sizeof(char*))) {
        PlayPrompt(kMissingPrompts[missing]);
    }
    MoveMarker(player, stage);
    if (WalkWorld != nullptr && BandMarkers[player].clump != nullptr) {
        WalkWorld->RemoveClump(BandMarkers[player].clump);
    }
    SetVoiceLevels(player, 0.0f, 0.0f);
    if (BandComplete()) {
        StopSlotSoundAndCommit(BandSpeaker(), 0, "1");
    }
}

// A seed wider than unsigned keeps its low bits only.
unsigned BandRandomSeed() {
    if (BandSeed >= 0) {
        return static_cast<unsigned>(BandSeed);
    }
    if (std::optional<std::uint32_t> seed =
            platform::system::ReadSettingNumber(kBandSeedKey, kBandSeedValue)) {
        return *seed;
    }
    return static_cast<unsigned>(std::time(nullptr));
}

} // namespace

int InitBand() {
    return SetupBand();
}

int SetupBand() {
    // The size draw comes first and the spot draws follow from the same sequence, so a fixed seed
    // gives the same band. Adding or reordering rand calls changes the band that a seed stands
    // for.
    std::srand(BandRandomSeed());
    const int r = std::rand() % 4;
    const int size = r <= 1 ? 3 : (r == 2 ? 4 : 5);
    // -5 marks a band not yet chosen. With another value the call ends here, leaving markers,
    // flags and LoadedSourceCount as they are.
    if (BandSize != -5) {
        return 1;
    }
    BandSize = size;
    for (int p = 0; p < size; ++p) {
        BandMarkers[p].clump = LoadClump(kMarkerModel, true);
    }
    // The speaker is a copy of the first marker, so the buffer stays on a clump of its own when
    // that marker is moved or taken out of the world.
    BandPlayers[0].bandSpeaker =
        BandMarkers[0].clump != nullptr ? BandMarkers[0].clump->Clone() : nullptr;
    platform::scene::Clump* speaker = BandSpeaker();
    CreateSlotPairBuffer(speaker, 0);
    for (int p = 0; p < size; ++p) {
        AddSlotWavePair(speaker, 0, kInstrumentFiles[size - 3][p], nullptr, kVoiceNames[p]);
    }
    for (int p = 0; p < size; ++p) {
        BandPlayer& player = BandPlayers[p];
        player.fadeInTime = player.fadeOutTime = 1.0f;
        player.targetVolume = 0.5f;
        player.currentVolume = 0.0f;
        player.radius = 60.0f;
        player.minDistance = 1.0f;
        player.maxDistance = 40.0f;
        player.rollOff = 2.0f;
        player.pickupDistance = 4.0f;
        player.state = kBandPlayerWaiting;
        player.activeMark = 1;
        ++LoadedSourceCount;
    }
    for (int p = 0; p < size; ++p) {
        SetSlotPairDiffuseRatio(speaker, 0, 1.0f, kVoiceNames[p]);
        SetSlotPairDistance(speaker, 0, kVoiceNames[p], 5.0f, 100.0f, 2.0f);
        SetSlotPairVolumes(speaker, 0, 0.0f, BandPlayers[p].targetVolume, kVoiceNames[p]);
    }
    PlaySlotSoundAndCommit(speaker, 0, "1", 1);
    // Spot numbers run from 1, so the zeros in drawn never match a real draw.
    int drawn[kBandPlayerCount] = {};
    for (int p = 0; p < size; ++p) {
        int b = 0;
        bool repeated = true;
        // Draws again until the spot differs from those of the earlier players. It can end because
        // at most 5 players share 10 spots.
        while (repeated) {
            b = std::rand() % kBandSpotCount + 1;
            repeated = false;
            for (int q = 0; q < p; ++q) {
                repeated = repeated || drawn[q] == b;
            }
        }
        drawn[p] = b;
        const BandSpot& spot = kBandSpots[b - 1];
        BandPlayers[p].x = spot.position.x;
        BandPlayers[p].y = spot.position.y;
        BandPlayers[p].z = spot.position.z;
        MoveMarker(p, spot.position);
        // Opens the player's voice in the sectors round its spot. Drawing b = 9 reads index 8 and
        // clears the flag in records 15 and 14; other records keep what they hold.
        for (int i = 0; i < spot.sectorCount; ++i) {
            Sectors[spot.sectors[i]].bandFlags[p] = 0;
        }
    }
    return 1;
}

int UpdateBandPlayers(int bandSize, float dt) {
    if (bandSize <= 0) {
        return 0;
    }
    const int players = PlayerCount(bandSize);
    // A sector flag does more than mute: an excluded player is passed over below, so it can't be
    // picked up from that sector either.
    if (!BandComplete()) {
        for (int q = 0; q < players; ++q) {
            if (SilencedHere(q)) {
                SetVoiceLevels(q, 0.0f, 0.0f);
                BandPlayers[q].currentVolume = 0.0f;
                BandPlayers[q].excluded = 1;
            } else {
                BandPlayers[q].excluded = 0;
            }
        }
    } else if (BandFinaleSet == 0) {
        for (int p = 0; p < players; ++p) {
            BandPlayer& player = BandPlayers[p];
            player.excluded = 1;
            player.fadeInTime = player.fadeOutTime = 8.0f;
            player.targetVolume = 1.0f;
            player.currentVolume = 0.0f;
            SetVoiceLevels(p, 0.0f, 0.0f);
        }
        BandFinaleSet = 1;
    }
    const platform::scene::Vector3 camera = CameraPosition();
    int count = 0;
    for (int p = 0; p < players; ++p) {
        BandPlayer& player = BandPlayers[p];
        // Written as a negated comparison so that a NaN radius is skipped too.
        if (!(player.radius > 0.0f) || player.excluded != 0) {
            continue;
        }
        // Axis distances are summed, so the offset (2, 1, 1) gives 4 and is just within pickup
        // range, while (3, 0, 2) gives 5 and is not, though the straight line is about 3.6.
        const float d = AxisDistance(MarkerPosition(p), camera);
        if (d <= player.radius) {
            player.inside = 1.0f;
            ++count;
        } else {
            player.inside = 0.0f;
        }
        if (player.radius > kFadeRadius) {
            FadeBandPlayer(p, dt);
        }
        // Pickup must follow the fade. The last pickup completes the band, which lifts the guard
        // in FadeBandPlayer, and a fade after it would raise the voice that Collect has just
        // silenced.
        if (player.state == kBandPlayerWaiting && d <= player.pickupDistance) {
            Collect(p);
        }
    }
    return count;
}

void FadeBandPlayer(int player, float dt) {
    if (player < 0 || player >= kBandPlayerCount) {
        return;
    }
    if (IsInCollectionOrder(player) && !BandComplete()) {
        return;
    }
    BandPlayer& p = BandPlayers[player];
    float ratio = 0.0f;
    // The elapsed times go in as references, so the ramp's progress is kept in the player's record
    // between frames.
    const RampStep step = AdvanceRamp(
        {p.inside, p.fadeInTime, p.fadeOutTime, p.fadeInElapsed, p.fadeOutElapsed}, dt, &ratio);
    // With a target of 0.5 and a fade-in of 1 second, 0.25 seconds of fading in give a ratio of
    // 0.25 and a level of 0.125.
    p.currentVolume = RampLevel(step, ratio, p.targetVolume);
    SetVoiceLevels(player, 0.0f, p.currentVolume);
}
