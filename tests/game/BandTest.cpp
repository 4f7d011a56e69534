/*
 * Checks how the band is drawn, heard and collected. A seed settles the band's size and the
 * players' spots; FreshBand resets the global records and runs InitBand with it. A test then
 * places the camera, sets CurrentSector or the sector flags, and advances the game with
 * UpdateBandPlayers. Results are read from BandPlayers, BandMarkers and GameState, and from the
 * fixture's Sound, which records calls, voice levels and prompts. Since these are globals, a band
 * has to be freed before the next one is made.
 */
#include "game/Band.h"

#include "game/records.h"
#include "platform/system/Settings.h"
#include "tests/game/RulesFixture.h"
#include "tests/support/Files.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace ps = platform::scene;
using rulestest::Sound;

namespace {

// A seed whose first rand() % modulus is wanted.
unsigned SeedFor(int modulus, int wanted) {
    // Tries seeds from 0 upwards, because the numbers rand() gives for a seed depend on the C
    // library. `wanted` must lie in 0..modulus-1, or the loop does not end.
    for (unsigned seed = 0;; ++seed) {
        std::srand(seed);
        if (std::rand() % modulus == wanted) {
            return seed;
        }
    }
}

// Fixture that works inside a temporary folder holding the speaker model, and frees the band after
// each test.
class BandTest : public rulestest::RulesFixture {
protected:
    // The model is written under the absolute root first. Then the working folder moves there, so
    // that the game's relative "UMV" paths lead into the temporary folder.
    void SetUp() override {
        RulesFixture::SetUp();
        fs::create_directories(root / "UMV" / "models");
        scenebuilder::SceneBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.Parse("clump\nbox -0.5 0 -0.5 0.5 1 0.5 1\n", &error)) << error;
        ASSERT_TRUE(builder.Write((root / "UMV/models/Speaker2.dff").string(), &error)) << error;
        inRoot.emplace(root);
        CurrentSector = 1;
    }
    // Undoes SetUp backwards: the band goes while the base fixture still stands, and the working
    // folder is left before `temp` is destroyed.
    void TearDown() override {
        FreeBand();
        inRoot.reset();
        RulesFixture::TearDown();
    }
    void FreshBand(long long seed) {
        // Must come before the records are overwritten, which would lose the pointers to the old
        // clumps.
        FreeBand();
        for (BandPlayer& p : BandPlayers) {
            p = BandPlayer{};
        }
        for (SectorSettings& s : Sectors) {
            // With every flag at 1, a 0 found later was written by InitBand or by the test.
            std::fill(std::begin(s.bandFlags), std::end(s.bandFlags), 1);
        }
        // Marks that no band is chosen. SetupBand keeps an existing band, so without this a second
        // FreshBand in a test would not draw again.
        BandSize = -5;
        // Holds an index, not a count: -1 means none collected, and the band is complete at
        // BandSize - 1.
        LastCollectedIndex = -1;
        LoadedSourceCount = 0;
        // A seed of -1 stands for none given; the band is then drawn from the test setting, if
        // there is one.
        BandSeed = seed;
        Sound.Clear();
        ASSERT_EQ(InitBand(), 1);
    }
    // The spot index (0..9) a player stands at, or -1.
    int SpotOf(int player) {
        // Exact comparison of floats is fine here, since an uncollected player stands at the
        // table's own values. Height is not compared.
        for (int b = 0; b < kBandSpotCount; ++b) {
            if (BandPlayers[player].x == kBandSpots[b].position.x &&
                BandPlayers[player].z == kBandSpots[b].position.z) {
                return b;
            }
        }
        return -1;
    }
    ps::Clump* Speaker() { return BandPlayers[0].bandSpeaker; }
    std::pair<float, float> Voice(int player) {
        // Voices are keyed by number from "1", so player 0 is voice "1". In the pairs expected
        // below, the second value carries the volume and the first stays 0.
        return Sound.Slot(Speaker(), 0).levels[std::to_string(player + 1)];
    }
    // Clears every band flag of the sector record, so that every player is heard there.
    void HearAllIn(int record) {
        std::fill(std::begin(Sectors[record].bandFlags), std::end(Sectors[record].bandFlags), 0);
    }

    // The order of these members matters: `root` is initialised from `temp`, and `inRoot` is
    // destroyed before the folder it works in.
    testsupport::TempFolder temp{"band-test"};
    const fs::path root = temp.Path();
    std::optional<testsupport::WorkingFolder> inRoot;
};

TEST_F(BandTest, SizeComesFromRandModFour) {
    // Remainders 0 and 1 both give a band of three, so three is drawn twice as often as four or
    // five.
    const int sizes[4] = {3, 3, 4, 5};
    const char* folders[] = {"three", "three", "four", "five"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        FreshBand(SeedFor(4, r));
        EXPECT_EQ(BandSize, sizes[r]);
        EXPECT_EQ(LoadedSourceCount, sizes[r]);
        const auto pairs = Sound.Calls("AddSlotWavePair");
        ASSERT_EQ(static_cast<int>(pairs.size()), sizes[r]);
        for (int p = 0; p < sizes[r]; ++p) {
            // The folder follows the size and the files count from 1: remainder 2 gives
            // UMV\Wave\bands\four\1.wav up to 4.wav.
            EXPECT_EQ(pairs[p].text, std::string("UMV\\Wave\\bands\\") + folders[r] + "\\" +
                                         std::to_string(p + 1) + ".wav");
            EXPECT_EQ(pairs[p].flag, 0) << "no wet half";
            EXPECT_EQ(Voice(p), std::make_pair(0.0f, 0.5f));
            EXPECT_NE(BandMarkers[p].clump, nullptr);
            EXPECT_EQ(BandPlayers[p].state, kBandPlayerWaiting);
            EXPECT_EQ(BandPlayers[p].radius, 60.0f);
            EXPECT_EQ(BandPlayers[p].pickupDistance, 4.0f);
        }
        EXPECT_TRUE(Sound.Slot(Speaker(), 0).playing);
        EXPECT_TRUE(Sound.Slot(Speaker(), 0).looping);
    }
    // A band already chosen is kept.
    Sound.Clear();
    // The last round left a band of five; a second setup must report success without a single
    // sound call.
    EXPECT_EQ(SetupBand(), 1);
    EXPECT_EQ(BandSize, 5);
    EXPECT_TRUE(Sound.calls.empty());
}

TEST_F(BandTest, SpotsAreNeverRepeatedAndClearTheirSectorsFlags) {
    bool sawRedraw = false;
    for (long long seed = 0; seed < 60; ++seed) {
        SCOPED_TRACE(seed);
        FreshBand(seed);
        // The draws as the rule makes them: a repeated spot is drawn again.
        std::srand(static_cast<unsigned>(seed));
        // The first number of the seed goes to the band's size. Leaving it out would shift every
        // spot by one draw.
        std::rand();
        std::set<int> expected;
        for (int p = 0; p < BandSize; ++p) {
            int b = std::rand() % 10;
            while (expected.count(b) != 0) {
                sawRedraw = true;
                b = std::rand() % 10;
            }
            expected.insert(b);
            ASSERT_EQ(SpotOf(p), b);
            const ps::Vector3 marker = BandMarkers[p].clump->GetFrame()->GetMatrix().pos;
            EXPECT_EQ(marker, kBandSpots[b].position);
            const BandSpot& spot = kBandSpots[b];
            for (int record = 0; record < kSectorCount; ++record) {
                // A spot lists the sector records where its player can be heard. The player's flag
                // must be 0 in those and still 1, from FreshBand, in the others.
                const bool listed = std::find(spot.sectors, spot.sectors + spot.sectorCount,
                                              record) != spot.sectors + spot.sectorCount;
                EXPECT_EQ(Sectors[record].bandFlags[p], listed ? 0 : 1) << record;
            }
        }
    }
    // Makes sure the seeds really reached the redraw; otherwise the test could pass without trying
    // it.
    EXPECT_TRUE(sawRedraw);
}

TEST_F(BandTest, PlayerAtSpotNineIsHeardAndCollectedOnlyInSectorsFourteenAndFifteen) {
    long long seed = 0;
    for (;; ++seed) {
        FreshBand(seed);
        // Spot nine in the test's name is index 8. Seeds are tried until player 0 is drawn there.
        if (SpotOf(0) == 8) {
            break;
        }
    }
    // The camera stays on the spot for the whole test, so the sector alone decides whether the
    // player is heard and collected.
    PutCamera(kBandSpots[8].position);
    for (int sector : {13, 16, 20, 0}) {
        SCOPED_TRACE(sector);
        CurrentSector = sector;
        // A volume above 0 shows that leaving the sectors silences at once: a single step of 0.1 s
        // must end at 0.
        BandPlayers[0].currentVolume = 0.3f;
        UpdateBandPlayers(BandSize, 0.1f);
        EXPECT_EQ(BandPlayers[0].excluded, 1);
        EXPECT_EQ(BandPlayers[0].currentVolume, 0.0f);
        EXPECT_EQ(Voice(0), std::make_pair(0.0f, 0.0f));
        EXPECT_EQ(BandPlayers[0].state, kBandPlayerWaiting);
    }
    CurrentSector = 14;
    // At least 1, because other players may be heard in this sector as well.
    EXPECT_GE(UpdateBandPlayers(BandSize, 0.5f), 1);
    EXPECT_EQ(BandPlayers[0].excluded, 0);
    EXPECT_EQ(BandPlayers[0].state, kBandPlayerCollected);
}

TEST_F(BandTest, SectorWithoutARecordCountsAsNoSector) {
    FreshBand(1);
    // Standing on player 0 rules out distance as the reason why nothing is heard or collected.
    PutCamera({BandPlayers[0].x, BandPlayers[0].y, BandPlayers[0].z});
    for (int sector : {50, 51, -1, -7}) {
        SCOPED_TRACE(sector);
        CurrentSector = sector;
        EXPECT_EQ(UpdateBandPlayers(BandSize, 0.1f), 0);
        for (int p = 0; p < BandSize; ++p) {
            EXPECT_EQ(BandPlayers[p].excluded, 1);
        }
        EXPECT_EQ(BandPlayers[0].state, kBandPlayerWaiting);
    }
}

TEST_F(BandTest, CollectionPromptsCountTheMissingForBandsOfThreeFourAndFive) {
    const std::vector<std::string> expected[] = {
        {"instmiss02", "instmiss01", "allinst"},
        {"instmiss03", "instmiss02", "instmiss01", "allinst"},
        {"instmiss04", "instmiss03", "instmiss02", "instmiss01", "allinst"},
    };
    // Remainders 0, 2 and 3 give bands of three, four and five; 1 would repeat the three.
    for (int r : {0, 2, 3}) {
        FreshBand(SeedFor(4, r));
        SCOPED_TRACE(BandSize);
        HearAllIn(CurrentSector);
        ps::World* walk = BuildWorld("world\nfloor 0 0 1 1 0 1\n");
        WalkWorld = walk;
        for (int p = 0; p < BandSize; ++p) {
            // The markers are put into a world so that the check for a null GetWorld below can
            // show that collecting takes them out.
            walk->AddClump(BandMarkers[p].clump);
        }
        // Collect them in reverse order.
        for (int p = BandSize - 1; p >= 0; --p) {
            // Counts the collections so far: in a band of four, player 3 comes first with n = 0
            // and player 0 last with n = 3.
            const int n = BandSize - 1 - p;
            // A prompt is dropped while another plays, so the last one has to count as finished
            // before the next player is collected.
            Sound.promptPlaying = false;
            // One unit off along each axis is about 1.73 away, inside the pickup distance of 4.
            PutCamera({BandPlayers[p].x + 1.0f, BandPlayers[p].y + 1.0f, BandPlayers[p].z + 1.0f});
            UpdateBandPlayers(BandSize, 0.1f);
            ASSERT_EQ(LastCollectedIndex, n);
            EXPECT_EQ(GameState[kGameCollectionOrder + n], p);
            EXPECT_EQ(BandPlayers[p].state, kBandPlayerCollected);
            EXPECT_EQ((ps::Vector3{BandPlayers[p].x, BandPlayers[p].y, BandPlayers[p].z}),
                      kStageSpots[n]);
            EXPECT_EQ(BandMarkers[p].clump->GetFrame()->GetMatrix().pos, kStageSpots[n]);
            EXPECT_EQ(BandMarkers[p].clump->GetWorld(), nullptr);
            EXPECT_EQ(Voice(p), std::make_pair(0.0f, 0.0f));
        }
        std::vector<std::string> heard;
        for (const std::string& prompt : Sound.prompts) {
            // Cuts folder and extension off: in UMV\Wave\speak\instmiss04.wav the last backslash
            // is at 14 and the length is 29, so 29 - 4 - 14 - 1 = 10 characters remain,
            // "instmiss04".
            heard.push_back(
                prompt.substr(prompt.rfind('\\') + 1, prompt.size() - 4 - prompt.rfind('\\') - 1));
        }
        // Maps the remainders 0, 2 and 3 to rows 0, 1 and 2.
        const std::vector<std::string>& want = expected[r == 0 ? 0 : r - 1];
        EXPECT_EQ(heard, want);
        EXPECT_FALSE(Sound.Slot(Speaker(), 0).playing) << "the complete band stops";
        WalkWorld = nullptr;
    }
}

TEST_F(BandTest, TwoCollectionsInOneFrameTakeTheNextStageSpots) {
    FreshBand(SeedFor(4, 3));
    HearAllIn(CurrentSector);
    const ps::Vector3 here = kBandSpots[0].position;
    for (int p : {1, 3}) {
        // Players 1 and 3 get the same place, in the record and in the marker's frame alike, as
        // the two hold their positions separately.
        BandPlayers[p].x = here.x;
        BandPlayers[p].z = here.z;
        BandMarkers[p].clump->GetFrame()->GetMatrix().pos = here;
    }
    PutCamera(here);
    UpdateBandPlayers(BandSize, 0.1f);
    // Index 1 means two collected. The lower player number takes the first stage spot.
    EXPECT_EQ(LastCollectedIndex, 1);
    EXPECT_EQ(GameState[kGameCollectionOrder + 0], 1);
    EXPECT_EQ(GameState[kGameCollectionOrder + 1], 3);
    EXPECT_EQ(BandMarkers[1].clump->GetFrame()->GetMatrix().pos, kStageSpots[0]);
    EXPECT_EQ(BandMarkers[3].clump->GetFrame()->GetMatrix().pos, kStageSpots[1]);
    EXPECT_EQ(Sound.prompts, (std::vector<std::string>{"UMV\\Wave\\speak\\instmiss04.wav"}))
        << "the second prompt is dropped while the first plays";
}

TEST_F(BandTest, CollectedPlayerStaysSilentUntilTheFinaleFades) {
    FreshBand(SeedFor(4, 0));
    HearAllIn(CurrentSector);
    PutCamera({BandPlayers[0].x, BandPlayers[0].y, BandPlayers[0].z});
    UpdateBandPlayers(BandSize, 0.1f);
    ASSERT_EQ(BandPlayers[0].state, kBandPlayerCollected);
    Sound.calls.clear();
    for (int i = 0; i < 5; ++i) {
        // Five steps of 0.5 s would show in the sound calls if a collected player still faded.
        FadeBandPlayer(0, 0.5f);
    }
    EXPECT_TRUE(Sound.calls.empty());

    // The rest of the band is collected: the first complete frame sets the finale's fades.
    for (int p = 1; p < BandSize; ++p) {
        PutCamera({BandPlayers[p].x, BandPlayers[p].y, BandPlayers[p].z});
        UpdateBandPlayers(BandSize, 0.1f);
    }
    ASSERT_EQ(LastCollectedIndex + 1, BandSize);
    // The update that collects the last player does not set the finale yet; the next one does.
    EXPECT_EQ(BandFinaleSet, 0);
    UpdateBandPlayers(BandSize, 0.1f);
    EXPECT_EQ(BandFinaleSet, 1);
    for (int p = 0; p < BandSize; ++p) {
        EXPECT_EQ(BandPlayers[p].excluded, 1);
        EXPECT_EQ(BandPlayers[p].fadeInTime, 8.0f);
        EXPECT_EQ(BandPlayers[p].targetVolume, 1.0f);
    }
    // Once the game frame lets them in again, the collected players fade in over 8 s.
    for (int p = 0; p < BandSize; ++p) {
        // The test takes the game frame's part here, since UpdateBandPlayers leaves the players
        // excluded when it sets the finale.
        BandPlayers[p].excluded = 0;
        BandPlayers[p].fadeInElapsed = 0.0f;
    }
    PutCamera(kStageSpots[0]);
    UpdateBandPlayers(BandSize, 2.0f);
    // 2 s of an 8 s fade towards 1.0 gives 2 / 8 = 0.25.
    EXPECT_FLOAT_EQ(BandPlayers[0].currentVolume, 0.25f);
    EXPECT_EQ(Voice(0), std::make_pair(0.0f, 0.25f));
}

TEST_F(BandTest, TestSettingFixesTheBandWhenNoSeedIsGiven) {
    const unsigned seed = SeedFor(4, 3);
    FreshBand(seed);
    std::vector<float> spots;
    for (int p = 0; p < BandSize; ++p) {
        // The x positions serve as a fingerprint of the draw, to be compared with the band made
        // from the setting.
        spots.push_back(BandPlayers[p].x);
    }
    platform::system::UseMemorySettings().Set(kBandSeedKey, kBandSeedValue, std::to_string(seed));
    FreshBand(-1);
    // Reset before the assertion below, so that a failure there cannot leave the seed setting to
    // later tests.
    platform::system::SetSettingsBackend(nullptr);
    ASSERT_EQ(BandSize, 5);
    for (int p = 0; p < BandSize; ++p) {
        EXPECT_EQ(BandPlayers[p].x, spots[p]);
    }
}

TEST_F(BandTest, NoBandNoUpdate) {
    // Zero and the negative "no band" mark are both refused before any sound call.
    for (int size : {0, -5}) {
        EXPECT_EQ(UpdateBandPlayers(size, 0.1f), 0);
    }
    EXPECT_TRUE(Sound.calls.empty());
}

} // namespace
