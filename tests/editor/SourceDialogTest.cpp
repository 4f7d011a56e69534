/*
 * Runs the sound source dialog from a script and checks what it shows, what it stores and what it
 * sends to the engine. A test queues actions on `script`, then calls OpenSourceDialog, which plays
 * them and returns once the dialog has closed. Shown gives the controls as they were at opening,
 * Ended as they were at closing. The effects are read from the global SoundSources table and from
 * the engine's log, which Take hands over and empties, so calls made while preparing a test have
 * to be drained before the dialog opens.
 */
#include "editor/SourceDialog.h"

#include "editor/EditorCommon.h"
#include "editor/Picking.h"
#include "game/ClumpName.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "tests/editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace editortest {
namespace {

namespace ps = platform::scene;
using platform::dialog::ScriptedBackend;

// The index also shows up in the dialog title, which starts with "3 - " for this record.
constexpr int kRecord = 3;
constexpr char kMono[] = "UMV\\Wave\\mono.wav";
// Items of the listing of "UMV\Wave\": bil1, bil2, bil3, broken, mono, stereo.
constexpr int kBrokenItem = 3;
constexpr int kMonoItem = 4;
constexpr int kStereoItem = 5;

// Fixture with one speaker clump, bound to record kRecord and picked, but still without a sound.
class SourceDialogTest : public EditorTest {
protected:
    // The base SetUp comes first because AddSpeaker needs what it prepares. Binding the record and
    // picking the same clump is what lets OpenSourceDialog find record 3.
    void SetUp() override {
        EditorTest::SetUp();
        speaker = AddSpeaker({2.0f, 0.0f, 5.0f});
        SoundSources[kRecord].clump = speaker;
        PickedClump = speaker;
    }
    // A source that already has its sound: mono.wav looping, the record set up.
    void SetUpSource(float fadeInSeconds = 0.5f) {
        // A failed ASSERT leaves just this helper; the calling test goes on with a half-prepared
        // source.
        ASSERT_EQ(LoadSlotSound(speaker, 0, kMono), kSlotDone);
        SetClumpName(speaker, kMono);
        // Minimum distance and roll-off are given to the slot alone and not assigned to the record
        // below, yet the dialog is expected to show them as 2.0 and 1.5.
        SetSlotDistance(speaker, 0, 2.0f, 30.0f, 1.5f);
        StartSlotSound(speaker, 0, 1);
        SoundSource& source = SoundSources[kRecord];
        source.maxDistance = 30.0f;
        source.activeDistance = 12.0f;
        source.fadeInTime = fadeInSeconds;
        source.fadeOutTime = 2.0f;
        source.targetVolume = 0.8f;
        source.pickupDistance = 3.5f;
        source.pickupFlag = 1;
        std::snprintf(source.name, sizeof source.name, "%s", "Fountain");
        // Throws away the log of the calls above, so that a test sees nothing but what the dialog
        // caused.
        engine_->Take();
    }

    ps::Clump* speaker = nullptr;
};

// The speaker of record 3 exists in both cases but is not the pick, so the lookup has to fail on
// the pick itself.
TEST_F(SourceDialogTest, APickThatNoSourceHoldsShowsTheMessageAndNoDialog) {
    struct Case {
        const char* name;
        bool pickSomethingElse;
    } cases[] = {{"a car", true}, {"nothing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A freshly added clump is in no record, which makes it a valid pick that no source holds.
        PickedClump = c.pickSomethingElse ? AddSpeaker({0.0f, 0.0f, 0.0f}) : nullptr;
        OpenSourceDialog();
        EXPECT_FALSE(LastRun().shown);
        EXPECT_EQ(LastRun().result, 0);
        // Exactly one box is expected per case. The second comparison also relies on TakeBoxes
        // having dropped the first case's box.
        EXPECT_EQ(soundtest::TakeBoxes(),
                  std::vector<std::string>{std::string(" | ") + kPickedSourceNotFoundText});
    }
}

TEST_F(SourceDialogTest, OpensOnTheHighestRecordOfThePickWithItsValues) {
    SetUpSource(0.125f);
    // Records 1 and 3 now hold the same clump. The dialog must edit 3, so a search that stopped at
    // the first match from below would fail here.
    SoundSources[1].clump = speaker;
    script->Click(kSourceClose);
    OpenSourceDialog();
    EXPECT_EQ(EditedRecordIndex, kRecord);
    EXPECT_EQ(Shown(kSourceTitle).text, "3 - Settings for sound source.  ");
    // Numbers are shown with one decimal and two trailing blanks: the fade of 0.125 appears as
    // "0.1  ". The name gets no blanks.
    const struct {
        int control;
        const char* text;
    } texts[] = {
        {kSourceFadeIn, "0.1  "},          {kSourceFadeOut, "2.0  "},
        {kSourceActiveDistance, "12.0  "}, {kSourceMinDistance, "2.0  "},
        {kSourceMaxDistance, "30.0  "},    {kSourceRollOff, "1.5  "},
        {kSourcePickupDistance, "3.5  "},  {kSourceName, "Fountain"},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(Shown(t.control).text, t.text) << t.control;
    }
    // The slider runs in hundredths of the volume: 0.8 stands at 80.
    EXPECT_EQ(Shown(kSourceVolume).position, 80);
    EXPECT_EQ(Shown(kSourceVolumeText).text, "80 ") << "the label shows the slider from the start";
    EXPECT_EQ(Shown(kSourceLoop).checked, IsSlotLooping(speaker, 0));
    EXPECT_TRUE(Shown(kSourcePickup).checked);
    // The listing: the folder's WAV files sorted, the clump's own selected.
    const auto& list = Shown(kSourceWavList);
    const std::vector<std::string> expected = {"bil1", "bil2", "bil3", "broken", "mono", "stereo"};
    ASSERT_EQ(list.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.items[i].text, "UMV\\Wave\\" + expected[i] + ".wav  ");
        // The item data repeats the item's index in the sorted list.
        EXPECT_EQ(list.items[i].data, static_cast<long>(i));
    }
    // Item 4 is mono.wav, the name SetUpSource gave the clump.
    EXPECT_EQ(list.selection, 4);
    // Six files are listed and 5 is expected: the value equals the index of the last item.
    EXPECT_EQ(WavListCount, 5);
}

TEST_F(SourceDialogTest, ASourceWithoutSoundShowsZerosAndIsNotChangedBySliding) {
    // A value that sliding to 40 would replace with 0.4, so an unwanted store is noticed.
    SoundSources[kRecord].targetVolume = 0.25f;
    script->Slide(kSourceVolume, 40);
    script->Type(kSourceMinDistance, "7");
    script->Click(kSourceApplyDistances);
    script->Click(kSourceApplyActive);
    script->Click(kSourceLoop);
    script->Click(kSourceClose);
    OpenSourceDialog();
    EXPECT_EQ(Shown(kSourceTitle).text, "3 - Source not assigned any data yet.  ");
    for (int control : {kSourceMinDistance, kSourceMaxDistance, kSourceRollOff,
                        kSourceActiveDistance, kSourceFadeIn, kSourceFadeOut}) {
        // Without a sound the numbers carry one trailing blank, not the two of a filled dialog.
        EXPECT_EQ(Shown(control).text, "0.0 ") << control;
    }
    EXPECT_EQ(Shown(kSourceWavList).selection, 0) << "no name: the first entry";
    // Read at closing, after the slide to 40: the label must not have followed the slider.
    EXPECT_EQ(Ended(kSourceVolumeText).text, "0 ");
    // The test never assigns this field, so -1 is what the record held before. Had Apply worked on
    // the typed text, it would be 7.
    EXPECT_EQ(SoundSources[kRecord].minDistance, -1.0f);
    EXPECT_EQ(SoundSources[kRecord].targetVolume, 0.25f);
    EXPECT_TRUE(engine_->Take().empty());
}

// Every control's effect on the record and the engine, on a source that has its sound.
TEST_F(SourceDialogTest, ControlsActOnTheRecordAndTheBufferAtOnce) {
    // One row per control: `act` queues the user's actions, `record` checks the record afterwards,
    // and `engine` lists the calls that must have reached the sound buffer.
    struct Case {
        const char* name;
        std::function<void(ScriptedBackend&)> act;
        std::function<void(const SoundSource&)> record;
        std::vector<std::string> engine; // entries of the log, in order, without buffer labels
    } cases[] = {
        {"the slider sets the volume",
         [](ScriptedBackend& s) { s.Slide(kSourceVolume, 35); },
         [](const SoundSource& r) { EXPECT_FLOAT_EQ(r.targetVolume, 0.35f); },
         {"SetVolume 0.35"}},
        {"Apply reads the distances; text that is no number is 0",
         [](ScriptedBackend& s) {
             // Typing alone stores nothing; the three texts are read when the Apply button is
             // clicked.
             s.Type(kSourceMinDistance, "2.5");
             s.Type(kSourceMaxDistance, "40");
             s.Type(kSourceRollOff, "abc");
             s.Click(kSourceApplyDistances);
         },
         [](const SoundSource& r) {
             EXPECT_FLOAT_EQ(r.minDistance, 2.5f);
             EXPECT_FLOAT_EQ(r.maxDistance, 40.0f);
             EXPECT_FLOAT_EQ(r.rollOff, 0.0f);
         },
         {"SetDistances 2.5 40 0"}},
        {"the second Apply stores the shown fade of 0.125 as 0.1, and nothing reaches the engine",
         [](ScriptedBackend& s) { s.Click(kSourceApplyActive); },
         [](const SoundSource& r) {
             // The fade started as 0.125 and was shown as "0.1  ". Apply reads the text back, so
             // the rounding ends up in the record although nobody typed anything.
             EXPECT_FLOAT_EQ(r.fadeInTime, 0.1f);
             EXPECT_FLOAT_EQ(r.activeDistance, 12.0f);
         },
         {}},
        {"the loop box restarts the sound, looped when checked and once when not",
         [](ScriptedBackend& s) {
             // Two clicks give both states of the box, and each restart must stop the running
             // sound first.
             s.Click(kSourceLoop);
             s.Click(kSourceLoop);
         },
         [](const SoundSource&) {},
         {"Stop", "Play loop", "Stop", "Play once"}},
        {"Close stores the name and pickup fields; an empty distance is 0",
         [](ScriptedBackend& s) {
             s.Type(kSourceName, "Well");
             s.Click(kSourcePickup);
             // An empty text counts as 0, which replaces the 3.5 from SetUpSource.
             s.Type(kSourcePickupDistance, "");
         },
         [](const SoundSource& r) {
             EXPECT_STREQ(r.name, "Well");
             EXPECT_EQ(r.pickupFlag, 0);
             EXPECT_EQ(r.pickupDistance, 0.0f);
         },
         {}},
        {"choosing a WAV resets the source and starts it looped",
         [](ScriptedBackend& s) { s.Select(kSourceWavList, kStereoItem); },
         [](const SoundSource& r) {
             // These defaults replace the values of SetUpSource, for example 30 as maximum
             // distance and 0.8 as volume.
             EXPECT_FLOAT_EQ(r.maxDistance, 25.5f);
             EXPECT_FLOAT_EQ(r.minDistance, 1.0f);
             EXPECT_FLOAT_EQ(r.rollOff, 0.5f);
             EXPECT_FLOAT_EQ(r.activeDistance, 10.0f);
             EXPECT_FLOAT_EQ(r.fadeInTime, 1.0f);
             EXPECT_FLOAT_EQ(r.fadeOutTime, 1.0f);
             EXPECT_FLOAT_EQ(r.targetVolume, 1.0f);
         },
         {"Stop", "MarkForDelete", "SetDistances 1 25.5 0.5", "Play loop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a newly set up source, so no row sees the changes of the one
        // before.
        SetUpSource(0.125f);
        // This just queues the actions; they run inside OpenSourceDialog below.
        c.act(*script);
        // Name and pickup fields are stored by Close only: Esc first must change nothing.
        script->Cancel();
        script->Click(kSourceClose);
        OpenSourceDialog();
        EXPECT_FALSE(LastRun().exhausted);
        c.record(SoundSources[kRecord]);
        std::vector<std::string> log;
        // Keeps the entries of 3D buffers and cuts off the label up to the first blank: "3d1 Stop"
        // becomes "Stop". The buffer numbers may then differ from row to row.
        for (const std::string& entry : engine_->Take()) {
            if (entry.rfind("3d", 0) == 0) {
                log.push_back(entry.substr(entry.find(' ') + 1));
            }
        }
        // The search goes on from the last hit, so the expected entries must come in this order
        // while other calls may lie between them. After a miss `at` is the end, and the remaining
        // entries are reported too.
        auto at = log.begin();
        for (const std::string& entry : c.engine) {
            at = std::find(at, log.end(), entry);
            EXPECT_NE(at, log.end()) << "missing in order: " << entry;
        }
        // The loop above checks nothing for an empty list, so silence towards the engine needs its
        // own comparison.
        if (c.engine.empty()) {
            EXPECT_EQ(log, std::vector<std::string>{});
        }
        // Discarding the sound logs calls of its own, hence the Take after it; otherwise they
        // would count for the next row.
        DiscardSlotSound(speaker, 0);
        engine_->Take();
    }
}

// Starts from a source without sound, so the values seen at closing can come from nothing but the
// choice of the WAV.
TEST_F(SourceDialogTest, ChoosingAWavShowsTheDefaults) {
    script->Select(kSourceWavList, kMonoItem);
    script->Enter(); // Close is the default button
    OpenSourceDialog();
    EXPECT_EQ(LastRun().result, 0);
    EXPECT_STREQ(GetClumpName(speaker), kMono);
    // The default volume of 1.0 puts the slider at 100.
    EXPECT_EQ(Ended(kSourceVolume).position, 100);
    EXPECT_TRUE(Ended(kSourceLoop).checked);
    const struct {
        int control;
        const char* text;
    } texts[] = {{kSourceMinDistance, "1.0  "}, {kSourceMaxDistance, "25.5  "},
                 {kSourceRollOff, "0.5  "},     {kSourceActiveDistance, "10.0  "},
                 {kSourceFadeIn, "1.0  "},      {kSourceFadeOut, "1.0  "}};
    for (const auto& t : texts) {
        EXPECT_EQ(Ended(t.control).text, t.text) << t.control;
    }
    EXPECT_TRUE(SlotHasSound(speaker, 0));
}

// The name and the defaults are expected even though loading fails; the slot alone stays empty.
TEST_F(SourceDialogTest, AWavThatCannotBeLoadedStillGivesTheDefaultsAndTheName) {
    script->Select(kSourceWavList, kBrokenItem);
    script->Click(kSourceClose);
    OpenSourceDialog();
    EXPECT_FALSE(SlotHasSound(speaker, 0));
    EXPECT_STREQ(GetClumpName(speaker), "UMV\\Wave\\broken.wav");
    EXPECT_FLOAT_EQ(SoundSources[kRecord].maxDistance, 25.5f);
}

TEST_F(SourceDialogTest, ClearAllRemovesEveryClumpAndEmptiesTheRecordsThatUsedThem) {
    SetUpSource();
    // A second clump, referred to by two other tables, shows that clearing goes beyond
    // SoundSources and the picked clump.
    ps::Clump* car = AddSpeaker({5.0f, 0.0f, 5.0f});
    Cars[1].clump = car;
    ReverbPairs[0].firstClump = car;
    ClearAllSoundSources();
    EXPECT_TRUE(world->GetClumps().empty());
    EXPECT_EQ(PickedClump, nullptr);
    EXPECT_EQ(SoundSources[kRecord].clump, nullptr);
    EXPECT_EQ(Cars[1].clump, nullptr);
    EXPECT_EQ(ReverbPairs[0].firstClump, nullptr);
    EXPECT_FLOAT_EQ(SoundSources[kRecord].maxDistance, 30.0f) << "the records keep their values";
    const std::vector<std::string> log = engine_->Take();
    // Both searches start at the beginning, so the test asks that the buffer was stopped and
    // marked, not in which order.
    EXPECT_NE(std::find(log.begin(), log.end(), "3d1 Stop"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "3d1 MarkForDelete"), log.end());
}

} // namespace
} // namespace editortest
