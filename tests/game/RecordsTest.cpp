/*
 * Checks which fields the resets in game/records.h clear and, just as much, which they leave
 * alone. The tests share the global tables, so each reset test first dirties them through
 * Scribble, runs one reset and compares the records with the expected start values. A Scribble
 * value that still stands afterwards shows that the reset skips that field, while a field Scribble
 * does not touch shows only its final value. The last test prepares a local SoundSource and needs
 * no global table.
 */
#include "game/records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The tests only compare this address and do not read through it; any non-null value tells a kept
// pointer from a cleared one.
auto* const kSomeClump = reinterpret_cast<platform::scene::Clump*>(0x1000);

// Puts values into every table so that the reset has something to clear.
void Scribble() {
    for (SoundSource& source : SoundSources) {
        source.clump = kSomeClump;
        source.maxDistance = 50.0f;
        std::strcpy(source.name, "kept");
    }
    // pairBans gets both entries set, so that a reset of entry 0 alone can be told from a reset of
    // the whole array; loaded[1] likewise shows what survives.
    for (SectorSettings& sector : Sectors) {
        sector.targetVolume[2] = 0.5f;
        sector.bandFlags[3] = 0;
        sector.pairBans[0] = 1;
        sector.pairBans[1] = 1;
        sector.loaded[1] = 1;
    }
    for (ReverbPair& pair : ReverbPairs) {
        pair.firstClump = kSomeClump;
        pair.secondClump = kSomeClump;
        pair.sight = 1;
        pair.voice2Current2D = 0.25f;
    }
    // Radius and speed are both made non-zero because the reset treats them differently: the
    // radius returns to 0, the speed stays 3.
    Cars[4].radius = 12.0f;
    Cars[4].speed = 3.0f;
    BandPlayers[2].state = kBandPlayerCollected;
    BandPlayers[2].excluded = 0;
    GameState[kGameEnergy] = 3;
    BandSize = 4;
}

TEST(Records, SceneResetLeavesNoSourceOrChannelForTheAudibilityUpdate) {
    Scribble();
    ResetGameTables();
    for (const SoundSource& source : SoundSources) {
        EXPECT_EQ(source.clump, nullptr);
        EXPECT_EQ(source.maxDistance, -1.0f);
        EXPECT_EQ(source.minDistance, -1.0f);
        EXPECT_EQ(source.rollOff, -1.0f);
        EXPECT_EQ(source.activeDistance, 0.0f);
        EXPECT_STREQ(source.name, "kept") << "the name is not part of the reset";
    }
    for (int index = 0; index < kSectorCount; ++index) {
        const SectorSettings& sector = Sectors[index];
        for (int channel = 0; channel < kSectorChannels; ++channel) {
            EXPECT_EQ(sector.targetVolume[channel], -1.0f);
            EXPECT_EQ(sector.currentVolume[channel], -1.0f);
            EXPECT_EQ(sector.enabled[channel], 0);
        }
        for (int flag : sector.bandFlags) {
            EXPECT_EQ(flag, 1) << "band players are silent where no flag was cleared";
        }
        EXPECT_EQ(sector.pairBans[0], 0);
        EXPECT_EQ(sector.pairBans[1], 1) << "only the first pair ban is reset";
        EXPECT_EQ(sector.loaded[1], 1);
        // ownIndex is the sector's position in the table, so the reset must write a different
        // value into each record: 0 into the first, 1 into the second.
        EXPECT_EQ(sector.ownIndex, index);
    }
    EXPECT_EQ(CurrentSector, -1);
}

TEST(Records, SceneResetSetsTheGameStateAndTheBand) {
    Scribble();
    ResetGameTables();
    EXPECT_EQ(BandSize, -5);
    EXPECT_EQ(LastCollectedIndex, -1);
    EXPECT_EQ(MenuState, 0);
    EXPECT_EQ(AmbienceOff, 0);
    for (int entry = 0; entry < kBandPlayerCount; ++entry) {
        // The collection order is a run of kBandPlayerCount entries inside GameState: entry 0 is
        // read at kGameCollectionOrder itself, entry 1 right after it.
        EXPECT_EQ(GameState[kGameCollectionOrder + entry], -1);
        EXPECT_EQ(BandPlayers[entry].state, kBandPlayerUnset);
        EXPECT_EQ(BandPlayers[entry].excluded, 1);
        EXPECT_EQ(BandPlayers[entry].radius, 0.0f);
        EXPECT_EQ(BandPlayers[entry].pickupDistance, 5.0f);
    }
    EXPECT_EQ(GameState[kGameEnergy], 100);
    EXPECT_EQ(GameState[kGameLastEnergyLevel], 100);
    EXPECT_EQ(GameState[kGameWipeState], 3);
    EXPECT_EQ(GameState[kGameOverlayPicture], 1);
    EXPECT_EQ(GameState[kGameOverlayActive], 0);
    EXPECT_EQ(GameState[kGameTitleRequested], 0);
    EXPECT_FLOAT_EQ(GetGameWalkSpeed(), 0.85f);
    EXPECT_EQ(Cars[4].radius, 0.0f);
    EXPECT_EQ(Cars[4].speed, 3.0f) << "only the cars' radius is reset";
    EXPECT_FLOAT_EQ(PlayerSounds[0].stepVolumeLeft2D, 0.2f);
    EXPECT_FLOAT_EQ(PlayerSounds[0].stepVolumeLeft3D, 0.7f);
    EXPECT_FLOAT_EQ(PlayerSounds[0].stepVolumeRight2D, 0.2f);
    EXPECT_FLOAT_EQ(PlayerSounds[0].stepVolumeRight3D, 0.7f);
}

TEST(Records, SceneResetMarksEveryReverbPairUnset) {
    Scribble();
    ResetGameTables();
    for (const ReverbPair& pair : ReverbPairs) {
        EXPECT_EQ(pair.firstClump, nullptr);
        EXPECT_EQ(pair.secondClump, nullptr);
        EXPECT_EQ(pair.voice1Max2D, -1.0f);
        EXPECT_EQ(pair.voice2Max3D, -1.0f);
        EXPECT_EQ(pair.voice1DiffuseRatio, -1.0f);
        EXPECT_EQ(pair.inside, -1.0f);
        EXPECT_EQ(pair.zoneDistance, 0.0f);
        EXPECT_EQ(pair.fadeInElapsed, -1.0f);
        EXPECT_EQ(pair.spare1, -1.0f);
        EXPECT_EQ(pair.sight, 0);
        EXPECT_EQ(pair.bufferCreated, 0);
        EXPECT_EQ(pair.voice2Current2D, 0.25f) << "voice 2's current levels are not reset";
    }
}

TEST(Records, ResetReverbPairsClearsOnlyTheFirstClumpAndTheSight) {
    Scribble();
    // This is the narrower reset: secondClump survives here but becomes null under
    // ResetGameTables. After this call a non-null secondClump therefore does not show that a pair
    // is in use.
    EXPECT_EQ(ResetReverbPairs(), 1);
    for (const ReverbPair& pair : ReverbPairs) {
        EXPECT_EQ(pair.firstClump, nullptr);
        EXPECT_EQ(pair.sight, 0);
        EXPECT_EQ(pair.secondClump, kSomeClump);
    }
}

TEST(Records, TheReaderStartsEachSourceUnused) {
    SoundSource source;
    source.clump = kSomeClump;
    source.maxDistance = 10.0f;
    source.inside = 1.0f;
    std::strcpy(source.name, "old");
    PrepareSoundSourceForReading(source);
    EXPECT_EQ(source.clump, nullptr);
    EXPECT_EQ(source.maxDistance, -1.0f);
    // Preparation for reading differs from the scene reset in two ways: activeDistance becomes -1
    // instead of 0, and the name is emptied instead of kept.
    EXPECT_EQ(source.activeDistance, -1.0f);
    EXPECT_EQ(source.targetVolume, -1.0f);
    EXPECT_EQ(source.inside, 0.0f);
    EXPECT_STREQ(source.name, "");
}

} // namespace
