/*
 * Plays scripted input into the sector dialog and checks which record fields it changes, and when.
 * The fixture fills the record of one sector and makes that sector the current one; a test queues
 * its actions, ends them with OK, opens the dialog and reads the result through Record(). The
 * controls differ in when they store: a WAV choice and the volume slider act at once, the fades
 * wait for OK, and the name and the bans each need their own Apply button.
 */
#include "editor/SectorDialog.h"

#include "game/records.h"
#include "tests/editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace editortest {
namespace {

// Sectors count from 1 and records from 0, hence the minus 1 wherever this is used as an index.
constexpr int kSector = 7; // record 6
constexpr char kRain[] = "UMV\\Wave\\sector\\rain.wav";
constexpr char kWind[] = "UMV\\Wave\\sector\\wind.wav";

class SectorDialogTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        AddWav(kRain, 1);
        AddWav(kWind, 1);
        speaker = AddSpeaker({0.0f, 0.0f, 0.0f});
        SectorSettings& sector = Record();
        sector.clump = speaker;
        std::snprintf(sector.name, sizeof sector.name, "%s", "Plaza");
        // Channel 1 has a WAV and a volume but is not enabled, which lets a test tell a channel
        // that is merely filled in from one in use.
        std::snprintf(sector.channelWav[1], sizeof sector.channelWav[1], "%s", kWind);
        sector.fadeTime[0][kFadeIn] = 0.0f;
        sector.fadeTime[0][kFadeOut] = 2.5f;
        sector.fadeTime[1][kFadeIn] = 3.0f;
        sector.targetVolume[1] = 0.5f;
        sector.sourceBans[4] = 1;
        // The last of the 12 pair boxes, so a loop that ended one short would be noticed.
        sector.pairBans[11] = 1;
        CurrentSector = kSector;
    }
    // Built on the constant and not on CurrentSector, so it still gives the prepared record when a
    // test moves the dialog to another sector or to none.
    SectorSettings& Record() { return Sectors[kSector - 1]; }

    platform::scene::Clump* speaker = nullptr;
};

TEST_F(SectorDialogTest, OpensOnThePlayersSectorWithChannelZero) {
    std::snprintf(SoundSources[2].name, sizeof SoundSources[2].name, "%s", "Organ");
    std::snprintf(ReverbPairs[9].name, sizeof ReverbPairs[9].name, "%s", "Hall");
    // A float holds 0.53 as slightly less, so cutting a hundred times that down to a whole number
    // could give 52. The slider must still show 53.
    Record().targetVolume[0] = 0.53f;
    script->Click(kSectorOk);
    OpenSectorDialog();
    // List positions count from 0, so sector 7 is item 6.
    EXPECT_EQ(Shown(kSectorList).selection, kSector - 1);
    ASSERT_EQ(Shown(kSectorList).items.size(), 49u);
    EXPECT_EQ(Shown(kSectorList).items[6].text, "7  ");
    EXPECT_EQ(Shown(kSectorName).text, "Plaza  ");
    EXPECT_EQ(Shown(kSectorFadeIn).text, "4.0 ") << "a fade of 0 shows as 4";
    EXPECT_EQ(Shown(kSectorFadeOut).text, "2.5  ");
    // The stored step of the volume, and the label shows it from the start.
    EXPECT_EQ(Shown(kSectorVolume).position, 53);
    EXPECT_EQ(Shown(kSectorVolumeText).text, "53 ");
    EXPECT_TRUE(Shown(kSectorChannel0).checked);
    EXPECT_EQ(Shown(kSectorWavList).selection, -1) << "channel 0 has no WAV";
    EXPECT_EQ(Shown(kSectorSourceBan0 + 2).text, "Organ");
    // Source boxes are numbered in a row from kSectorSourceBan0, while the ids of the pair boxes
    // are looked up in a table.
    EXPECT_EQ(Shown(kSectorPairBanBoxes[9]).text, "Hall");
    EXPECT_EQ(Shown(kSectorPairBanBoxes[10]).text, "reverbpair10") << "no pair 10";
    EXPECT_TRUE(Shown(kSectorSourceBan0 + 4).checked);
    EXPECT_TRUE(Shown(kSectorPairBanBoxes[11]).checked);
    // OK stores the fades: the 0 shown as 4 comes back as 4.
    EXPECT_FLOAT_EQ(Record().fadeTime[0][kFadeIn], 4.0f);
    EXPECT_STREQ(Record().name, "Plaza") << "OK does not store the name";
}

TEST_F(SectorDialogTest, EachStoreOfTheNameAddsTwoBlanks) {
    // The name is shown with two blanks after it and Apply stores the text as shown, so its length
    // goes from 5 to 7 and then to 9.
    for (const char* expected : {"Plaza  ", "Plaza    "}) {
        script->Click(kSectorApplyBuffer);
        script->Click(kSectorOk);
        OpenSectorDialog();
        EXPECT_STREQ(Record().name, expected);
    }
}

TEST_F(SectorDialogTest, ControlsActOnTheSelectedSectorAndChannel) {
    // Plain function pointers, so the lambdas cannot capture the fixture. The script and the
    // record are handed to them instead.
    struct Case {
        const char* name;
        void (*act)(platform::dialog::ScriptedBackend&);
        void (*check)(const SectorSettings&);
    } cases[] = {
        {"the slider of a channel without a WAV changes nothing",
         [](platform::dialog::ScriptedBackend& s) { s.Slide(kSectorVolume, 30); },
         [](const SectorSettings& r) { EXPECT_EQ(r.targetVolume[0], -1.0f); }},
        {"a channel radio shows its fades and WAV; the slider then sets its volume",
         [](platform::dialog::ScriptedBackend& s) {
             s.Click(kSectorChannel0 + 1);
             // Runs between the click on the radio and the slider moves, so it sees channel 1 just
             // as the switch left it: its WAV is item 1 and its 0.5 stands at 50.
             s.Inspect([](platform::dialog::DialogHandle d) {
                 EXPECT_EQ(platform::dialog::GetDlgItemString(d, kSectorFadeIn), "3.0  ");
                 EXPECT_EQ(platform::dialog::GetComboSelection(d, kSectorWavList), 1);
                 EXPECT_EQ(platform::dialog::GetTrackbarPos(d, kSectorVolume), 50);
                 EXPECT_FALSE(platform::dialog::IsDlgButtonChecked(d, kSectorChannel0));
             });
             s.Slide(kSectorVolume, 80); // channel 1 is not enabled yet
             s.Select(kSectorWavList, 0);
             // Choosing the WAV one step earlier enabled the channel, so this 70 takes effect and
             // is the 0.7 checked below.
             s.Slide(kSectorVolume, 70);
         },
         [](const SectorSettings& r) {
             EXPECT_EQ(r.enabled[1], 1);
             EXPECT_STREQ(r.channelWav[1], kRain);
             EXPECT_FLOAT_EQ(r.targetVolume[1], 0.7f);
         }},
        {"fades typed as 12.5 are read as 12; OK stores them but not the bans",
         [](platform::dialog::ScriptedBackend& s) {
             // Both results fit a reading of the first three characters: "12." gives 12 and "0.2"
             // gives 0.2.
             s.Type(kSectorFadeIn, "12.5");
             s.Type(kSectorFadeOut, "0.25");
             // The click clears box 4 and the next one sets box 39, but Apply is not clicked, so
             // the record must keep its 1 and its 0.
             s.Click(kSectorSourceBan0 + 4);
             s.Click(kSectorSourceBan0 + 39);
         },
         [](const SectorSettings& r) {
             EXPECT_FLOAT_EQ(r.fadeTime[0][kFadeIn], 12.0f);
             EXPECT_FLOAT_EQ(r.fadeTime[0][kFadeOut], 0.2f);
             EXPECT_EQ(r.sourceBans[4], 1);
             EXPECT_EQ(r.sourceBans[39], 0);
         }},
        {"Apply stores all 40 source boxes and 12 pair boxes",
         [](platform::dialog::ScriptedBackend& s) {
             // A click flips a box, so each list gets one ban lifted and one added. Source box 39
             // and pair boxes 0 and 11 sit at the ends of their lists.
             s.Click(kSectorSourceBan0 + 4);
             s.Click(kSectorSourceBan0 + 39);
             s.Click(kSectorPairBanBoxes[0]);
             s.Click(kSectorPairBanBoxes[11]);
             s.Click(kSectorApplyBans);
         },
         [](const SectorSettings& r) {
             EXPECT_EQ(r.sourceBans[4], 0);
             EXPECT_EQ(r.sourceBans[39], 1);
             EXPECT_EQ(r.pairBans[0], 1);
             EXPECT_EQ(r.pairBans[11], 0);
         }},
        {"another sector shows its own record and edits it",
         [](platform::dialog::ScriptedBackend& s) {
             // Item 1 is the record at index 1. The check therefore looks there for the new name
             // and in the prepared record for the old one.
             s.Select(kSectorList, 1);
             s.Type(kSectorName, "Gate");
             s.Click(kSectorApplyBuffer);
         },
         [](const SectorSettings& r) {
             EXPECT_STREQ(r.name, "Plaza");
             EXPECT_STREQ(Sectors[1].name, "Gate");
         }},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework already ran SetUp for the first case and will run TearDown after the
        // last, so only the cases between them need the pair of calls.
        if (!first) {
            // A fresh scene and records for each case.
            TearDown();
            SetUp();
        }
        first = false;
        c.act(*script);
        script->Click(kSectorOk);
        OpenSectorDialog();
        EXPECT_FALSE(LastRun().exhausted);
        c.check(Record());
    }
}

TEST_F(SectorDialogTest, AChosenWavSoundsAtOnceOnTheSectorSpeaker) {
    // Stored before the WAV is chosen, because choosing starts the sound with the volume found in
    // the record.
    Record().targetVolume[2] = 0.4f;
    script->Click(kSectorChannel0 + 2);
    script->Select(kSectorWavList, 0);
    script->Click(kSectorOk);
    OpenSectorDialog();
    std::vector<std::string> log;
    for (const std::string& entry : engine_->Take()) {
        log.push_back(entry);
    }
    // The order matters: the volume is set before the play call, so the sound does not begin at
    // another level, and the commit comes last.
    const std::vector<std::string> expected = {"plain1 SetVolume 0.4", "plain1 Play loop",
                                               "commit"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Record().enabled[2], 1);
    EXPECT_STREQ(Record().channelWav[2], kRain);
}

TEST_F(SectorDialogTest, AWavChosenWithNoChannelCheckedShowsTheErrorAndChangesNothing) {
    // Clicking radio buttons leaves one of them checked, so the script has to force this state.
    script->ForceCheck(kSectorChannel0, false);
    script->Select(kSectorWavList, 0);
    script->Click(kSectorOk);
    OpenSectorDialog();
    EXPECT_EQ(soundtest::TakeBoxes(),
              std::vector<std::string>{std::string(" | ") + kNoChannelCheckedText});
    // No channel may be enabled, as an index taken from a search that found none could have landed
    // on one.
    for (int c = 0; c < kSectorChannels; ++c) {
        EXPECT_EQ(Record().enabled[c], 0);
    }
    EXPECT_TRUE(engine_->Take().empty());
}

TEST_F(SectorDialogTest, OutsideEverySectorNothingActsAndOkCloses) {
    // Stands for a player in no sector, so the dialog has no record to work on.
    CurrentSector = -1;
    // A copy and not a reference, or the comparisons at the end would set the record against
    // itself.
    const SectorSettings before = Record();
    script->Slide(kSectorVolume, 30);
    script->Click(kSectorChannel0 + 1);
    script->Type(kSectorName, "Changed");
    script->Type(kSectorFadeIn, "9");
    script->Click(kSectorApplyBuffer);
    script->Click(kSectorSourceBan0);
    script->Click(kSectorApplyBans);
    script->Click(kSectorOk);
    OpenSectorDialog();
    EXPECT_EQ(Shown(kSectorList).selection, -1);
    EXPECT_EQ(LastRun().result, 0);
    EXPECT_FALSE(LastRun().exhausted) << "OK closes the dialog";
    // Goes through all the records and not just the prepared one, since a write with an index of
    // -1 or 0 could land elsewhere in the table.
    for (const SectorSettings& sector : Sectors) {
        EXPECT_EQ(sector.sourceBans[0], 0);
        EXPECT_NE(std::string(sector.name), "Changed");
    }
    EXPECT_STREQ(Record().name, before.name);
    EXPECT_EQ(Record().fadeTime[0][kFadeIn], before.fadeTime[0][kFadeIn]);
    EXPECT_EQ(Record().fadeTime[1][kFadeIn], before.fadeTime[1][kFadeIn]);
    EXPECT_EQ(Record().targetVolume[1], before.targetVolume[1]);
}

} // namespace
} // namespace editortest
