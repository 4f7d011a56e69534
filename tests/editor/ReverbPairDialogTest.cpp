/*
 * Plays scripted user actions into the reverb-pair dialog and checks what the controls showed,
 * what the ReverbPairs record holds afterwards and what the sound engine logged. Actions are
 * queued on the script first and run when OpenReverbPairDialog is called. Shown gives a control as
 * it opened, Ended as it stood at the close. PickedClump decides which record the dialog edits. OK
 * leaves the pick in place and Cancel clears it, so a test that goes on after Cancel has to pick
 * again.
 */
#include "editor/ReverbPairDialog.h"

#include "editor/EditorCommon.h"
#include "editor/Picking.h"
#include "game/DesignFiles.h"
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

// The count of 3 set below just covers records 0 to 2, so this is the last counted one.
constexpr int kPair = 2;
constexpr char kDry[] = "UMV\\Wave\\EA\\dry.wav";
constexpr char kWet[] = "UMV\\Wave\\EA\\wet.wav";
// The listing of "UMV\Wave\EA\": dry.wav, wet.wav.
constexpr int kDryItem = 0;
constexpr int kWetItem = 1;

// Starts each test with a pair that has two speakers but no WAV names and no buffer, the state in
// which OK builds it for the first time.
class ReverbPairDialogTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        AddWav(kDry, 1);
        AddWav(kWet, 2);
        first = AddSpeaker({1.0f, 0.0f, 1.0f});
        second = AddSpeaker({6.0f, 0.0f, 1.0f});
        ReverbPairs[kPair].firstClump = first;
        ReverbPairs[kPair].secondClump = second;
        // The second speaker is picked on purpose: a search that compared only firstClump would
        // not find the record.
        PickedClump = second;
        PickedAtomic = second->GetAtomics().front().get();
        ReverbPairCount = 3;
    }
    // Only queues the choices, so it has to be called before the OK click that needs them and
    // before the dialog opens.
    void ChooseAllWavs() {
        script->Select(kPairWet1List, kWetItem);
        script->Select(kPairDry1List, kDryItem);
        script->Select(kPairWet2List, kWetItem);
        script->Select(kPairDry2List, kDryItem);
    }
    // The pair buffer's log entries without their label.
    std::vector<std::string> PairLog() {
        // Take empties the engine's log, so a second call sees only what was logged since the
        // first.
        std::vector<std::string> log;
        for (const std::string& entry : engine_->Take()) {
            // rfind from position 0 tests for a prefix without searching the rest of the entry.
            if (entry.rfind("pair", 0) == 0) {
                // "pair1 Stop" becomes "Stop". An entry without a blank stays whole, because npos
                // + 1 wraps round to 0.
                log.push_back(entry.substr(entry.find(' ') + 1));
            }
        }
        return log;
    }

    platform::scene::Clump* first = nullptr;
    platform::scene::Clump* second = nullptr;
};

TEST_F(ReverbPairDialogTest, NoPairForThePickShowsTheMessage) {
    // This speaker belongs to no record, so the search for its pair has to fail and the message
    // box takes the place of the dialog.
    PickedClump = AddSpeaker({0.0f, 0.0f, 0.0f});
    OpenReverbPairDialog();
    EXPECT_FALSE(LastRun().shown);
    EXPECT_EQ(soundtest::TakeBoxes(),
              std::vector<std::string>{std::string(" | ") + kPickedPairNotFoundText});
}

TEST_F(ReverbPairDialogTest, APairNeverSetUpShowsTheDefaultsAndOkBuildsIt) {
    ChooseAllWavs();
    script->Slide(kPairMax2D1, 40); // only the label moves before the pair is built
    // Replaces the default of 5 that the control opens with, so the stored 3.0 below must come
    // from the typed text.
    script->Type(kPairMin1, "3");
    script->Click(kPairOk);
    OpenReverbPairDialog();
    EXPECT_EQ(EditedRecordIndex, kPair) << "the second speaker opens the same record";
    EXPECT_EQ(Shown(kPairName).text, "Unknown 2  ");
    for (int slider : {kPairMax2D1, kPairMax3D1, kPairMax2D2, kPairMax3D2}) {
        EXPECT_EQ(Shown(slider).position, 75);
    }
    EXPECT_EQ(Shown(kPairDiffuse1).position, 100);
    const struct {
        int control;
        const char* text;
    } edits[] = {{kPairMin1, "5 "},          {kPairMax1, "100 "}, {kPairRollOff1, "2 "},
                 {kPairMin2, "5 "},          {kPairMax2, "100 "}, {kPairRollOff2, "2 "},
                 {kPairZoneDistance, "10 "}, {kPairFadeIn, "1 "}, {kPairFadeOut, "1 "}};
    for (const auto& e : edits) {
        EXPECT_EQ(Shown(e.control).text, e.text) << e.control;
    }
    // Each label shows its slider from the start, and follows the one moved.
    for (int label : {kPairMax2D1Text, kPairMax3D1Text, kPairMax2D2Text, kPairMax3D2Text}) {
        EXPECT_EQ(Shown(label).text, "75 ") << label;
    }
    EXPECT_EQ(Shown(kPairDiffuse2Text).text, "100 ");
    // Slider 1 was moved to 40 and its label followed, while the label of the untouched slider
    // still reads 75.
    EXPECT_EQ(Ended(kPairMax2D1Text).text, "40 ");
    EXPECT_EQ(Ended(kPairMax3D1Text).text, "75 ");

    const ReverbPair& pair = ReverbPairs[kPair];
    // The first build raises the count from 3 to 4, although record 2 already held its speakers.
    EXPECT_EQ(ReverbPairCount, 4);
    EXPECT_EQ(pair.bufferCreated, 1);
    // Sliders run in hundredths: the position 40 is stored as 0.4 and the untouched 75 as 0.75.
    EXPECT_FLOAT_EQ(pair.voice1Max2D, 0.4f);
    EXPECT_FLOAT_EQ(pair.voice1Max3D, 0.75f);
    EXPECT_FLOAT_EQ(pair.voice1MinDistance, 3.0f);
    EXPECT_FLOAT_EQ(pair.zoneDistance, 10.0f);
    EXPECT_FLOAT_EQ(pair.voice2DiffuseRatio, 1.0f);
    EXPECT_STREQ(pair.name, "Unknown 2  ");
    EXPECT_STREQ(pair.voice1DryWav, kDry);
    EXPECT_STREQ(pair.voice2WetWav, kWet);
    const std::vector<std::string> log = PairLog();
    const std::string added1 = std::string("AddWavePair ") + kDry + " " + kWet + " 1";
    const std::string added2 = std::string("AddWavePair ") + kDry + " " + kWet + " 2";
    // Each entry is looked up on its own, so neither their order nor further entries between them
    // matter to this test.
    for (const std::string& entry :
         {added1, added2, std::string("SetPairLevels 0 0"), std::string("Play loop")}) {
        EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << entry;
    }
    // The pair's buffer hangs on slot 0 of the first speaker, whichever of the two was picked.
    EXPECT_EQ(GetSlotPairBuffer(first, 0) != nullptr, true);
}

TEST_F(ReverbPairDialogTest, ALoadedPairsSlidersActOnTheirVoiceOnly) {
    ReverbPair& pair = ReverbPairs[kPair];
    // Builds the pair once before the cases, since its sliders reach the engine only when a buffer
    // exists. The Take after it drops the entries of the build.
    ChooseAllWavs();
    script->Click(kPairOk);
    OpenReverbPairDialog();
    engine_->Take();
    struct Case {
        int slider;
        int position;
        std::vector<float> expected; // max 2D 1, max 3D 1, max 2D 2, max 3D 2, ratio 1, ratio 2
        // SetPairLevels lists the 3D maximum first and the 2D one second: moving voice 2's 2D
        // slider to 20 gives "0.75 0.2".
        std::vector<std::string> log;
    } cases[] = {
        {kPairMax2D2,
         20,
         {0.75f, 0.75f, 0.2f, 0.75f, 1.0f, 1.0f},
         {"SelectPair 2", "SetPairLevels 0.75 0.2"}},
        {kPairMax3D1,
         60,
         {0.75f, 0.6f, 0.75f, 0.75f, 1.0f, 1.0f},
         {"SelectPair 1", "SetPairLevels 0.6 0.75"}},
        {kPairDiffuse2,
         30,
         {0.75f, 0.75f, 0.75f, 0.75f, 1.0f, 0.3f},
         {"SelectPair 2", "SetPairWetFloor 0.3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        // A moved slider stays in the record, so the values go back to their start. Otherwise the
        // 0.2 of the first row would still stand in the second.
        for (float* value :
             {&pair.voice1Max2D, &pair.voice1Max3D, &pair.voice2Max2D, &pair.voice2Max3D}) {
            *value = 0.75f;
        }
        pair.voice1DiffuseRatio = 1.0f;
        pair.voice2DiffuseRatio = 1.0f;
        // The dialog ends with Cancel, yet the new value is expected in the record: on a loaded
        // pair a slider writes through at once.
        script->Slide(c.slider, c.position);
        script->Click(kPairCancel);
        OpenReverbPairDialog();
        const float got[] = {pair.voice1Max2D, pair.voice1Max3D,        pair.voice2Max2D,
                             pair.voice2Max3D, pair.voice1DiffuseRatio, pair.voice2DiffuseRatio};
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << i;
        }
        // The whole log is compared, so a rebuild of the buffer or a call for the other voice
        // would fail the case.
        EXPECT_EQ(PairLog(), c.log);
        // Cancel on a loaded pair keeps its speakers and only clears the pick.
        EXPECT_EQ(pair.firstClump, first);
        EXPECT_EQ(PickedClump, nullptr);
        EXPECT_EQ(PickedAtomic, nullptr);
        // Cancel cleared the pick, so the next row needs a new one. This time it is the first
        // speaker, which must lead to the same record.
        PickedClump = first;
    }
}

TEST_F(ReverbPairDialogTest, OkOnASetUpPairRebuildsItWithoutCountingItAgain) {
    ReverbPair& pair = ReverbPairs[kPair];
    ChooseAllWavs();
    script->Click(kPairOk);
    OpenReverbPairDialog();
    engine_->Take();
    // The callback runs inside the open dialog at its place in the script, before the OK click.
    // The controls can be asked directly there.
    script->Inspect([](platform::dialog::DialogHandle d) {
        // A pair already set up shows its stored distance with one decimal, unlike the "5 " of a
        // fresh one.
        EXPECT_EQ(platform::dialog::GetDlgItemString(d, kPairMin1), "5.0");
        EXPECT_EQ(platform::dialog::GetComboSelection(d, kPairDry2List), kDryItem);
    });
    script->Click(kPairOk);
    OpenReverbPairDialog();
    EXPECT_EQ(ReverbPairCount, 4);
    const std::vector<std::string> log = PairLog();
    // The old buffer has to be stopped, lose both voices and be released, or it would go on
    // sounding beside its replacement.
    for (const char* entry : {"Stop", "RemovePair 1", "RemovePair 2", "MarkForDelete"}) {
        EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << entry;
    }
    EXPECT_STREQ(pair.name, "Unknown 2    ") << "the name is shown and stored with two blanks";
}

TEST_F(ReverbPairDialogTest, CancelOnAPairTheReaderBuiltKeepsIt) {
    // A design whose pair file says its buffer was never made, as the data set's once did.
    ReverbPair& pair = ReverbPairs[kPair];
    std::snprintf(pair.voice1DryWav, sizeof pair.voice1DryWav, "%s", kDry);
    std::snprintf(pair.voice1WetWav, sizeof pair.voice1WetWav, "%s", kWet);
    std::snprintf(pair.voice2DryWav, sizeof pair.voice2DryWav, "%s", kDry);
    // The copy takes over both speaker pointers. With the count at 1, record 0 is the only pair
    // counted when the design is saved.
    ReverbPairs[0] = pair;
    ReverbPairs[0].bufferCreated = 0;
    ReverbPairCount = 1;
    std::snprintf(DesignName, sizeof DesignName, "%s", "shipped.umv");
    ASSERT_EQ(SaveSoundDesign(), 1);
    ASSERT_TRUE(LoadReverbPairSettings("shipped.umv"));
    ASSERT_EQ(world->GetClumps().size(), 2u) << "the reload replaced the speakers";
    // The file said 0, so the 1 comes from the reader, which built the buffer and recorded that.
    EXPECT_EQ(ReverbPairs[0].bufferCreated, 1);

    // The reload made new speakers, so the pointers kept by the fixture are stale and are taken
    // from the record again.
    first = ReverbPairs[0].firstClump;
    PickedClump = ReverbPairs[0].secondClump;
    script->Click(kPairCancel);
    OpenReverbPairDialog();
    // Cancel deletes the speakers of a pair that was never built. If the flag had stayed 0, this
    // pair would have lost both of its speakers here.
    EXPECT_EQ(ReverbPairs[0].firstClump, first);
    EXPECT_NE(GetSlotPairBuffer(first, 0), nullptr);
    EXPECT_EQ(world->GetClumps().size(), 2u);
    EXPECT_EQ(PickedClump, nullptr);
}

TEST_F(ReverbPairDialogTest, CancelOnAPairNeverBuiltDeletesItsSpeakers) {
    // No WAV is chosen and OK is never clicked, so the pair has no buffer and Cancel takes the
    // branch that deletes both speakers.
    script->Click(kPairCancel);
    OpenReverbPairDialog();
    EXPECT_EQ(ReverbPairs[kPair].firstClump, nullptr);
    EXPECT_EQ(ReverbPairs[kPair].secondClump, nullptr);
    EXPECT_TRUE(world->GetClumps().empty());
    EXPECT_EQ(PickedClump, nullptr);
    // A pair is counted when it is built, so dropping an unbuilt one takes nothing off.
    EXPECT_EQ(ReverbPairCount, 3);
}

} // namespace
} // namespace editortest
