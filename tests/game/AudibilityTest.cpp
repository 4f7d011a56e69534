/*
 * Checks how volumes follow the camera's distance and the current sector, first for the bare ramp
 * arithmetic and then for sound sources, cars, reverb pairs and sector ambience. A test fills
 * global records, places the camera, calls an update with a frame time in seconds and reads back
 * the records and the calls kept by the fake `Sound`. Levels and elapsed fade times stay in the
 * records between updates, so the number and order of frames matter. Sector numbers start at 1 for
 * the bans and the ambience while the records start at 0: CurrentSector 7 uses Sectors[6].
 */
#include "game/Audibility.h"

#include "game/records.h"
#include "tests/game/RulesFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ps = platform::scene;
using rulestest::Sound;

namespace {

// --- The ramp -----------------------------------------------------------------------------------

struct RampCase {
    const char* what;
    float fadeIn;
    float fadeOut;
    struct Step {
        // 1 while the listener is in reach, which runs the fade-in, and 0 outside, which runs the
        // fade-out.
        float inside;
        float dt;
        float level; // of a target of 0.8
        // The elapsed times expected after the step, not its input; the next step continues from
        // them.
        float inElapsed;
        float outElapsed;
    } steps[4];
    // How many of the four steps are used; the remaining ones are zero-filled.
    int stepCount;
};

// Moving one fade also sets the elapsed time of the other to the difference between that one's
// length and the time just reached. In the first case 0.5 s of 2 s gives 0.8 * 0.25 = 0.2 and
// leaves 1.5 s on the fade-out. Going out for 0.25 s brings that to 1.75 s, so the level is 0.8 *
// (1 - 1.75 / 2) = 0.1 and the fade-in stands at 0.25 s. With lengths of 1 s and 4 s, 3.6 s of
// fade-out puts the fade-in at 2.6 s, past its end, so turning round gives the full 0.8.
const RampCase kRampCases[] = {
    {"equal times turn round from the level reached",
     2.0f,
     2.0f,
     {{1.0f, 0.5f, 0.2f, 0.5f, 1.5f},
      {0.0f, 0.25f, 0.1f, 0.25f, 1.75f},
      {0.0f, 0.25f, 0.0f, 0.0f, 2.0f},
      {1.0f, 0.5f, 0.2f, 0.5f, 1.5f}},
     4},
    {"a fade-in that has run its time holds the target",
     1.0f,
     1.0f,
     {{1.0f, 0.6f, 0.48f, 0.6f, 0.4f},
      {1.0f, 0.6f, 0.8f, 1.2f, 0.0f},
      {1.0f, 0.6f, 0.8f, 1.2f, 0.0f}},
     3},
    // With unequal times the crossed-over elapsed time belongs to the other fade's length, so
    // the level jumps when the fade turns round.
    {"unequal times: short fade-in, long fade-out",
     1.0f,
     4.0f,
     {{1.0f, 0.5f, 0.4f, 0.5f, 3.5f},
      {0.0f, 0.1f, 0.08f, 2.6f, 3.6f},
      {1.0f, 0.1f, 0.8f, 2.6f, 0.0f}},
     3},
    {"unequal times: long fade-in, short fade-out",
     4.0f,
     1.0f,
     {{1.0f, 1.0f, 0.2f, 1.0f, 0.0f},
      {0.0f, 0.5f, 0.4f, 3.5f, 0.5f},
      {0.0f, 0.6f, 0.0f, 0.0f, 1.1f}},
     3},
    {"a fade time of 0 switches at once",
     0.0f,
     0.0f,
     {{1.0f, 0.1f, 0.8f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f, 0.0f, 0.0f}},
     2},
};

TEST(RampTest, StepsThroughTheTableOfFades) {
    for (const RampCase& c : kRampCases) {
        SCOPED_TRACE(c.what);
        float inElapsed = 0.0f;
        float outElapsed = 0.0f;
        for (int i = 0; i < c.stepCount; ++i) {
            SCOPED_TRACE(i);
            const RampCase::Step& s = c.steps[i];
            float ratio = 0.0f;
            // AdvanceRamp changes the two elapsed times in place, which carries the fade from step
            // to step, and writes the ratio that RampLevel then applies to the target.
            const RampStep step =
                AdvanceRamp({s.inside, c.fadeIn, c.fadeOut, inElapsed, outElapsed}, s.dt, &ratio);
            EXPECT_NEAR(RampLevel(step, ratio, 0.8f), s.level, 1e-5f);
            EXPECT_NEAR(inElapsed, s.inElapsed, 1e-5f);
            EXPECT_NEAR(outElapsed, s.outElapsed, 1e-5f);
        }
    }
}

// --- Sound sources ------------------------------------------------------------------------------

class AudibilityTest : public rulestest::RulesFixture {
protected:
    // Puts a source with 1 s fades and a target of 0.5 into the global table and returns a
    // reference to it, so a test can adjust the record afterwards.
    SoundSource& Source(int index, ps::Vector3 at, float activeDistance) {
        SoundSource& s = SoundSources[index];
        s.clump = MakeSpeaker(at);
        s.activeDistance = activeDistance;
        s.fadeInTime = 1.0f;
        s.fadeOutTime = 1.0f;
        s.targetVolume = 0.5f;
        s.currentVolume = 0.0f;
        // Gives the slot a sound, so that there is something to start, stop and set a volume on.
        Sound.Fill(s.clump, 0);
        return s;
    }
    // Counts the volume calls for one clump, since a single update may handle several sources.
    int VolumeCalls(const ps::Clump* clump) {
        int n = 0;
        for (const auto& call : Sound.Calls("SetSlotVolume")) {
            n += call.clump == clump ? 1 : 0;
        }
        return n;
    }
};

// With an active distance of 10, the camera at (4, 3, 3) adds up to exactly 10 and is inside. At
// (4, 3, 3.1) the sum is 10.1 and it is outside, although the straight-line distance is only about
// 5.9.
TEST_F(AudibilityTest, ReachIsTheSumOfTheAxisDistancesAndItsEdgeCountsAsInside) {
    struct {
        ps::Vector3 camera;
        bool inside;
    } cases[] = {
        {{10.0f, 0.0f, 0.0f}, true}, {{4.0f, 3.0f, 3.0f}, true},    {{4.0f, 3.0f, 3.1f}, false},
        {{-5.0f, 5.0f, 0.0f}, true}, {{0.0f, 0.0f, -10.5f}, false},
    };
    for (const auto& c : cases) {
        // Packs the three coordinates into one number so that a failure shows which camera
        // position it belongs to.
        SCOPED_TRACE(c.camera.x + c.camera.y * 100 + c.camera.z * 10000);
        SoundSource& s = Source(0, {0.0f, 0.0f, 0.0f}, 10.0f);
        PutCamera(c.camera);
        // Only one source is set up, so the count of sources in reach is 1 or 0.
        EXPECT_EQ(UpdateSoundSourceZones(1, 0.1f), c.inside ? 1 : 0);
        EXPECT_EQ(s.inside, c.inside ? 1.0f : 0.0f);
    }
}

// The decision to start looks at the level from before the frame's fade. The first frame raises it
// from 0 to 0.25 without starting, and the second finds 0.25 and starts the loop.
TEST_F(AudibilityTest, SourceFadesInStartsItsLoopAndStopsOnceSilentOutside) {
    SoundSource& s = Source(3, {0.0f, 0.0f, 0.0f}, 10.0f);
    PutCamera({1.0f, 0.0f, 0.0f});
    UpdateSoundSourceZones(1, 0.5f); // silent before the fade: nothing to start yet
    EXPECT_FLOAT_EQ(s.currentVolume, 0.25f);
    EXPECT_FALSE(Sound.Slot(s.clump, 0).playing);
    // 0.5 + 0.6 = 1.1 s is past the 1 s fade, so the level is the full target of 0.5.
    UpdateSoundSourceZones(1, 0.6f);
    EXPECT_TRUE(Sound.Slot(s.clump, 0).playing);
    EXPECT_TRUE(Sound.Slot(s.clump, 0).looping);
    EXPECT_FLOAT_EQ(Sound.Slot(s.clump, 0).volume, 0.5f);
    PutCamera({20.0f, 0.0f, 0.0f});
    // Twelve frames make 1.2 s. The fade needs 1 s, and the spare frames let the stop and the
    // final volume of 0 reach the slot after the level has fallen.
    for (int i = 0; i < 12; ++i) {
        UpdateSoundSourceZones(1, 0.1f);
    }
    EXPECT_EQ(s.currentVolume, 0.0f);
    EXPECT_FALSE(Sound.Slot(s.clump, 0).playing);
    EXPECT_EQ(Sound.Slot(s.clump, 0).volume, 0.0f);
}

// The camera's axis distances add up to 2, exactly the active distance, so the source is in reach
// and starts. Its level and the slot's volume must both stay at 0.3.
TEST_F(AudibilityTest, SmallActiveDistanceStartsAndStopsByReachButNeverFades) {
    SoundSource& s = Source(0, {0.0f, 0.0f, 0.0f}, 2.0f);
    // The level must be above 0 beforehand, because a silent source is not started.
    s.currentVolume = 0.3f;
    Sound.Slot(s.clump, 0).volume = 0.3f;
    PutCamera({1.0f, 0.0f, 1.0f});
    UpdateSoundSourceZones(1, 0.5f);
    EXPECT_TRUE(Sound.Slot(s.clump, 0).playing);
    EXPECT_EQ(VolumeCalls(s.clump), 0);
    EXPECT_FLOAT_EQ(s.currentVolume, 0.3f);
}

// Three sources stand in reach: 28 is the last that a ban can touch, 29 is flagged but unaffected,
// and 39 lies beyond the records that the update visits.
TEST_F(AudibilityTest, BanListSilencesAfterOneMoreFrameAndReachesOnlySourcesBelow29) {
    SoundSource& banned = Source(28, {0.0f, 0.0f, 0.0f}, 10.0f);
    SoundSource& beyond = Source(29, {0.0f, 0.0f, 0.0f}, 10.0f);
    SoundSource& unvisited = Source(39, {0.0f, 0.0f, 0.0f}, 10.0f);
    for (SoundSource* s : {&banned, &beyond}) {
        s->currentVolume = 0.5f;
        // Past the 1 s fade-in, so the ramp holds the target of 0.5 and a fall to 0 can only come
        // from the ban.
        s->fadeInElapsed = 2.0f;
        Sound.Slot(s->clump, 0).playing = true;
    }
    Sectors[6].sourceBans[28] = 1;
    Sectors[6].sourceBans[29] = 1;
    CurrentSector = 7;
    PutCamera({1.0f, 0.0f, 0.0f});
    UpdateSoundSourceZones(1, 0.1f);
    // The banned source's buffer gets the volume it had, once more; from now on it is 0.
    ASSERT_EQ(VolumeCalls(banned.clump), 1);
    EXPECT_FLOAT_EQ(Sound.Slot(banned.clump, 0).volume, 0.5f);
    EXPECT_EQ(banned.currentVolume, 0.0f);
    EXPECT_EQ(banned.banned, 1);
    EXPECT_EQ(beyond.banned, 0);
    EXPECT_FLOAT_EQ(beyond.currentVolume, 0.5f);
    // The level was set to 0 at the end of the last frame, and this frame passes it on to the
    // slot.
    UpdateSoundSourceZones(1, 0.1f);
    EXPECT_EQ(Sound.Slot(banned.clump, 0).volume, 0.0f);
    EXPECT_EQ(VolumeCalls(unvisited.clump), 0);
    // The camera is well within its distance of 10, so an unchanged 0 shows that the record was
    // not visited.
    EXPECT_EQ(unvisited.inside, 0.0f);

    CurrentSector = -1; // not known yet: no ban list applies
    UpdateSoundSourceZones(1, 0.1f);
    EXPECT_EQ(banned.banned, 1) << "the flag stays as the last known sector left it";
}

// A negative count switches an update off, while 0 already lets it run, as the last check shows.
TEST_F(AudibilityTest, NegativeCountsGateTheUpdates) {
    Source(0, {0.0f, 0.0f, 0.0f}, 10.0f);
    EXPECT_EQ(UpdateSoundSourceZones(-1, 0.1f), 0);
    EXPECT_EQ(UpdateCarSounds(-1, 0.1f), 0);
    EXPECT_EQ(UpdateReverbPairZones(-1, 0.1f), 0);
    // Filling the slot in Source is not recorded as a call, so an empty list means that the
    // updates did nothing.
    EXPECT_TRUE(Sound.calls.empty());
    EXPECT_EQ(UpdateSoundSourceZones(0, 0.1f), 1);
}

// --- Cars ---------------------------------------------------------------------------------------

TEST_F(AudibilityTest, BarrelOrganFallsSilentAtOnceInItsSectorsAndFadesBackFromItsRamp) {
    // Record 0 is the car that the sector rule applies to. It is silenced by setting its level to
    // 0 while its ramp stands still, so on leaving those sectors it resumes where the ramp had
    // stopped.
    Car& organ = Cars[0];
    organ.clump = MakeSpeaker({0.0f, 0.0f, 0.0f});
    organ.radius = 65.0f;
    organ.fadeInTime = organ.fadeOutTime = 2.0f;
    organ.targetVolume = 0.45f;
    Sound.Fill(organ.clump, 0);
    PutCamera({5.0f, 0.0f, 0.0f});
    CurrentSector = 1;
    UpdateCarSounds(2, 1.0f);
    // One second of the 2 s fade is half of the target: 0.45 / 2 = 0.225.
    EXPECT_FLOAT_EQ(organ.currentVolume, 0.225f);
    for (int sector : {6, 7, 8, 9, 10, 11, 12, 43, 44, 45}) {
        SCOPED_TRACE(sector);
        CurrentSector = sector;
        // Puts a level back before each sector, so that the fall to 0 is seen every time and not
        // left over from the previous one.
        organ.currentVolume = 0.2f;
        UpdateCarSounds(2, 1.0f);
        EXPECT_EQ(organ.currentVolume, 0.0f);
        EXPECT_EQ(Sound.Slot(organ.clump, 0).volume, 0.0f);
        EXPECT_FLOAT_EQ(organ.fadeInElapsed, 1.0f) << "no fade while silenced";
    }
    // Lies just below the silenced 43. The ramp goes on from 1.0 s to 1.5 s, which gives three
    // quarters of the target.
    CurrentSector = 42;
    UpdateCarSounds(2, 0.5f);
    EXPECT_FLOAT_EQ(organ.currentVolume, 0.45f * 1.5f / 2.0f);
}

// Unlike a sound source, a car starts in the very frame in which its level first rises: 0.25 s of
// 0.5 s plays at once with a volume of 0.5.
TEST_F(AudibilityTest, CarStartsWhileFadingInAndStopsWhenItsFadeOutReachesZero) {
    Car& car = Cars[1];
    car.clump = MakeSpeaker({0.0f, 0.0f, 0.0f});
    car.radius = 37.0f;
    car.fadeInTime = 0.5f;
    car.fadeOutTime = 2.0f;
    car.targetVolume = 1.0f;
    car.currentVolume = 0.0f;
    Sound.Fill(car.clump, 0);
    PutCamera({10.0f, 0.0f, 10.0f});
    EXPECT_EQ(UpdateCarSounds(2, 0.25f), 1);
    EXPECT_TRUE(Sound.Slot(car.clump, 0).playing);
    EXPECT_FLOAT_EQ(Sound.Slot(car.clump, 0).volume, 0.5f);
    // The fade-in now stands at 0.75 s, past its 0.5 s, so the target is reached and the whole
    // fade-out lies ahead.
    UpdateCarSounds(2, 0.5f);
    EXPECT_FLOAT_EQ(car.currentVolume, 1.0f);

    // 30 + 10 = 40 is beyond the radius of 37. The fade-out takes 2 s, so one second halves the
    // level and the next ends it.
    PutCamera({30.0f, 0.0f, 10.0f});
    UpdateCarSounds(2, 1.0f);
    EXPECT_FLOAT_EQ(car.currentVolume, 0.5f);
    EXPECT_TRUE(Sound.Slot(car.clump, 0).playing);
    UpdateCarSounds(2, 1.0f);
    EXPECT_EQ(car.currentVolume, 0.0f);
    EXPECT_FALSE(Sound.Slot(car.clump, 0).playing) << "a level of 0 stops instead of applying";
    // Forgets the earlier volume calls, so that only those of the last frame count.
    Sound.calls.clear();
    UpdateCarSounds(2, 1.0f); // the fade-out has run out with the car already silent
    EXPECT_TRUE(Sound.Calls("SetSlotVolume").empty());
}

// --- Reverb pairs -------------------------------------------------------------------------------

class PairZoneTest : public AudibilityTest {
protected:
    // Sets up two clumps 5 apart with a zone of 20 and four different maxima, so that mixed-up
    // levels would show. A maximum divided by two is the level after 1 s of the 2 s fade.
    ReverbPair& Pair(int index) {
        ReverbPair& p = ReverbPairs[index];
        p.firstClump = MakeSpeaker({0.0f, 0.0f, 0.0f});
        p.secondClump = MakeSpeaker({5.0f, 0.0f, 0.0f});
        p.zoneDistance = 20.0f;
        p.fadeInTime = p.fadeOutTime = 2.0f;
        p.fadeInElapsed = p.fadeOutElapsed = 0.0f;
        p.voice1Max2D = 0.4f;
        p.voice1Max3D = 0.8f;
        p.voice2Max2D = 0.2f;
        p.voice2Max3D = 0.6f;
        // Only the first clump gets a sound, and its slot is where the levels of both voices are
        // looked up.
        Sound.Fill(p.firstClump, 0);
        return p;
    }
};

// One ramp drives all four levels, so after 1 s each is half of its own maximum.
TEST_F(PairZoneTest, FourLevelsShareOneRampAndRestAboveZeroOnceFadedOut) {
    ReverbPair& p = Pair(2);
    PutCamera({3.0f, 0.0f, 3.0f});
    EXPECT_EQ(UpdateReverbPairZones(1, 1.0f), 1);
    EXPECT_FLOAT_EQ(p.voice1Current2D, 0.2f);
    EXPECT_FLOAT_EQ(p.voice1Current3D, 0.4f);
    EXPECT_FLOAT_EQ(p.voice2Current2D, 0.1f);
    EXPECT_FLOAT_EQ(p.voice2Current3D, 0.3f);
    EXPECT_TRUE(Sound.calls.empty()) << "the levels reach the engine through the sight switch";
    // Outside the zone from either clump. The fade-out starts at 1.0 s, because 1 s of fade-in had
    // run, and two steps of 0.7 s take it to 2.4 s, past its end of 2 s.
    PutCamera({30.0f, 0.0f, 3.0f});
    for (int i = 0; i < 2; ++i) {
        UpdateReverbPairZones(1, 0.7f);
    }
    for (float level :
         {p.voice1Current2D, p.voice1Current3D, p.voice2Current2D, p.voice2Current3D}) {
        EXPECT_EQ(level, kPairRestLevel);
    }
    // The ramp is fully wound back, so the next fade-in begins from its start.
    EXPECT_EQ(p.fadeInElapsed, 0.0f);
}

// A ban acts on a pair in the same update: both voices are set to 0 in the slot and the pair is
// left out of the count.
TEST_F(PairZoneTest, BannedPairIsSilencedAndSkipped) {
    ReverbPair& p = Pair(9);
    Sectors[19].pairBans[9] = 1;
    // Sector 20 reads the bans in Sectors[19].
    CurrentSector = 20;
    PutCamera({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(UpdateReverbPairZones(1, 1.0f), 0);
    EXPECT_EQ(p.banned, 1);
    const auto& levels = Sound.Slot(p.firstClump, 0).levels;
    // Checked before the lookups below, because `at` throws when a voice was never set.
    ASSERT_EQ(levels.count("1"), 1u);
    ASSERT_EQ(levels.count("2"), 1u);
    EXPECT_EQ(levels.at("1"), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(levels.at("2"), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(p.voice1Current3D, 0.0f);
    // This sector's record has no ban for the pair, so the flag is cleared and the pair counts
    // again.
    CurrentSector = 21;
    EXPECT_EQ(UpdateReverbPairZones(1, 1.0f), 1);
    EXPECT_EQ(p.banned, 0);
}

// --- Sector ambience ----------------------------------------------------------------------------

class AmbienceTest : public AudibilityTest {
protected:
    // Switches on one ambience channel with a target of 0.6 and 1 s fades, silent at first. The
    // loadedByReader argument only marks the channel as loaded; the slot itself stays empty unless
    // a test fills it.
    SectorSettings& Channel(int record, int channel, bool loadedByReader) {
        SectorSettings& s = Sectors[record];
        // All channels of a record share one clump, with the channel number as the slot, so a
        // second call must not replace it.
        if (s.clump == nullptr) {
            s.clump = MakeSpeaker({0.0f, 0.0f, 0.0f});
        }
        s.enabled[channel] = 1;
        s.loaded[channel] = loadedByReader ? 1 : 0;
        s.targetVolume[channel] = 0.6f;
        s.currentVolume[channel] = 0.0f;
        s.fadeTime[channel][kFadeIn] = 1.0f;
        s.fadeTime[channel][kFadeOut] = 1.0f;
        // The path contains record and channel, so a load call shows which channel asked for it:
        // record 4, channel 2 gives 4_2.wav.
        std::snprintf(s.channelWav[channel], sizeof(s.channelWav[channel]), "UMV\\Wave\\%d_%d.wav",
                      record, channel);
        return s;
    }
};

TEST_F(AmbienceTest, ChannelZeroLoadsOnlyInItsSectorTheOthersAnywhere) {
    SectorSettings& here = Channel(4, 0, false);
    Channel(4, 2, false);
    SectorSettings& elsewhere = Channel(8, 0, false);
    Channel(8, 1, false);
    // Ramps that have risen (an earlier visit) and are now fading out.
    for (SectorSettings* s : {&here, &elsewhere}) {
        for (int k = 0; k < kSectorChannels; ++k) {
            s->currentVolume[k] = 0.3f;
            s->fadeElapsed[k][kFadeOut] = 0.5f;
        }
    }
    // Sector 5 belongs to record 4, so channel 0 of that record may load while channel 0 of record
    // 8 may not.
    CurrentSector = 5;
    // The result counts the four channels that were switched on, including the one that does not
    // load.
    EXPECT_EQ(UpdateSectorAmbience(0.1f), 4);
    std::vector<std::string> loaded;
    for (const auto& call : Sound.Calls("LoadSectorChannel")) {
        loaded.push_back(call.text);
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"UMV\\Wave\\4_0.wav", "UMV\\Wave\\4_2.wav",
                                                "UMV\\Wave\\8_1.wav"}));
    EXPECT_TRUE(Sound.Slot(here.clump, 0).playing);
    EXPECT_TRUE(Sound.Slot(here.clump, 0).looping);
    EXPECT_EQ(here.inside[0], 1.0f);
    EXPECT_EQ(elsewhere.inside[0], 0.0f);
    EXPECT_EQ(elsewhere.loaded[0], 0);
}

// At the start of the first frame the channel is marked loaded but its level is 0, so it is
// released. The ramp then rises to 0.6 * 0.5 = 0.3, and the second frame finds a level above 0 and
// loads it.
TEST_F(AmbienceTest, ReaderMarkedChannelIsReleasedFirstAndLoadsWhenItRisesAgain) {
    SectorSettings& s = Channel(0, 1, true);
    CurrentSector = 1;
    UpdateSectorAmbience(0.5f);
    EXPECT_EQ(Sound.Ops(),
              (std::vector<std::string>{"StopSlotSoundUnchecked", "ReleaseSlotSound"}));
    EXPECT_EQ(s.loaded[1], 0);
    EXPECT_FLOAT_EQ(s.currentVolume[1], 0.3f);
    EXPECT_TRUE(Sound.Calls("SetSlotVolumeUnchecked").empty()) << "no volume while not loaded";
    UpdateSectorAmbience(0.25f);
    ASSERT_EQ(Sound.Calls("LoadSectorChannel").size(), 1u);
    EXPECT_EQ(s.loaded[1], 1);
    // 0.5 + 0.25 = 0.75 s of the 1 s fade gives 0.6 * 0.75 = 0.45, set on the slot in the frame
    // that loads it.
    EXPECT_FLOAT_EQ(Sound.Slot(s.clump, 1).volume, 0.45f);
}

TEST_F(AmbienceTest, UnknownSectorFadesEveryChannelOut) {
    SectorSettings& s = Channel(3, 3, false);
    s.currentVolume[3] = 0.6f;
    // Past the fade-in's 1 s, so the channel starts at its full target with the whole fade-out
    // ahead of it.
    s.fadeElapsed[3][kFadeIn] = 2.0f;
    s.loaded[3] = 1;
    // Setting the loaded flag does not fill the slot, so it is filled here for the release to be
    // visible.
    Sound.Fill(s.clump, 3);
    CurrentSector = -1;
    UpdateSectorAmbience(0.5f);
    EXPECT_EQ(s.inside[3], 0.0f);
    EXPECT_FLOAT_EQ(s.currentVolume[3], 0.3f);
    UpdateSectorAmbience(0.6f);
    EXPECT_EQ(s.currentVolume[3], 0.0f);
    // The frame before brought the level to 0 but kept the sound; the release comes in the next
    // one.
    UpdateSectorAmbience(0.1f);
    EXPECT_EQ(s.loaded[3], 0);
    EXPECT_FALSE(Sound.Slot(s.clump, 3).filled);
}

TEST_F(AmbienceTest, ChannelsWithoutTargetOrNotEnabledAreNotCounted) {
    SectorSettings& s = Channel(10, 0, false);
    // Channel switches the channel on, so it is switched off again here with all its other values
    // in place.
    Channel(10, 1, false).enabled[1] = 0;
    s.targetVolume[0] = -1.0f; // as the scene load leaves it
    EXPECT_EQ(UpdateSectorAmbience(0.1f), 0);
    EXPECT_TRUE(Sound.calls.empty());
}

} // namespace
