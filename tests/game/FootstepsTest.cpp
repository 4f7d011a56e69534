/*
 * Checks the footstep sounds: where their speakers stand, when a step is due, which foot plays and
 * what silences the other one. UpdateFootsteps takes its inputs from globals such as
 * FloorMaterial, the key flags, the camera and GameClockSeconds, and its effects are read from the
 * speakers' frames and the calls recorded by Sound. The floor material picks both the speaker line
 * and the record and slot of the step sound. Timing depends on the clock being stored after the
 * update, which Frame imitates.
 */
#include "game/Footsteps.h"

#include "game/records.h"
#include "tests/game/RulesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ps = platform::scene;
using rulestest::Sound;

namespace {

class FootstepsTest : public rulestest::RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        // The four step sets with their four speakers each; the buffers on speaker 0.
        const int slots[4] = {3, 1, 2, 2};
        // Each record gets its own number of filled slots, enough for the highest slot used below:
        // tiles in the big hall need slot 2 of record 0, gravel slot 1 of record 3. All speakers
        // start at the same point, so any slide is visible.
        for (int record = 0; record < 4; ++record) {
            for (int place = 0; place < 4; ++place) {
                PlayerSounds[record].speakers[place].clump = MakeSpeaker({-1.0f, -1.0f, -1.0f});
            }
            for (int slot = 0; slot < slots[record]; ++slot) {
                Sound.Fill(Speaker(record, 0), slot);
            }
        }
    }
    ps::Clump* Speaker(int record, int place) { return PlayerSounds[record].speakers[place].clump; }
    ps::Vector3 SpeakerAt(int record, int place) {
        return Speaker(record, place)->GetFrame()->GetMatrix().pos;
    }
    // One frame of the game at nowMs: the footsteps read the clock the previous frame stored.
    void Frame(std::uint32_t nowMs) {
        // The update comes before the clock is stored, so a step falls one frame after the clock
        // passes its limit. Swapping the two lines would move the expected step times.
        UpdateFootsteps(nowMs);
        GameClockSeconds = static_cast<float>(nowMs) * 0.001f;
    }
    std::vector<std::string> Steps() {
        std::vector<std::string> names;
        // The text of a play call is the name of the buffer played: "2" for the right foot, "1"
        // for the left.
        for (const auto& call : Sound.Calls("PlaySlotSoundAndCommit")) {
            names.push_back(call.text);
        }
        return names;
    }
};

TEST_F(FootstepsTest, SpeakersSlideToTheNearestPointOfTheirWholeLines) {
    // Each row gives a floor, a listener and the spot expected for one speaker of one record. The
    // line is not cut off at its end points, and the third row shows that the lower limit on x
    // belongs to the first speaker alone: the second one goes to 382.16.
    struct {
        const char* what;
        int material;
        ps::Vector3 listener;
        int record;
        int place;
        float x;
        float z;
    } cases[] = {
        {"beyond the line's first point", 84, {400.0f, 3.0f, 270.0f}, 1, 0, 398.22048f, 262.68421f},
        {"the first of four kept at x 391.611 or above",
         88,
         {380.0f, 4.0f, 280.0f},
         0,
         0,
         391.611f,
         278.06372f},
        {"the second of four is not held",
         88,
         {380.0f, 4.0f, 280.0f},
         0,
         1,
         382.16338f,
         292.44184f},
        {"a row without a step group moves two speakers",
         109,
         {480.0f, 1.0f, 300.0f},
         1,
         1,
         480.82513f,
         300.03744f},
        {"its first speaker", 109, {480.0f, 1.0f, 300.0f}, 1, 0, 485.79527f, 299.13243f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FloorMaterial = c.material;
        PutCamera(c.listener);
        UpdateFootsteps(0);
        const ps::Vector3 at = SpeakerAt(c.record, c.place);
        EXPECT_NEAR(at.x, c.x, 2e-3f);
        EXPECT_FLOAT_EQ(at.y, c.listener.y) << "at the listener's height";
        EXPECT_NEAR(at.z, c.z, 2e-3f);
    }
    // A material without a line of its own leaves every speaker where it stood.
    for (int material : {85, 87, 101, 200}) {
        SCOPED_TRACE(material);
        // Taken before the camera jumps to the origin, so a speaker that wrongly followed the
        // listener would show a difference.
        const ps::Vector3 before = SpeakerAt(1, 0);
        FloorMaterial = material;
        PutCamera({0.0f, 0.0f, 0.0f});
        UpdateFootsteps(0);
        EXPECT_EQ(SpeakerAt(1, 0), before);
    }
}

TEST_F(FootstepsTest, NearestPointOfADegenerateLineIsItsPoint) {
    // Both ends are equal, so the line has no direction and its squared length is zero. Projecting
    // onto it would divide by that zero; the function has to return the point itself.
    const StepSegment point{{1.0f, 2.0f}, {1.0f, 2.0f}};
    const ps::Vector2 nearest = NearestPointOnLine(point, {5.0f, 5.0f});
    EXPECT_EQ(nearest.x, 1.0f);
    EXPECT_EQ(nearest.y, 2.0f);
}

TEST_F(FootstepsTest, StepsAlternateFromTheRightFootEveryIntervalWhileAKeyIsHeld) {
    FloorMaterial = 18; // tiles: record 0, slot 0
    WalkKeyHeld = 1;
    std::vector<std::uint32_t> stepTimes;
    // Frames are 20 ms apart. At 880 the stored clock is 0.86, still within 0.868 s of the start;
    // at 900 it is 0.88 and the first step plays. That step is stamped 0.9, so the next needs a
    // clock above 1.768, which the frame at 1800 is the first to see.
    for (std::uint32_t now = 0; now <= 4000; now += 20) {
        Sound.Slot(Speaker(0, 0), 0).playing = false; // each step is shorter than a frame here
        const std::size_t before = Sound.Calls("PlaySlotSoundAndCommit").size();
        Frame(now);
        if (Sound.Calls("PlaySlotSoundAndCommit").size() > before) {
            stepTimes.push_back(now);
        }
    }
    EXPECT_EQ(Steps(), (std::vector<std::string>{"2", "1", "2", "1"}));
    // A step is due once the clock of the previous frame is more than 0.868 s past the last.
    EXPECT_EQ(stepTimes, (std::vector<std::uint32_t>{900, 1800, 2700, 3600}));
    for (const auto& call : Sound.Calls("PlaySlotSoundAndCommit")) {
        EXPECT_EQ(call.clump, Speaker(0, 0));
        EXPECT_EQ(call.slot, 0);
        EXPECT_EQ(call.flag, 0) << "not looped";
    }
    // One position call per step: the buffers are reused, so each step sets the play position
    // again.
    EXPECT_EQ(Sound.Calls("SetSlotPlayPositionAndCommit").size(), 4u);
    EXPECT_FLOAT_EQ(LastStepTime, 3.6f);

    WalkKeyHeld = 0;
    Sound.calls.clear();
    for (std::uint32_t now = 4000; now <= 8000; now += 20) {
        Frame(now);
    }
    EXPECT_TRUE(Steps().empty()) << "no new steps once the key is released";
}

TEST_F(FootstepsTest, EachStepSilencesTheOtherFootsVoicesFirst) {
    // Odd names belong to the left foot and even names to the right. The table lists the pairs in
    // the order their volumes must be set, left before right within each pair, so the old foot is
    // silent before the new one sounds.
    struct {
        const char* what;
        int material;
        int record;
        int slot;
        std::vector<std::string> order; // the pair names of SetSlotPairVolumes, in order
    } cases[] = {
        {"road, one pair", 75, 2, 0, {"1", "2"}},
        {"gravel, two pairs", 78, 3, 1, {"1", "2", "3", "4"}},
        {"tiles in the big hall, four pairs", 96, 0, 2, {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    // The two volumes differ, so mixing them up would show. They are set on record 0 only, yet the
    // expected levels are the same for records 2 and 3.
    PlayerSounds[0].stepVolumeRight2D = 0.25f;
    PlayerSounds[0].stepVolumeRight3D = 0.75f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sound.calls.clear();
        LastStepTime = 0.0f;
        // Each row must start with the right foot, since the step of the row before has swapped
        // these flags. The clock of 1 s below, against a last step at 0, makes the step due at
        // once.
        LeftStepNext = 0;
        RightStepNext = 1;
        FloorMaterial = c.material;
        TurnKeyHeld = 1; // turning on the spot steps too
        GameClockSeconds = 1.0f;
        UpdateFootsteps(1000);
        const auto levels = Sound.Calls("SetSlotPairVolumes");
        ASSERT_EQ(levels.size(), c.order.size());
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].clump, Speaker(c.record, 0));
            EXPECT_EQ(levels[i].slot, c.slot);
            EXPECT_EQ(levels[i].text, c.order[i]);
            // The index counts from 0, so odd positions hold the even names: position 1 is pair
            // "2", the right foot.
            const bool rightFoot = i % 2 == 1;
            EXPECT_EQ(levels[i].a, rightFoot ? 0.25f : 0.0f);
            EXPECT_EQ(levels[i].b, rightFoot ? 0.75f : 0.0f);
        }
        EXPECT_EQ(Steps(), (std::vector<std::string>{"2"}));
    }
}

TEST_F(FootstepsTest, StepWaitsWhileThePreviousStillSoundsAndUnknownFloorsAreSilent) {
    FloorMaterial = 27;
    WalkKeyHeld = 1;
    // The first frame only stores the clock; the second reads 1.0 and plays the right step.
    Frame(1000);
    Frame(1000);
    ASSERT_EQ(Steps().size(), 1u);
    Frame(3000);
    // Two seconds after the last step the next one is due, but the slot is still playing. The step
    // is held back, not skipped: once the slot stops, the left foot follows.
    Frame(3020);
    EXPECT_EQ(Steps().size(), 1u) << "the right step still sounds";
    Sound.Slot(Speaker(0, 0), 0).playing = false;
    Frame(3040);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"2", "1"}));

    FloorMaterial = 109; // pavement lines, no step group
    Sound.calls.clear();
    Frame(6000);
    // The interval has passed and the key is held, so the silence comes from the floor alone.
    Frame(6020);
    EXPECT_TRUE(Steps().empty());
}

} // namespace
