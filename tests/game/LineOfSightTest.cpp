/*
 * Checks how a wall between the camera and a reverb pair's first clump decides which of the pair's
 * two voices sounds. The fixture builds a one-wall world and fills in a pair; each test then
 * places the camera, runs UpdateReverbPairSight or asks HasLineOfSight, and reads the result from
 * the pair's sight and the calls and levels that Sound recorded.
 */
#include "game/LineOfSight.h"

#include "game/records.h"
#include "tests/game/RulesFixture.h"

#include <gtest/gtest.h>

namespace ps = platform::scene;
using rulestest::Sound;

namespace {

class LineOfSightTest : public rulestest::RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        // One wall across x = 5 between z = -2 and z = 2.
        ps::World* walk = BuildWorld("world\nwall 5 -2 5 2 0 4 1\n");
        walk->AddCamera(&camera);
    }
    ReverbPair& Pair(int index) {
        ReverbPair& p = ReverbPairs[index];
        p.firstClump = MakeSpeaker({10.0f, 1.0f, 0.0f});
        p.secondClump = MakeSpeaker({20.0f, 1.0f, 30.0f}); // elsewhere: the first decides
        // Also marks the pair as set up: the skip test writes -1 here to undo that.
        p.voice1Max2D = 0.5f;
        p.voice1Current2D = 0.2f;
        p.voice1Current3D = 0.6f;
        p.voice2Current2D = 0.1f;
        p.voice2Current3D = 0.3f;
        Sound.Fill(p.firstClump, 0);
        return p;
    }
    // The two levels of one voice, 3D first and then 2D, so voice 1 at full sight reads {0.6,
    // 0.2}.
    std::pair<float, float> Levels(const ReverbPair& p, const char* voice) {
        return Sound.Slot(p.firstClump, 0).levels[voice];
    }
};

TEST_F(LineOfSightTest, WallBetweenSwitchesToTheSecondVoiceAndBackInOneFrame) {
    ReverbPair& p = Pair(4);
    // The line to the speaker at x = 10 crosses x = 5 halfway: from z = 5 it passes at 2.5, clear
    // of the wall's end at 2, and from z = -1 at -0.5, blocked. From x = 6 the wall is already
    // behind the camera.
    struct {
        ps::Vector3 camera;
        int sight;
        std::pair<float, float> voice1;
        std::pair<float, float> voice2;
    } steps[] = {
        {{0.0f, 1.0f, 0.0f}, 0, {0.0f, 0.0f}, {0.3f, 0.1f}},
        {{0.0f, 1.0f, 5.0f}, 1, {0.6f, 0.2f}, {0.0f, 0.0f}},
        {{0.0f, 1.0f, -1.0f}, 0, {0.0f, 0.0f}, {0.3f, 0.1f}},
        {{6.0f, 1.0f, 0.0f}, 1, {0.6f, 0.2f}, {0.0f, 0.0f}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.camera.z);
        PutCamera(s.camera);
        // Cleared for each step, so that the two calls counted below belong to this update alone.
        Sound.calls.clear();
        UpdateReverbPairSight(&camera, 0.0f);
        EXPECT_EQ(p.sight, s.sight);
        EXPECT_EQ(HasLineOfSight(4, &camera), s.sight);
        EXPECT_EQ(Levels(p, "1"), s.voice1);
        EXPECT_EQ(Levels(p, "2"), s.voice2);
        ASSERT_EQ(Sound.Calls("SetSlotPairVolumes").size(), 2u);
        EXPECT_EQ(Sound.Calls("SetSlotPairVolumes")[0].text, s.sight != 0 ? "1" : "2")
            << "the voice that sounds is set first";
    }
}

TEST_F(LineOfSightTest, PairsNotSetUpBannedOrWithoutTwoClumpsAreSkipped) {
    struct {
        const char* what;
        void (*spoil)(ReverbPair&);
    } cases[] = {
        {"not set up", [](ReverbPair& p) { p.voice1Max2D = -1.0f; }},
        {"banned here", [](ReverbPair& p) { p.banned = 1; }},
        {"no second clump", [](ReverbPair& p) { p.secondClump = nullptr; }},
    };
    PutCamera({0.0f, 1.0f, 0.0f});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sound.Clear();
        ReverbPair& p = Pair(0);
        // The wall blocks this camera position, so an update that did not skip the pair would turn
        // the 1 into 0.
        p.sight = 1;
        c.spoil(p);
        UpdateReverbPairSight(&camera, 0.0f);
        EXPECT_TRUE(Sound.calls.empty());
        EXPECT_EQ(p.sight, 1) << "a skipped pair keeps its last sight";
    }
}

TEST_F(LineOfSightTest, NoLineWithoutAPairOrACamera) {
    Pair(0);
    for (int index : {-1, 10}) {
        EXPECT_EQ(HasLineOfSight(index, &camera), 0);
    }
    EXPECT_EQ(HasLineOfSight(0, nullptr), 0);
    EXPECT_EQ(HasLineOfSight(1, &camera), 0) << "pair 1 has no first clump";
    // The callback reports a hit through its last argument, and must cope with null for the first
    // three.
    int hit = 0;
    EXPECT_EQ(LineHitCallback(nullptr, nullptr, nullptr, 0.5f, &hit), nullptr);
    EXPECT_EQ(hit, 1);
}

} // namespace
