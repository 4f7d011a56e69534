/*
 * Checks that a sound design survives the way to disk and back, mostly by comparing the bytes of
 * whole design files. Save types a name into the scripted dialog and runs it; DesignFiles collects
 * what then lies in the design folders. The record tables are globals shared by all the dialogs,
 * so the tests fill them, save, wipe them, and reload or save again. Each Open call runs the
 * actions queued since the last one, which makes the order of queueing and opening part of every
 * test.
 */
#include "editor/SaveDialog.h"

#include "editor/CarVolumeDialog.h"
#include "editor/EditorCommon.h"
#include "editor/Picking.h"
#include "editor/PlayerSoundDialog.h"
#include "editor/SourceDialog.h"
#include "game/ClumpName.h"
#include "game/DesignFiles.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/system/Clock.h"
#include "platform/system/VirtualClock.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace editortest {
namespace {

namespace fs = std::filesystem;

// All of these must exist before DesignFiles runs, since directory_iterator throws on a folder
// that is not there.
constexpr const char* kDesignFolders[] = {"UMV/Wave",           "UMV/reverbsettings",
                                          "UMV/playersettings", "UMV/pickupsettings",
                                          "UMV/sectorsettings", "UMV/gamesettings"};

class SaveDialogTest : public EditorTest {
protected:
    // Every file of the design folders with its bytes, WAV files left out.
    std::map<std::string, std::string> DesignFiles() const {
        std::map<std::string, std::string> files;
        for (const char* folder : kDesignFolders) {
            // Looks at the folder itself and not below it, so files in subfolders such as
            // UMV/Wave/EA are left out.
            for (const auto& entry : fs::directory_iterator(data_->Root() / folder)) {
                if (entry.is_regular_file() && entry.path().extension() != ".wav") {
                    // The key is the path from the data root, such as "UMV/Wave/ambe_2.umv". The
                    // map sorts its keys, so two snapshots compare equal whatever order the
                    // folders list their files in.
                    files[fs::relative(entry.path(), data_->Root()).string()] =
                        testsupport::ReadFile(entry.path());
                }
            }
        }
        return files;
    }
    // Anything still queued on the script would run before the typed name, so earlier actions must
    // have been played by their own dialog.
    void Save(const std::string& name) {
        script->Type(kSaveName, name);
        script->Click(kSaveSave);
        OpenSaveDialog();
    }
};

TEST_F(SaveDialogTest, ADesignMadeInTheDialogsSavesAndReloadsIntoTheSameFiles) {
    // A source set up in its dialog, and the car volumes.
    platform::scene::Clump* speaker = AddSpeaker({4.0f, 0.0f, -3.0f});
    // Record 0 has to hold the speaker that is picked, because the source dialog finds the record
    // to edit through the pick.
    SoundSources[0].clump = speaker;
    PickedClump = speaker;
    script->Select(kSourceWavList, 4); // mono.wav
    script->Slide(kSourceVolume, 60);
    script->Type(kSourceName, "Fountain");
    script->Click(kSourcePickup);
    script->Type(kSourcePickupDistance, "2.5");
    script->Click(kSourceClose);
    OpenSourceDialog();
    // The controls are numbered in a row, so + 1 is the second car. The position 30 becomes a
    // volume of 0.3.
    script->Slide(kCarVolume0 + 1, 30);
    script->Click(kCarVolumeOk);
    OpenCarVolumeDialog();

    Save("ambe_2.umv");
    EXPECT_STREQ(DesignName, "ambe_2.umv");
    const auto saved = DesignFiles();
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_NE(saved.at("UMV/Wave/ambe_2.umv").find("Fountain"), std::string::npos);

    // Back from the files into an emptied scene, then saved again.
    ClearAllSoundSources();
    // With sources and tables both wiped, the name "Fountain" checked below can only come from the
    // files.
    ResetGameTables();
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);
    // Set to 0 so that the 1 expected after the load is the load's own doing.
    GameState[kGamePlayStarted] = 0;
    LoadDefaultSoundDesign();
    EXPECT_EQ(GameState[kGamePlayStarted], 1);
    EXPECT_EQ(script->Cursors(), (std::vector<bool>{true, false}));
    EXPECT_EQ(world->GetClumps().size(), 1u) << "the reloaded speaker joins the walk world";
    EXPECT_STREQ(SoundSources[0].name, "Fountain");
    // Put back by hand to the 0.3 that the slider gave, or the second save would write another
    // value and the files would differ.
    Cars[1].targetVolume = 0.3f; // the game-value file is written, never read
    Save("ambe_2.umv");
    // Compares names and bytes of all the files, so a value that lost precision on the way through
    // the reader would show.
    EXPECT_EQ(DesignFiles(), saved);
    EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{});
}

TEST_F(SaveDialogTest, EachReloadReplacesTheSpeakersOfTheDesign) {
    // The default design: two sources and a reverb pair.
    for (int index : {0, 1}) {
        platform::scene::Clump* speaker = AddSpeaker({4.0f * index, 0.0f, -3.0f});
        ASSERT_EQ(LoadSlotSound(speaker, 0, soundtest::kMonoWav), kSlotDone);
        SetClumpName(speaker, soundtest::kMonoWav);
        SoundSources[index].clump = speaker;
        SoundSources[index].maxDistance = 20.0f;
    }
    ReverbPair& pair = ReverbPairs[0];
    pair.firstClump = AddSpeaker({1.0f, 0.0f, 5.0f});
    pair.secondClump = AddSpeaker({2.0f, 0.0f, 5.0f});
    std::snprintf(pair.voice1DryWav, sizeof pair.voice1DryWav, "%s", soundtest::kMonoWav);
    std::snprintf(pair.voice2DryWav, sizeof pair.voice2DryWav, "%s", soundtest::kMonoWav);
    ReverbPairCount = 1;
    Save(kDefaultDesignName);
    ClearAllSoundSources();
    ResetGameTables();
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);

    // What sounds from the design: the buffers of the sources and of the pair.
    auto designBuffers = [this] {
        // Looked up anew after each reload, because the speakers and their buffers are then
        // different objects.
        std::vector<std::string> labels;
        for (int index : {0, 1}) {
            labels.push_back(engine_->Label(GetSlotBuffer(SoundSources[index].clump, 0)));
        }
        labels.push_back(engine_->Label(GetSlotBuffer(ReverbPairs[0].firstClump, 0)));
        return labels;
    };
    // Empty in the first pass, when no earlier speakers exist, so the check for released buffers
    // starts with the second.
    std::vector<std::string> before;
    // The first load fills an emptied scene; the next two run over a design that is already
    // loaded, where old speakers could be left behind.
    for (int reload = 0; reload < 3; ++reload) {
        SCOPED_TRACE(reload);
        // Picks a speaker that the reload is about to replace. If the reload kept the pick, it
        // would point at a clump that is gone.
        if (reload > 0) {
            PickedClump = SoundSources[0].clump;
            PickedAtomic = PickedClump->GetAtomics().front().get();
        }
        // Emptied here so that a MarkForDelete counted below belongs to this reload.
        engine_->Take();
        LoadDefaultSoundDesign();
        // Exactly the design's speakers stand in the walk world, each the record's own.
        std::vector<platform::scene::Clump*> expected = {
            SoundSources[0].clump, SoundSources[1].clump, ReverbPairs[0].firstClump,
            ReverbPairs[0].secondClump};
        std::vector<platform::scene::Clump*> clumps = world->GetClumps();
        // Both lists are sorted because the world's order need not follow the records. Equality
        // then also rules out a speaker left over or standing there twice.
        std::sort(expected.begin(), expected.end());
        std::sort(clumps.begin(), clumps.end());
        EXPECT_EQ(clumps, expected);
        // The speakers replaced go silent, and the pick that held one is cleared.
        for (const std::string& label : before) {
            // Exactly one: none would leave the old sound playing, and two would release the same
            // buffer twice.
            EXPECT_EQ(engine_->Entries(label + " MarkForDelete").size(), 1u) << label;
        }
        EXPECT_EQ(PickedClump, nullptr);
        EXPECT_EQ(PickedAtomic, nullptr);
        before = designBuffers();
        for (const std::string& label : before) {
            EXPECT_TRUE(engine_->Entries(label + " MarkForDelete").empty()) << label;
        }
    }
    // The picked source opens its dialog.
    PickedClump = SoundSources[1].clump;
    script->Click(kSourceClose);
    OpenSourceDialog();
    EXPECT_EQ(EditedRecordIndex, 1);
    EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{});
}

// The lines of a file.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last newline is dropped: "a\nb\n" gives "a" and "b" with no empty third line,
    // and "a\nb" gives only "a".
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST_F(SaveDialogTest, ASaveWritesWhatTheDialogsChangedAndKeepsTheRestAsOnDisk) {
    // The design on disk names every footstep set's files and the cars' volumes.
    for (int set = 0; set < 4; ++set) {
        std::snprintf(PlayerSounds[set].name, sizeof PlayerSounds[set].name, "Set %d", set);
        std::snprintf(PlayerSounds[set].leftMonoWav, sizeof PlayerSounds[set].leftMonoWav,
                      "UMV\\Wave\\trin\\step%d.wav", set);
    }
    Cars[0].targetVolume = 0.45f;
    Cars[1].targetVolume = 0.9f;
    Cars[2].targetVolume = 0.8f;
    Save(kDefaultDesignName);
    const auto shipped = DesignFiles();
    const std::string players = "UMV/playersettings/_p_ambe_2.umv";
    const std::string cars = "UMV/gamesettings/_g_ambe_2.umv";
    const std::vector<std::string> shippedPlayers = LinesOf(shipped.at(players));

    // The game starts: its tables hold none of those records.
    ResetGameTables();
    // Memory now disagrees with the disk: the sets lose their names and WAVs, and cars 1 and 2
    // stand at 1.0 where the file says 0.9 and 0.8.
    for (PlayerSound& set : PlayerSounds) {
        set = PlayerSound{};
    }
    ResetStepVolumes(PlayerSounds[0]);
    Cars[0].targetVolume = 0.45f;
    Cars[1].targetVolume = Cars[2].targetVolume = 1.0f;
    // Tells the save what the files already hold. Without it the next save would write the blank
    // sets and the 1.0 volumes over them.
    KeepDesignOnDisk(kDefaultDesignName);
    Save(kDefaultDesignName);
    EXPECT_EQ(DesignFiles(), shipped);

    // The car dialog changes the second car.
    script->Slide(kCarVolume0 + 1, 30);
    script->Click(kCarVolumeOk);
    OpenCarVolumeDialog();
    Save(kDefaultDesignName);
    // Only the middle line changes. The third keeps the 0.8 of the disk although memory holds 1.0,
    // since the dialog did not touch that car.
    EXPECT_EQ(LinesOf(DesignFiles().at(cars)),
              (std::vector<std::string>{"0.450000", "0.300000", "0.800000"}));

    // The step-volume dialog changes the first set's step volumes, nothing else of it.
    script->Slide(kVolumeLeft2D, 35);
    script->Click(kVolumeOk);
    OpenStepVolumeDialog();
    // The player-sound dialog builds the second set anew.
    platform::scene::Clump* speaker = AddSpeaker({0.0f, 0.0f, 0.0f});
    // The dialog edits the set whose speaker is picked, so the clump goes into the record of set 1
    // as well as into the pick.
    PlayerSounds[1].speakers[0].clump = speaker;
    PickedClump = speaker;
    AddWav("UMV\\Wave\\EA\\l.wav", 1);
    AddWav("UMV\\Wave\\EA\\s.wav", 2);
    // The lists are in name order: item 0 is l.wav and item 1 is s.wav.
    script->Select(kStepLeftMonoList, 0);
    script->Select(kStepLeftStereoList, 1);
    script->Select(kStepRightMonoList, 0);
    script->Select(kStepRightStereoList, 1);
    script->Type(kStepSetName, "Pavement");
    script->Click(kStepOk);
    OpenPlayerSoundDialog();
    Save(kDefaultDesignName);
    // The first set as on disk but for its step volumes, the second as the dialog made it, the
    // others as on disk.
    const std::vector<std::string> saved = LinesOf(DesignFiles().at(players));
    // Asserted, because the copies and indexes below rely on the line count being the same.
    ASSERT_EQ(saved.size(), shippedPlayers.size());
    std::vector<std::string> expected = shippedPlayers;
    const char* volumes[] = {"0.350000", "0.700000", "0.200000", "0.700000"};
    std::copy(std::begin(volumes), std::end(volumes), expected.begin() + 3);
    const std::vector<std::string> second(saved.begin() + 16, saved.begin() + 32);
    // These lines come from the saved file itself, so the comparison says nothing about the second
    // set. It proves that the others are unchanged; the three checks after it look into the second
    // one.
    std::copy(second.begin(), second.end(), expected.begin() + 16);
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(second[7], "UMV\\Wave\\EA\\l.wav");
    EXPECT_EQ(second[8], "UMV\\Wave\\EA\\s.wav");
    EXPECT_EQ(second[15], "Pavement");
    EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{});
}

TEST_F(SaveDialogTest, TheReloadReadsTheDesignLastSavedOrLoaded) {
    platform::scene::Clump* speaker = AddSpeaker({4.0f, 0.0f, -3.0f});
    SetClumpName(speaker, soundtest::kMonoWav);
    SoundSources[0].clump = speaker;
    SoundSources[0].maxDistance = 20.0f;
    std::snprintf(SoundSources[0].name, sizeof SoundSources[0].name, "Saved elsewhere");
    Save("other.umv");
    EXPECT_STREQ(CurrentDesignName, "other.umv");
    // Empties the sources so that the name found after the reload must have been read from
    // "other.umv".
    ClearAllSoundSources();
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);
    // Despite its name, the call reads the design in CurrentDesignName, which the save above set
    // to "other.umv".
    LoadDefaultSoundDesign();
    EXPECT_STREQ(SoundSources[0].name, "Saved elsewhere");
    EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{})
        << "the default design, which is not there, was not read";
}

TEST_F(SaveDialogTest, NamesThatWriteNothing) {
    struct Case {
        const char* name;
        // Left empty where the wording is not pinned down. The box then only has to contain the
        // name that was typed.
        std::string box;
    } cases[] = {
        {"", " | No file name entered!"},
        {"sub/design.umv", ""},
        {"..\\design.umv", ""},
        {"..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save(c.name);
        // Looks in all the design folders, so a save that stopped halfway with some files written
        // would fail too.
        EXPECT_TRUE(DesignFiles().empty());
        const auto boxes = soundtest::TakeBoxes();
        // Asserted, because boxes[0] is read next and would not exist in an empty list.
        ASSERT_EQ(boxes.size(), 1u);
        if (!c.box.empty()) {
            EXPECT_EQ(boxes[0], c.box);
        } else {
            EXPECT_NE(boxes[0].find(c.name), std::string::npos) << boxes[0];
        }
        EXPECT_EQ(LastRun().result, 0) << "the dialog closes whatever the outcome";
    }
}

TEST_F(SaveDialogTest, ANameWithoutTheEndingIsSavedAsTypedAndCancelWritesNothing) {
    Save("design");
    // The prefix goes before the typed name and no ".umv" is added after it.
    EXPECT_TRUE(fs::exists(data_->Root() / "UMV/sectorsettings/_s_design"));
    script->Type(kSaveName, "other.umv");
    script->Click(kSaveCancel);
    OpenSaveDialog();
    // The cancelled name reaches neither the disk nor DesignName, which still holds the one from
    // the save before.
    EXPECT_STREQ(DesignName, "design");
    EXPECT_FALSE(fs::exists(data_->Root() / "UMV/sectorsettings/_s_other.umv"));
}

TEST_F(SaveDialogTest, EscEnterAndTheOtherControlsDoNotEndItButEnterSaves) {
    script->Type(kSaveName, "keys.umv");
    // Esc is sent first: had it closed the dialog, the Enter after it would reach nothing and no
    // file would be written.
    script->Cancel();
    script->Enter();
    OpenSaveDialog();
    // The script did not run out, so it was the dialog that ended the run, on the save that Enter
    // set off.
    EXPECT_FALSE(LastRun().exhausted);
    EXPECT_TRUE(fs::exists(data_->Root() / "UMV/Wave/keys.umv"));
}

} // namespace
} // namespace editortest
