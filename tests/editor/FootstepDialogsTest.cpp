/*
 * Tests the dialogs for footstep sets, step volumes and car volumes against the global
 * PlayerSounds and Cars records. A test fills a record, queues the user's answers, opens the
 * dialog and then checks three things: the controls as shown or ended, the record afterwards, and
 * the engine's log of buffers built or stopped. The set dialog finds its record through the picked
 * speaker, so a record must hold that clump before the dialog opens. Scripted answers must be
 * queued before the call that opens the dialog.
 */
#include "editor/CarVolumeDialog.h"
#include "editor/EditorCommon.h"
#include "editor/Picking.h"
#include "editor/PlayerSoundDialog.h"
#include "editor/SourceDialog.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "tests/editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace editortest {
namespace {

constexpr int kSet = 1;
// The four files share one folder and are listed in this order, so their list selections are 0 to
// 3: left mono, left stereo, right mono, right stereo.
constexpr char kLeftMono[] = "UMV\\Wave\\EA\\l_mono.wav";
constexpr char kLeftStereo[] = "UMV\\Wave\\EA\\l_stereo.wav";
constexpr char kRightMono[] = "UMV\\Wave\\EA\\r_mono.wav";
constexpr char kRightStereo[] = "UMV\\Wave\\EA\\r_stereo.wav";

// Writes the four WAVs, then ties one speaker to set 1 and picks it, so opening the dialog edits
// that set unless a test moves the speaker to another record.
class PlayerSoundDialogTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        for (const char* mono : {kLeftMono, kRightMono}) {
            AddWav(mono, 1);
        }
        for (const char* stereo : {kLeftStereo, kRightStereo}) {
            AddWav(stereo, 2);
        }
        speaker = AddSpeaker({0.0f, 0.0f, 0.0f});
        // The sets outlive a scene: a fresh one for each test.
        PlayerSounds[kSet] = PlayerSound{};
        PlayerSounds[kSet].speakers[0].clump = speaker;
        PickedClump = speaker;
    }
    // The mono names are fixed and only the stereo ones vary, which lets a test name files outside
    // the listed folder. The distances 2, 12 and 1 reappear in the log as "SetDistances 2 12 1",
    // and the 0.35 volume as slider position 35.
    void NameWavs(const char* leftStereo, const char* rightStereo, int record = kSet) {
        PlayerSound& set = PlayerSounds[record];
        std::snprintf(set.leftMonoWav, sizeof set.leftMonoWav, "%s", kLeftMono);
        std::snprintf(set.leftStereoWav, sizeof set.leftStereoWav, "%s", leftStereo);
        std::snprintf(set.rightMonoWav, sizeof set.rightMonoWav, "%s", kRightMono);
        std::snprintf(set.rightStereoWav, sizeof set.rightStereoWav, "%s", rightStereo);
        set.minDistance = 2.0f;
        set.maxDistance = 12.0f;
        set.rollOff = 1.0f;
        set.stepVolumeLeft3D = 0.35f;
    }

    platform::scene::Clump* speaker = nullptr;
};

// The stored names are found in the lists and preselected, so OK needs no choice from the user and
// raises no message box. Building the buffers must not start any sound.
TEST_F(PlayerSoundDialogTest, ASetWhoseWavsAreAllListedConfirmsAtOnce) {
    NameWavs(kLeftStereo, kRightStereo);
    script->Click(kStepOk);
    OpenPlayerSoundDialog();
    EXPECT_EQ(Shown(kStepLeftMonoList).selection, 0);
    EXPECT_EQ(Shown(kStepRightStereoList).selection, 3);
    EXPECT_EQ(Shown(kStepMinDistance).text, "2.0  ");
    EXPECT_EQ(Shown(kStepLeft3D).position, 35);
    EXPECT_TRUE(soundtest::TakeBoxes().empty());
    const std::vector<std::string> log = engine_->Take();
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& e) {
        return e.find("Play") != std::string::npos;
    })) << "the footstep code plays the steps";
}

// Each record has its own layout of slots and voices. Odd voices take the left foot's WAVs and
// even ones the right's: in record 0, voice "3" of slot 1 must log AddWavePair with the left mono
// and left stereo files. Voice "0" has no side of its own, so there the slot decides.
TEST_F(PlayerSoundDialogTest, OkBuildsEachStepBufferOfTheSetWithTheVoicesItsStepsPlay) {
    struct Case {
        int record;
        std::vector<std::vector<std::string>> slots; // the voices built in slots 0, 1, ...
        int keptSlot;                                // a buffer of another floor, or -1
    } cases[] = {
        {0, {{"1", "2"}, {"1", "2", "3", "4"}, {"1", "2", "3", "4", "5", "6", "7", "8"}}, -1},
        {1, {{"1", "2"}}, -1},
        {2, {{"1", "2"}, {"1", "2", "3", "4"}}, -1},
        {3, {{"1", "2", "3", "4"}}, 1}, // the stairs; the gravel keeps its sound
        {5, {{"0"}, {"0"}}, -1},        // no step plays it: left in slot 0, right in slot 1
    };
    // Setup gave the speaker to set 1. It is released so that in each case only the record under
    // test holds it.
    PlayerSounds[kSet].speakers[0].clump = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        PlayerSounds[c.record].speakers[0].clump = speaker;
        NameWavs(kLeftStereo, kRightStereo, c.record);
        std::string kept;
        if (c.keptSlot >= 0) {
            CreateSlotPairBuffer(speaker, c.keptSlot);
            // The label identifies the buffer, so finding the same label after OK proves that the
            // slot wasn't rebuilt.
            kept = engine_->Label(GetSlotBuffer(speaker, c.keptSlot));
        }
        // Drops the entries made while preparing the case, which would otherwise be counted as the
        // dialog's work.
        engine_->Take();
        script->Click(kStepOk);
        OpenPlayerSoundDialog();
        EXPECT_EQ(EditedRecordIndex, c.record);
        const std::vector<std::string> log = engine_->Take();
        for (std::size_t slot = 0; slot < c.slots.size(); ++slot) {
            // Read after OK, because the dialog may have replaced the buffer in this slot during
            // the run.
            const std::string label =
                engine_->Label(GetSlotBuffer(speaker, static_cast<int>(slot)));
            for (const std::string& voice : c.slots[slot]) {
                const bool left = voice == "0" ? slot == 0 : (voice.back() - '0') % 2 == 1;
                for (const std::string& entry :
                     {label + " AddWavePair " + (left ? kLeftMono : kRightMono) + " " +
                          (left ? kLeftStereo : kRightStereo) + " " + voice,
                      label + " SelectPair " + voice, label + " SetDistances 2 12 1"}) {
                    EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << entry;
                }
            }
            // The search above proves that the expected voices are there; this count proves there
            // are no others. The space after the label keeps "pair1" from matching "pair10".
            const auto added = std::count_if(log.begin(), log.end(), [&](const std::string& e) {
                return e.rfind(label + " AddWavePair", 0) == 0;
            });
            EXPECT_EQ(added, static_cast<long>(c.slots[slot].size())) << "slot " << slot;
        }
        if (c.keptSlot >= 0) {
            EXPECT_EQ(engine_->Label(GetSlotBuffer(speaker, c.keptSlot)), kept);
        }
        // Releases the speaker again, or the next case's lookup could find this record.
        PlayerSounds[c.record].speakers[0].clump = nullptr;
    }
}

// Stereo files from a folder that isn't listed can't be preselected. OK then shows a message,
// builds no buffer and clears all four flags in spare, so even the mono files, which were listed,
// have to be chosen again.
TEST_F(PlayerSoundDialogTest, StereoWavsOfAnotherFolderMustBeChosenAgain) {
    NameWavs("UMV\\Wave\\wet\\EA\\l.wav", "UMV\\Wave\\wet\\EA\\r.wav");
    script->Click(kStepOk);
    OpenPlayerSoundDialog();
    EXPECT_EQ(soundtest::TakeBoxes(),
              std::vector<std::string>{std::string(" | ") + kWavsNotChosenText});
    EXPECT_EQ(GetSlotPairBuffer(speaker, 0), nullptr);
    for (int flag : PlayerSounds[kSet].spare) {
        EXPECT_EQ(flag, 0) << "a failed OK clears all four";
    }
    // All four chosen again, the set is built.
    script->Select(kStepLeftMonoList, 0);
    script->Select(kStepLeftStereoList, 1);
    script->Select(kStepRightMonoList, 2);
    script->Select(kStepRightStereoList, 3);
    // Slider positions are hundredths of the volume: 45 is stored as 0.45.
    script->Slide(kStepRight2D, 45);
    script->Type(kStepSetName, "Gravel steps that are long");
    script->Click(kStepOk);
    OpenPlayerSoundDialog();
    EXPECT_TRUE(soundtest::TakeBoxes().empty());
    EXPECT_STREQ(PlayerSounds[kSet].leftStereoWav, kLeftStereo);
    EXPECT_FLOAT_EQ(PlayerSounds[kSet].stepVolumeRight2D, 0.45f);
    EXPECT_STREQ(PlayerSounds[kSet].name, "Gravel steps that are long");
    EXPECT_NE(GetSlotPairBuffer(speaker, 0), nullptr);
}

// On a fresh set the dialog shows default distances instead of the record's. The 0.9 put in the
// record must not reach the slider, which starts at 0. OK still brings one message box, as no WAV
// has been chosen.
TEST_F(PlayerSoundDialogTest, ANewSetShowsTheDefaultDistancesAndSilentSliders) {
    PlayerSounds[kSet].stepVolumeLeft2D = 0.9f;
    script->Click(kStepOk);
    OpenPlayerSoundDialog();
    EXPECT_EQ(Shown(kStepMinDistance).text, "1.0 ");
    EXPECT_EQ(Shown(kStepMaxDistance).text, "10.0 ");
    EXPECT_EQ(Shown(kStepRollOff).text, "5.0 ");
    EXPECT_EQ(Shown(kStepLeft2D).position, 0);
    EXPECT_EQ(soundtest::TakeBoxes().size(), 1u);
}

TEST_F(PlayerSoundDialogTest, EnterDoesNothingAsOkIsNoDefaultButton) {
    script->Enter();
    OpenPlayerSoundDialog();
    // Exhausted means that Enter didn't close the dialog and the script ran out of answers.
    EXPECT_TRUE(LastRun().exhausted);
}

// The picked speaker belongs to set 1, yet this dialog works on set 0 whatever is picked. Each
// volume goes both ways: 0.7 is shown as 70, and sliding to 35 stores 0.35 and updates the label
// before the dialog ends.
TEST_F(PlayerSoundDialogTest, TheStepVolumeSlidersSetTheFirstSet) {
    struct Case {
        int slider;
        int label;
        // A pointer to member lets one loop read and write a different volume field in each case.
        float PlayerSound::*volume;
    } cases[] = {
        {kVolumeLeft2D, kVolumeLeft2DText, &PlayerSound::stepVolumeLeft2D},
        {kVolumeLeft3D, kVolumeLeft3DText, &PlayerSound::stepVolumeLeft3D},
        {kVolumeRight2D, kVolumeRight2DText, &PlayerSound::stepVolumeRight2D},
        {kVolumeRight3D, kVolumeRight3DText, &PlayerSound::stepVolumeRight3D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        PlayerSounds[0].*c.volume = 0.7f;
        script->Slide(c.slider, 35);
        // Enter does close this dialog, unlike the one for the sets.
        script->Enter();
        OpenStepVolumeDialog();
        EXPECT_EQ(Shown(c.slider).position, 70);
        EXPECT_EQ(Shown(c.label).text, "70 ");
        EXPECT_FLOAT_EQ(PlayerSounds[0].*c.volume, 0.35f);
        EXPECT_EQ(Ended(c.label).text, "35 ");
        EXPECT_FALSE(LastRun().exhausted);
    }
}

// The buffers are created in record order, so sets 0 to 3 get the labels pair1 to pair4. Set 1 is
// pair2, which must be missing from the stops. The vectors are compared whole, so the order of the
// stops counts too.
TEST_F(PlayerSoundDialogTest, StepVolumeOkStopsTheStepSpeakersOfSetsZeroTwoAndThree) {
    for (int record : {0, 1, 2, 3}) {
        platform::scene::Clump* clump = AddSpeaker({1.0f * record, 0.0f, 0.0f});
        PlayerSounds[record].speakers[0].clump = clump;
        CreateSlotPairBuffer(clump, 0);
    }
    // Clears what creating the buffers logged, so that only the dialog's own stops are collected.
    engine_->Take();
    script->Click(kVolumeOk);
    OpenStepVolumeDialog();
    std::vector<std::string> stops;
    for (const std::string& entry : engine_->Take()) {
        if (entry.find("Stop") != std::string::npos) {
            stops.push_back(entry);
        }
    }
    EXPECT_EQ(stops, (std::vector<std::string>{"pair1 Stop", "pair3 Stop", "pair4 Stop"}));
}

// Volumes are shown as whole hundredths, cut down and not rounded: 0.456 gives 45, not 46. The
// stored value changes only when its slider moves, so closing the dialog leaves 0.456 as it was.
TEST_F(PlayerSoundDialogTest, CarVolumesShowTheirStepCutDownAndStoreAtOnce) {
    Cars[0].targetVolume = 0.456f;
    Cars[1].targetVolume = 1.0f;
    // As a float, 0.45 lies slightly below 0.45, but it must still show 45 and not fall to 44.
    Cars[2].targetVolume = 0.45f;
    script->Click(kCarVolumeOk);
    OpenCarVolumeDialog();
    const struct {
        int position;
        const char* label;
    } shown[] = {{45, "45 "}, {100, "100 "}, {45, "45 "}};
    // The slider and label ids run consecutively, so adding k reaches the controls of car k.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Shown(kCarVolume0 + k).position, shown[k].position) << k;
        EXPECT_EQ(Shown(kCarVolumeText0 + k).text, shown[k].label) << k;
    }
    EXPECT_FLOAT_EQ(Cars[0].targetVolume, 0.456f) << "opening and closing changes nothing";
    // A position stored reopens at that position.
    script->Slide(kCarVolume0, 53);
    script->Slide(kCarVolume0 + 2, 0);
    script->Enter();
    OpenCarVolumeDialog();
    EXPECT_FLOAT_EQ(Cars[0].targetVolume, 0.53f);
    // Car 1's slider wasn't moved, so its volume must come through unchanged while its neighbours
    // are stored.
    EXPECT_FLOAT_EQ(Cars[1].targetVolume, 1.0f);
    EXPECT_EQ(Cars[2].targetVolume, 0.0f);
    EXPECT_EQ(Ended(kCarVolumeText0).text, "53 ");
    script->Click(kCarVolumeOk);
    OpenCarVolumeDialog();
    EXPECT_EQ(Shown(kCarVolume0).position, 53);
}

} // namespace
} // namespace editortest
