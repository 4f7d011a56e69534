/*
 * Checks the energy a collision costs, the spoken energy levels, the end of the game and the short
 * remarks. Each test sets the GameState entries and timing globals, calls ApplyCollisionEnergy
 * with a hit kind and a time in milliseconds, and then reads the new state and the calls recorded
 * by Sound. Prompts and remarks are tracked separately: prompts collect in Sound.prompts, while
 * remarks go through slot 0 of CollisionClump. Whether one of them still plays affects the next
 * hit, so the tests end sounds by hand.
 */
#include "game/Energy.h"

#include "game/records.h"
#include "tests/game/RulesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rulestest::Sound;

namespace {

class EnergyTest : public rulestest::RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        // Remarks play from this clump, so it has to exist before the first hit.
        CollisionClump = MakeSpeaker({});
    }
    // The remark that started last, or "".
    std::string Remark() {
        // Starting a remark loads its file into the slot, so the latest load names the latest
        // remark.
        const auto loads = Sound.Calls("LoadSlotSound");
        return loads.empty() ? "" : loads.back().text;
    }
};

struct Hit {
    int kind;
    std::uint32_t atMs;
    bool promptEnds; // the test lets the prompt that plays end before this hit
};

// One row: the energy and last announced level before the hits, the hits in time order, then the
// expected state, the prompts in order and the number of remarks.
struct EnergyCase {
    const char* what;
    int energy;
    int announced;
    std::vector<Hit> hits;
    int energyAfter;
    int announcedAfter;
    std::vector<std::string> prompts;
    int remarks;
};

// A paid wall hit takes 2 and a paid car hit takes 5. A level is announced one step at a time:
// from 69 with level 90 spoken, the first car leaves 64 and speaks level 80, the second leaves 59
// and speaks 70, although 59 is already below 60. Energy stops at 0, and a hit that starts a
// prompt adds no remark.
const EnergyCase kEnergyCases[] = {
    {"a wall costs 2 once 1.25 s have passed; the second hit is free",
     100,
     100,
     {{kHitWall, 10000, false}, {kHitWall, 11000, false}},
     98,
     100,
     {},
     2},
    {"walls and cars share one last-hit time: 5 s after a wall a car is free",
     100,
     100,
     {{kHitWall, 10000, false}, {kHitCar, 15000, false}},
     98,
     100,
     {},
     2},
    {"6.5 s after a wall a car costs 5",
     100,
     100,
     {{kHitWall, 10000, false}, {kHitCar, 16500, false}},
     93,
     100,
     {},
     2},
    {"1.2 s is not enough",
     100,
     100,
     {{kHitWall, 10000, false}, {kHitWall, 11200, false}},
     98,
     100,
     {},
     2},
    {"91 and a car: level 90 is spoken and no remark plays",
     91,
     100,
     {{kHitCar, 10000, false}},
     86,
     90,
     {"UMV\\Wave\\speak\\energy01.wav"},
     0},
    {"82 after level 90: a car speaks level 80",
     82,
     90,
     {{kHitCar, 10000, false}},
     77,
     80,
     {"UMV\\Wave\\speak\\energy02.wav"},
     0},
    {"a loss that skips a level leaves the next prompt for later",
     69,
     90,
     {{kHitCar, 10000, true}, {kHitCar, 17000, true}},
     59,
     70,
     {"UMV\\Wave\\speak\\energy02.wav", "UMV\\Wave\\speak\\energy03.wav"},
     0},
    {"10 is not below 10: no level, a remark", 12, 20, {{kHitWall, 10000, false}}, 10, 20, {}, 1},
    {"11 and a wall at level 20: level 10",
     11,
     20,
     {{kHitWall, 10000, false}},
     9,
     10,
     {"UMV\\Wave\\speak\\energy09.wav"},
     0},
    {"2 and a wall: game over once, later hits only remark",
     2,
     10,
     {{kHitWall, 10000, false}, {kHitWall, 12000, true}, {kHitCar, 20000, true}},
     0,
     10,
     {"UMV\\Wave\\speak\\energy11.wav"},
     2},
    {"6 and a car leaves 1; the next car after 6 s ends the game",
     6,
     5,
     {{kHitCar, 10000, true}, {kHitCar, 16100, true}},
     0,
     5,
     {"UMV\\Wave\\speak\\energy11.wav"},
     1},
    {"3 and a wall leaves 1", 3, 5, {{kHitWall, 10000, false}}, 1, 5, {}, 1},
};

TEST_F(EnergyTest, CostsIntervalsLevelsAndTheEnd) {
    for (const EnergyCase& c : kEnergyCases) {
        SCOPED_TRACE(c.what);
        GameState[kGameEnergy] = c.energy;
        GameState[kGameLastEnergyLevel] = c.announced;
        // With the last hit at 0, a first hit at 10000 ms is past both the wall and the car
        // interval, so it is charged.
        LastHitTime = 0.0f;
        // Cleared for each row, since the end of the game is spoken just once and a row that
        // reaches it would silence the next.
        GameOverSpoken = 0;
        Sound.Clear();
        for (const Hit& hit : c.hits) {
            // The prompt must stop before the hit is applied, because a prompt that still sounds
            // suppresses both the next prompt and the remark.
            if (hit.promptEnds) {
                Sound.promptPlaying = false;
                Sound.Slot(CollisionClump, 0).playing = false;
            }
            ApplyCollisionEnergy(hit.kind, hit.atMs);
            // A remark left playing would block the one for the next hit and make the count too
            // low.
            Sound.Slot(CollisionClump, 0).playing = false; // each remark is short
        }
        EXPECT_EQ(GameState[kGameEnergy], c.energyAfter);
        EXPECT_EQ(GameState[kGameLastEnergyLevel], c.announcedAfter);
        EXPECT_EQ(Sound.prompts, c.prompts);
        EXPECT_EQ(static_cast<int>(Sound.Calls("StartSlotSound").size()), c.remarks);
    }
}

TEST_F(EnergyTest, DroppedLevelPromptAdvancesTheLevel) {
    GameState[kGameEnergy] = 11;
    GameState[kGameLastEnergyLevel] = 20;
    // The wall takes 11 down to 9, which is below 10. The level moves to 10 even though its prompt
    // cannot start, so that announcement is lost and not repeated later.
    Sound.promptPlaying = true; // another prompt still plays
    ApplyCollisionEnergy(kHitWall, 10000);
    EXPECT_EQ(GameState[kGameLastEnergyLevel], 10);
    EXPECT_TRUE(Sound.prompts.empty());
}

TEST_F(EnergyTest, RemarkPlaysOnceFromTheContactSpeakerWithItsKindsLevels) {
    struct {
        int kind;
        const char* prefix;
        int count;
        float volume;
    } kinds[] = {
        {kHitWall, "UMV\\Wave\\speak\\wallcoli", 10, 0.7f},
        {kHitCar, "UMV\\Wave\\speak\\carcoli", 3, 1.0f},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.prefix);
        // The files are numbered from 1, so index 0 stays unused and the vector has one extra
        // place.
        std::vector<bool> heard(k.count + 1, false);
        // Up to ten variants share 200 rounds, which gives each one many chances to turn up.
        for (int i = 0; i < 200; ++i) {
            Sound.Clear();
            GameState[kGameEnergy] = 100;
            ApplyCollisionEnergy(k.kind, 0); // within the interval: free, remark only
            const std::string remark = Remark();
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the name begins with the prefix.
            ASSERT_EQ(remark.rfind(k.prefix, 0), 0u) << remark;
            // The conversion stops at the first character that is not a digit, so the file
            // extension after the number does no harm.
            const int n = std::stoi(remark.substr(std::string(k.prefix).size()));
            ASSERT_GE(n, 1);
            ASSERT_LE(n, k.count);
            heard[n] = true;
            // The order matters: the old sound is discarded before the new one is loaded, and
            // distance and volume are set before the start, so the remark never begins with the
            // previous levels.
            EXPECT_EQ(Sound.Ops(), (std::vector<std::string>{"DiscardSlotSound", "LoadSlotSound",
                                                             "SetSlotDistance", "SetSlotVolume",
                                                             "StartSlotSound"}));
            EXPECT_EQ(Sound.Calls("SetSlotDistance")[0].a, 1.0f);
            EXPECT_EQ(Sound.Calls("SetSlotDistance")[0].b, 25.0f);
            EXPECT_EQ(Sound.Calls("SetSlotDistance")[0].c, 1.0f);
            EXPECT_FLOAT_EQ(Sound.Calls("SetSlotVolume")[0].a, k.volume);
            EXPECT_EQ(Sound.Calls("StartSlotSound")[0].flag, 0) << "not looped";
            EXPECT_EQ(Sound.Calls("StartSlotSound")[0].clump, CollisionClump);
        }
        for (int n = 1; n <= k.count; ++n) {
            EXPECT_TRUE(heard[n]) << n;
        }
    }
}

TEST_F(EnergyTest, NoRemarkWhileARemarkOrAPromptSounds) {
    // The first round has a remark playing and no prompt, the second the reverse; either one alone
    // must keep a new remark from loading.
    for (bool remark : {true, false}) {
        Sound.Clear();
        Sound.Fill(CollisionClump, 0);
        Sound.Slot(CollisionClump, 0).playing = remark;
        Sound.promptPlaying = !remark;
        ApplyCollisionEnergy(kHitWall, 0);
        EXPECT_TRUE(Sound.Calls("LoadSlotSound").empty());
    }
    // A kind that is neither wall nor car returns 0 and costs nothing, even at 100 s, when both
    // intervals have long passed.
    EXPECT_EQ(ApplyCollisionEnergy(7, 100000), 0);
    EXPECT_EQ(GameState[kGameEnergy], 100);
}

} // namespace
