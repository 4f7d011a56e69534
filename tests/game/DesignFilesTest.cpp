/*
 * Checks how a sound design is written to and read back from its six text files, which hold one
 * value per line. A fixture fills the game's global tables and a walk world, saves them, and
 * compares the files with golden ones, with an earlier save, or with what the readers put back
 * into the tables. The writer tests cover the locale, refused names, failed saves and saves killed
 * part way. The reader tests feed hand-built records, well formed and broken. The tables and the
 * list of shown boxes outlive a single call, so tests reset the first and take the second between
 * steps.
 */
#include "game/DesignFiles.h"

#include "game/ClumpName.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/World.h"
#include "platform/system/VirtualClock.h"
#include "tests/game/SoundTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ps = platform::scene;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr char kDesign[] = "test.umv";

// Cuts text that is too long and ends the field with a zero in either case, because snprintf
// writes at most size - 1 characters and then the terminator. With a size of 8, a ten-letter text
// keeps its first seven letters.
void Copy(char* field, std::size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
}
// Takes the size from the array type, so a call cannot name the wrong one. A plain char pointer
// does not match this overload and needs the size given.
template <std::size_t N> void Copy(char (&field)[N], const char* text) {
    Copy(field, N, text);
}

// The text of lines joined, each ended by a line feed.
std::string Lines(const std::vector<std::string>& lines) {
    // An empty string in the list still adds a line feed, and so a blank line that the reader
    // counts as a value. An empty list gives an empty text, not a blank line.
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The count becomes an unsigned size, so it must not be negative.
void Repeat(std::vector<std::string>& lines, int count, const std::string& line) {
    lines.insert(lines.end(), static_cast<std::size_t>(count), line);
}

// One sound-source record of the file: WAV, index, spare, identity matrix at x, volume,
// active distance, fades, target, min, max, roll-off, name.
std::vector<std::string> SourceRecord(const std::string& wav, const std::string& index,
                                      const std::string& name = "Name", float x = 0.0f) {
    // A record comes to 24 lines: 3 here, 9 for the matrix axes, 3 for the position, 8 sound
    // values and the name. Tests rely on these places: element 2 is the spare and element 5 the
    // third matrix number.
    std::vector<std::string> lines = {wav, index, "0"};
    for (const char* value : {"0", "1", "0", "0", "0", "1", "1", "0", "0"}) {
        lines.push_back(value);
    }
    lines.push_back(std::to_string(x));
    lines.push_back("0");
    lines.push_back("0");
    // In file order these are volume 0.5, active distance 30, fade-in 1, fade-out 2, target volume
    // 0.8, minimum 1, maximum 25 and roll-off 0.5. Volume and roll-off share a value, so a test
    // that must tell them apart cannot use this record as it is.
    for (const char* value : {"0.5", "30", "1", "2", "0.8", "1", "25", "0.5"}) {
        lines.push_back(value);
    }
    lines.push_back(name);
    return lines;
}

// Gives each test a fresh walk world, cleared game tables, a virtual clock and a data folder with
// a few WAVs. The code under test works on globals such as WalkWorld, SoundSources and Sectors, so
// the fixture keeps WalkWorld pointing at the world it owns and resets the tables whenever that
// world is replaced.
class DesignFilesTest : public soundtest::RecordingEngineTest {
protected:
    // The base class has to go first, since data_ comes from it and the WAVs are written through
    // it. The tables are cleared before the new world is made, so no record still points at a
    // clump of an earlier test.
    void SetUp() override {
        RecordingEngineTest::SetUp();
        // While this object lives, the pauses of the readers go to virtualClock_, which records
        // them instead of waiting. A full load asks for 50 pauses of 300 ms, which would be 15
        // seconds of real time.
        clock_ = std::make_unique<platform::system::ScopedClock>(virtualClock_);
        ResetGameTables();
        soundtest::ClearSoundTables();
        RegisterNamesOnce();
        walkWorld_ = std::make_unique<ps::World>();
        WalkWorld = walkWorld_.get();
        // These are the files that the sources and reverb pairs of the tests name. The engine log
        // of a loaded source or pair shows a playing sound only when its WAV can be opened, so a
        // test that names a new WAV and expects it to play needs it added here.
        for (const char* wav : {"river", "bird", "last", "f1", "f2"}) {
            testsupport::WriteWav(data_->Path(std::string("UMV\\Wave\\") + wav + ".wav"), 1,
                                  testsupport::NonZeroNoise(256, 1000, 4));
            testsupport::WriteWav(data_->Path(std::string("UMV\\Wave\\wet\\") + wav + ".wav"), 2,
                                  testsupport::NonZeroNoise(2 * 256, 1000, 4));
        }
    }
    // Undoes SetUp in reverse: the world and its clumps, then the clock, then the base class with
    // the data folder and the engine.
    void TearDown() override {
        DestroyWalkWorld();
        clock_.reset();
        RecordingEngineTest::TearDown();
    }

    static void RegisterNamesOnce() {
        // The offset is global and stays set after the first test, so later tests in the same
        // process skip the registration. It has to be done before the first clump is made, because
        // a clump's name is kept in the space the plugin adds.
        if (ClumpNameOffset <= 0) {
            ASSERT_GT(RegisterClumpNamePlugin(), 0);
        }
    }
    // The clumps of the walk world go with it, as at shutdown.
    void DestroyWalkWorld() {
        // Makes a second call harmless, as happens when TearDown follows a test that has already
        // destroyed the world.
        if (walkWorld_ == nullptr) {
            return;
        }
        // Works on a copy of the list, because RemoveClump takes entries out of the world's own
        // list during the loop. The list also holds the clumps that the readers made, so these are
        // deleted here too.
        std::vector<ps::Clump*> clumps = walkWorld_->GetClumps();
        for (ps::Clump* clump : clumps) {
            walkWorld_->RemoveClump(clump);
            delete clump;
        }
        walkWorld_.reset();
        // The global is a plain pointer to the world just freed, so it must not keep the old
        // address.
        WalkWorld = nullptr;
    }
    // A new walk world after the old one went, as for a second game.
    void NewWalkWorld() {
        // The old clumps go before the tables are reset and the new world is made. Between
        // DestroyWalkWorld and the last line WalkWorld is null, so no reader may run in between.
        DestroyWalkWorld();
        ResetGameTables();
        walkWorld_ = std::make_unique<ps::World>();
        WalkWorld = walkWorld_.get();
    }

    // The returned pointer is only borrowed: the clump belongs to the walk world from here on and
    // DestroyWalkWorld deletes it, so a caller must not. A null name leaves the clump without one,
    // which the reverb pairs' clumps and the unnamed speaker use.
    ps::Clump* WorldClump(const char* name, ps::Matrix matrix) {
        auto* clump = new ps::Clump();
        clump->GetFrame()->GetMatrix() = matrix;
        if (name != nullptr) {
            SetClumpName(clump, name);
        }
        walkWorld_->AddClump(clump);
        return clump;
    }

    static ps::Matrix At(float x, float y, float z) {
        ps::Matrix m;
        m.pos = {x, y, z};
        return m;
    }

    // Fills one record of SoundSources directly, without a reader. The volume is no field of the
    // record: it lives in slot 0 of the clump, next to the sound.
    void Source(int index, ps::Clump* clump, const char* wav, float volume, float minDistance,
                float maxDistance, float rollOff, float active, float fadeIn, float fadeOut,
                float target, const char* name) {
        SoundSource& s = SoundSources[index];
        s.clump = clump;
        // Without a WAV the slot stays empty and the volume argument is ignored. Such a source is
        // not written by a save, which is why four sources in BuildDesign(false) come back as
        // three.
        if (wav != nullptr) {
            EXPECT_EQ(LoadSlotSound(clump, 0, wav), kSlotDone);
            SetSlotVolume(clump, 0, volume);
        }
        s.minDistance = minDistance;
        s.maxDistance = maxDistance;
        s.rollOff = rollOff;
        s.activeDistance = active;
        s.fadeInTime = fadeIn;
        s.fadeOutTime = fadeOut;
        s.targetVolume = target;
        Copy(s.name, name);
    }

    // The design of the golden files; withUnnamed adds a source whose speaker has no name,
    // which the reader refuses.
    void BuildDesign(bool withUnnamed) {
        SourceFileSpare = 7;
        // The two axes are unit length (0.36 + 0.64 = 1) and at right angles (0.48 - 0.48 = 0), so
        // this is a true rotation. An identity matrix would not reveal a writer that swaps right
        // and at. The positions are sums of powers of two, so they print exactly with six
        // decimals.
        ps::Matrix turned = At(400.25f, 1.5f, 237.125f);
        turned.at = {0.6f, 0.0f, 0.8f};
        turned.right = {0.8f, 0.0f, -0.6f};
        ps::Clump* river = WorldClump("UMV\\Wave\\river.wav", turned);
        ps::Clump* unused = WorldClump("UMV\\Wave\\unused.wav", At(1, 2, 3));
        ps::Clump* bird = WorldClump("UMV\\Wave\\bird.wav", At(-3.5f, 0.0f, 12.0f));
        // The indices are out of order and include 0 and 39, the two ends of the table, so the
        // files show how the writer orders records and that it reaches both the first and the
        // last.
        Source(3, river, "UMV\\Wave\\river.wav", 0.6f, 1.5f, 30.0f, 0.75f, 45.5f, 1.25f, 2.5f, 0.8f,
               "River");
        Source(7, unused, nullptr, 1.0f, -1.0f, -1.0f, -1.0f, 0, 0, 0, 0, "Not in use");
        Source(0, bird, "UMV\\Wave\\bird.wav", 0.3f, 1.0f, 0.0f, 1.0f, 10.0f, 0.0f, 0.0f, 0.5f,
               "Bird");
        if (withUnnamed) {
            ps::Clump* unnamed = WorldClump(nullptr, At(0, 0, 0));
            Source(5, unnamed, "UMV\\Wave\\bird.wav", 0.25f, 1.0f, 20.0f, 1.0f, 5.0f, 0, 0, 1.0f,
                   "Unnamed");
        }
        ps::Clump* last = WorldClump("UMV\\Wave\\last.wav", At(0.0625f, -1.0f, 99.5f));
        Source(39, last, "UMV\\Wave\\last.wav", 1.0f, 2.0f, 60.0f, 1.0f, 70.0f, 3.0f, 4.0f, 1.0f,
               "Last");
        SoundSources[3].pickupFlag = 1;
        SoundSources[3].pickupDistance = 4.5f;

        // Only two of the ten pairs are in use. The first has a different value in nearly every
        // field so that a swap of two lines changes the file; the second leaves most fields at
        // their defaults.
        ReverbPairCount = 2;
        ReverbPair& fountain = ReverbPairs[0];
        fountain.firstClump = WorldClump(nullptr, At(10, 0, 20));
        fountain.secondClump = WorldClump(nullptr, At(12, 0, 22));
        Copy(fountain.name, "Fountain");
        Copy(fountain.voice1DryWav, "UMV\\Wave\\f1.wav");
        Copy(fountain.voice1WetWav, "UMV\\Wave\\wet\\f1.wav");
        Copy(fountain.voice2DryWav, "UMV\\Wave\\f2.wav");
        Copy(fountain.voice2WetWav, "UMV\\Wave\\wet\\f2.wav");
        fountain.voice1Max3D = 0.9f;
        fountain.voice1Max2D = 0.3f;
        fountain.voice2Max3D = 0.7f;
        fountain.voice2Max2D = 0.2f;
        fountain.voice1MinDistance = 1.0f;
        fountain.voice1MaxDistance = 40.0f;
        fountain.voice1RollOff = 2.0f;
        fountain.voice2MinDistance = 2.0f;
        fountain.voice2MaxDistance = 50.0f;
        fountain.voice2RollOff = 1.5f;
        fountain.voice1DiffuseRatio = 0.25f;
        fountain.voice2DiffuseRatio = 0.5f;
        fountain.sight = 1;
        fountain.inside = 1.0f;
        fountain.zoneDistance = 35.0f;
        fountain.fadeInTime = 1.5f;
        fountain.fadeOutTime = 3.0f;
        fountain.fadeInElapsed = 0.5f;
        fountain.fadeOutElapsed = 0.25f;
        fountain.voice1Current2D = 0.1f;
        fountain.voice1Current3D = 0.2f;
        fountain.voice2Current2D = 0.3f;
        fountain.voice2Current3D = 0.4f;
        fountain.spare1 = -1.0f;
        fountain.spare2 = 2.0f;
        fountain.bufferCreated = 1;
        // This pair has no second clump, no wet WAVs and bufferCreated still 0. Loading it gives
        // it both clumps and a built buffer, which the save-load-save test allows for.
        ReverbPair& quiet = ReverbPairs[1];
        quiet.firstClump = WorldClump(nullptr, At(-5, 1, -5));
        Copy(quiet.name, "Quiet");
        Copy(quiet.voice1DryWav, "UMV\\Wave\\f1.wav");
        Copy(quiet.voice2DryWav, "UMV\\Wave\\f2.wav");

        PlayerSound& tiles = PlayerSounds[0];
        tiles.minDistance = 1.0f;
        tiles.maxDistance = 25.0f;
        tiles.rollOff = 0.5f;
        tiles.stepVolumeLeft2D = 0.2f;
        tiles.stepVolumeLeft3D = 0.7f;
        tiles.stepVolumeRight2D = 0.2f;
        tiles.stepVolumeRight3D = 0.7f;
        Copy(tiles.leftMonoWav, "UMV\\Wave\\trin\\mono\\Trin1WetFliser.wav");
        Copy(tiles.leftStereoWav, "UMV\\Wave\\trin\\stereo\\Trin1DryFliser.wav");
        Copy(tiles.rightMonoWav, "UMV\\Wave\\trin\\mono\\Trin2WetFliser.wav");
        Copy(tiles.rightStereoWav, "UMV\\Wave\\trin\\stereo\\Trin2DryFliser.wav");
        for (int i = 0; i < 4; ++i) {
            tiles.spare[i] = i + 1;
        }
        Copy(tiles.name, "Tiles");

        // Channels 0 and 2 are in use and channels 1 and 3 are off, with -1 as their target
        // volume. The bans are set at or near both ends of their arrays (source 47, pairs 0 and
        // 9), so a list written one entry short would change the file.
        SectorSettings& square = Sectors[0];
        square.inside[0] = 1.0f;
        square.enabled[0] = 1;
        square.enabled[2] = 3; // any non-zero flag is written as 1
        square.fadeTime[0][kFadeIn] = 1.5f;
        square.fadeTime[0][kFadeOut] = 2.0f;
        square.fadeTime[2][kFadeIn] = 0.5f;
        square.fadeTime[2][kFadeOut] = 0.25f;
        square.targetVolume[0] = 0.8f;
        square.targetVolume[1] = -1.0f;
        square.targetVolume[2] = 0.6f;
        square.targetVolume[3] = -1.0f;
        square.currentVolume[0] = 0.4f;
        square.currentVolume[1] = -1.0f;
        square.currentVolume[3] = -1.0f;
        square.sourceBans[2] = 1;
        square.sourceBans[47] = 5;
        square.pairBans[0] = 1;
        square.pairBans[9] = 1;
        Copy(square.name, "Square");
        Copy(square.channelWav[0], "UMV\\Wave\\sector\\square.wav");
        Copy(square.channelWav[2], "UMV\\Wave\\sector\\birds.wav");
        // Names the last of the 50 sectors. The sector tests look for this name to see that the
        // reader is still in step after the 49 records before it.
        Copy(Sectors[49].name, "Finish");

        Cars[0].targetVolume = 0.45f;
        Cars[1].targetVolume = 1.0f;
        Cars[2].targetVolume = 1.0f;
    }

    // The six files of the design, as they are now.
    std::vector<std::string> Files() const {
        // The result follows the order of kFiles, and tests index it by number: 1 is the reverb
        // pairs and 4 the sectors. Changing that order means changing those numbers and the list
        // of golden names.
        std::vector<std::string> files;
        for (DesignFile file : kFiles) {
            files.push_back(ReadFile(data_->Path(DesignFilePath(file, kDesign))));
        }
        return files;
    }
    // Always saves as test.umv, also after a test has put another name into DesignName. A failed
    // ASSERT leaves only this method, so the calling test goes on and its later checks fail as
    // well.
    void Save() {
        Copy(DesignName, kDesign);
        ASSERT_EQ(SaveSoundDesign(), 1);
    }
    void WriteDesignFile(DesignFile file, const std::string& text) {
        WriteFile(data_->Path(DesignFilePath(file, kDesign)), text);
    }

    // Files() and the golden list in the first test depend on this order.
    static constexpr DesignFile kFiles[] = {DesignFile::SoundSources, DesignFile::ReverbPairs,
                                            DesignFile::PlayerSounds, DesignFile::Pickups,
                                            DesignFile::Sectors,      DesignFile::GameValues};
    platform::system::VirtualClock virtualClock_;
    // Declared after virtualClock_, which it refers to, so that it is destroyed first even when
    // TearDown has not reset it.
    std::unique_ptr<platform::system::ScopedClock> clock_;
    std::unique_ptr<ps::World> walkWorld_;
};

// --- The writer ---------------------------------------------------------------------------------

TEST_F(DesignFilesTest, EachFileIsWrittenExactly) {
    // The unnamed source belongs to the golden files, as the writer does save it. Tests that load
    // the design again pass false, because the reader would refuse that record.
    BuildDesign(true);
    Save();
    const char* golden[] = {"sources.umv", "reverbpairs.umv", "playersounds.umv",
                            "pickups.umv", "sectors.umv",     "gamevalues.umv"};
    const std::vector<std::string> files = Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(golden[i]);
        EXPECT_EQ(files[i], ReadFile(fs::path(UMV_GOLDEN_DIR) / golden[i]));
    }
    // The save also has to leave these two folder names in the globals.
    EXPECT_STREQ(WavFolder, "UMV\\Wave\\");
    EXPECT_STREQ(WetWavFolder, "UMV\\Wave\\wet\\");
}

// Makes the German locale (decimal comma) in a folder of its own with localedef; false when it
// cannot be made.
bool MakeGermanLocale(const fs::path& folder) {
    fs::create_directories(folder);
    const std::string output = (folder / "de_DE.UTF-8").string();
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", output.c_str(), nullptr};
    // The child's output goes to /dev/null so that warnings of localedef do not mix with the
    // test's own. The file actions can be destroyed straight after the spawn, since the child has
    // them by then.
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&child, "localedef", &actions, nullptr,
                                     const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order of the tests matters: waitpid runs only after a successful spawn. With child still
    // 0 it would wait for any child of the process group instead. A localedef that is not
    // installed, ends by a signal or exits with a non-zero status gives false, and the caller
    // skips its test.
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST_F(DesignFilesTest, NumbersAreWrittenAndReadInTheCLocaleWhateverTheProgramsLocale) {
    const fs::path locales = data_->Root() / "locales";
    if (!MakeGermanLocale(locales)) {
        GTEST_SKIP() << "localedef could not make de_DE (package locales)";
    }
    // The C library looks in LOCPATH when setlocale is called, so it has to be set first. The
    // folder must hold the locale under the very name passed to setlocale.
    ASSERT_EQ(setenv("LOCPATH", locales.c_str(), 1), 0);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    char comma[8];
    // Proves that the comma locale is in force. Without this check the test would pass just as
    // well under the C locale and show nothing.
    std::snprintf(comma, sizeof comma, "%.1f", 0.5);
    EXPECT_STREQ(comma, "0,5") << "the program's locale writes a decimal comma";
    BuildDesign(true);
    Save();
    ResetGameTables();
    ASSERT_TRUE(LoadSectorSettings(kDesign));
    // The locale is process-wide, so it goes back to C before the comparisons and the next tests.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    EXPECT_EQ(Files()[4], ReadFile(fs::path(UMV_GOLDEN_DIR) / "sectors.umv"));
    // A parser that followed the German locale would stop at the point in 1.500000 and give 1, so
    // 1.5 shows that the reader does not.
    EXPECT_EQ(Sectors[0].fadeTime[0][kFadeIn], 1.5f) << "and reads a decimal point";
}

TEST_F(DesignFilesTest, ADesignSavedLoadedAndSavedAgainGivesTheSameFiles) {
    BuildDesign(false);
    Save();
    const std::vector<std::string> first = Files();

    NewWalkWorld();
    // Sets every sector back to its defaults, so that what the second save writes for them can
    // only have come from the files.
    for (SectorSettings& sector : Sectors) {
        sector = SectorSettings{};
    }
    ASSERT_TRUE(LoadSoundDesign(kDesign));
    EXPECT_EQ(LoadedSourceCount, 3);
    EXPECT_EQ(ReverbPairCount, 2);
    // Loaded speakers are in the walk world: three sources and the pairs' four.
    EXPECT_EQ(WalkWorld->GetClumps().size(), 7u);
    // The second pair was written as never built; the reader built its sound, so it is saved as
    // built.
    EXPECT_EQ(ReverbPairs[1].bufferCreated, 1);
    std::vector<std::string> expected = first;
    // The last line of the pairs file is the bufferCreated flag of the second pair. The character
    // before the final line feed is therefore the one place where the two saves may differ, and it
    // is changed from 0 to 1 in the expected text.
    ASSERT_EQ(expected[1].substr(expected[1].size() - 2), "0\n");
    expected[1][expected[1].size() - 2] = '1';
    Save();
    const std::vector<std::string> second = Files();
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i], expected[i]) << "file " << i + 1;
    }
    // The reload pauses 300 ms after each of the 50 sector records.
    EXPECT_EQ(virtualClock_.TakeSleeps(), std::vector<std::uint32_t>(50, 300));
}

TEST_F(DesignFilesTest, SavingNeedsAFileNameAndAPlainDesignName) {
    BuildDesign(false);
    // An empty name and a refused name give different boxes, and in both cases the save returns 0.
    // TakeBoxes also empties the list, so each check sees only the boxes shown since the one
    // before.
    Copy(DesignName, "");
    EXPECT_EQ(SaveSoundDesign(), 0);
    EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{" | No file name entered!"});
    // Both kinds of slash are refused, as well as a bare pair of dots, since any of them could
    // lead out of the design folders.
    for (const char* refused : {"..\\up.umv", "sub/x.umv", "a\\b.umv", ".."}) {
        SCOPED_TRACE(refused);
        Copy(DesignName, refused);
        EXPECT_EQ(SaveSoundDesign(), 0);
        char text[256];
        std::snprintf(text, sizeof text, kDesignNameRefusedText, refused);
        EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{std::string(" | ") + text});
        EXPECT_FALSE(LoadSectorSettings(refused));
        EXPECT_FALSE(LoadPickupSettings(refused));
        EXPECT_FALSE(LoadReverbPairSettings(refused));
        EXPECT_FALSE(LoadSoundSources(refused));
        EXPECT_EQ(soundtest::TakeBoxes().size(), 4u) << "each reader refuses it with the box";
    }
    EXPECT_FALSE(fs::exists(data_->Root() / "up.umv"));
}

// A second version of the design of BuildDesign, with something changed in each of its files
// (version 0 is BuildDesign's).
void SetVersion(int version) {
    // Each call writes the whole value and adds nothing to the old one, so the versions can be
    // switched in any order and as often as needed. Every one of the six files must differ between
    // the versions; otherwise a mix of old and new could pass for a whole design.
    const char* suffix = version == 0 ? "" : " again";
    std::snprintf(SoundSources[3].name, sizeof SoundSources[3].name, "River%s", suffix);
    std::snprintf(ReverbPairs[0].name, sizeof ReverbPairs[0].name, "Fountain%s", suffix);
    std::snprintf(PlayerSounds[0].name, sizeof PlayerSounds[0].name, "Tiles%s", suffix);
    SoundSources[3].pickupDistance = version == 0 ? 4.5f : 5.5f;
    std::snprintf(Sectors[0].name, sizeof Sectors[0].name, "Square%s", suffix);
    Cars[0].targetVolume = version == 0 ? 0.45f : 0.55f;
}

// The files that a save made besides the design's own: none once a save has ended or a reader
// has finished what a cut-off save left.
std::vector<std::string> Leftovers(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root / "UMV")) {
        // Two dots in a row mark the extra files of a save. A plain design name such as test.umv
        // has only single dots and is not listed.
        if (entry.path().filename().string().find("..") != std::string::npos) {
            names.push_back(entry.path().string());
        }
    }
    return names;
}

TEST_F(DesignFilesTest, AFailedSaveLeavesEveryOldFileAsItWasAndSaysWhy) {
    BuildDesign(false);
    const fs::path pickups = data_->Path(DesignFilePath(DesignFile::Pickups, kDesign));
    const fs::path sectors = data_->Path(DesignFilePath(DesignFile::Sectors, kDesign));
    // One way to make a save fail: spoil breaks something before the save, mend puts it back, and
    // failed and reason are the path and system error that the box must name.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        fs::path failed;
        const char* reason;
        std::function<void()> mend;
    } cases[] = {
        {"the file-size limit cuts the sector file",
         [] {
             // Only the soft limit is lowered, so the mending step may raise it again up to the
             // hard limit without special rights. The limit of 8192 bytes is meant to stop the
             // sector file, the largest, while the four files before it fit. Going past it also
             // raises SIGXFSZ, which ends the process unless it is ignored or handled.
             struct rlimit limit {};
             getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = 8192;
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         sectors, "File too large",
         [] {
             struct rlimit limit {};
             getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = limit.rlim_max;
             setrlimit(RLIMIT_FSIZE, &limit);
         }},
        {"the pickup folder is missing", [&] { fs::rename(pickups.parent_path(), "away"); },
         pickups, "No such file or directory", [&] { fs::rename("away", pickups.parent_path()); }},
        // Files 1 to 4 are in place when the fifth cannot be: they are put back.
        {"a folder stands where the sector file goes",
         [&] {
             // The relative name moves the file to the working directory, outside the folders that
             // Leftovers searches, so it is not mistaken for something the save left behind.
             fs::rename(sectors, "sectors.umv");
             fs::create_directory(sectors);
         },
         sectors, "Is a directory",
         [&] {
             fs::remove(sectors);
             fs::rename("sectors.umv", sectors);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with version 0 on disk and version 1 in the tables, so a file that was
        // replaced after all would differ from old.
        SetVersion(0);
        Save();
        const std::vector<std::string> old = Files();
        SetVersion(1);
        c.spoil();
        EXPECT_EQ(SaveSoundDesign(), 0);
        // Mending comes before the comparisons, because Files() needs the folders and the sector
        // file back in their places to read them.
        c.mend();
        const std::string shown = fs::relative(c.failed, data_->Root()).string();
        char text[512];
        std::snprintf(text, sizeof text, kDesignNotSavedText, shown.c_str(), c.reason);
        EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{std::string(" | ") + text});
        EXPECT_EQ(Files(), old);
        EXPECT_EQ(Leftovers(data_->Root()), std::vector<std::string>{});
    }
}

TEST_F(DesignFilesTest, ASaveKilledAtAnyMomentLeavesTheOldDesignOrTheNewOne) {
    BuildDesign(false);
    std::vector<std::string> versions[2];
    // Version 1 is saved first, so that version 0 is on disk when the rounds begin and its save is
    // the one that is timed.
    SetVersion(1);
    Save();
    versions[1] = Files();
    SetVersion(0);
    const auto started = std::chrono::steady_clock::now();
    Save();
    const auto saveTime = std::chrono::steady_clock::now() - started;
    versions[0] = Files();
    for (std::size_t i = 0; i < versions[0].size(); ++i) {
        // If one file were equal in both versions, a mix in just that file could not be seen.
        ASSERT_NE(versions[0][i], versions[1][i]) << "file " << i + 1 << " tells them apart";
    }
    // Each child saves the two versions in turn until it is killed, at a random moment of a
    // save or between two.
    std::mt19937 random(22);
    // The delay ranges from 0 to three times the measured save, so a kill can fall in the first
    // save, a later one or between two. With a save of 2 ms that is 0 to 6 ms. The seed is fixed,
    // but the moments still shift with the speed of the machine.
    std::uniform_int_distribution<long long> delayNs(
        0, 3 * std::chrono::duration_cast<std::chrono::nanoseconds>(saveTime).count());
    const pid_t parent = getpid();
    int outcomes[2] = {0, 0};
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        // The child writes one byte when it is running, and the parent waits for it, so the delay
        // does not include the time that fork takes.
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            (void)!write(ready[1], "s", 1);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // The child also ends by itself when its parent is gone or after 30 seconds, so a
            // failed test leaves no process that saves forever. It begins with version 1 and then
            // alternates.
            for (int version = 1; getppid() == parent && std::chrono::steady_clock::now() < until;
                 version = 1 - version) {
                SetVersion(version);
                SaveSoundDesign();
            }
            // Leaves without running the exit handlers and destructors of the copied process,
            // which would otherwise tear down the test program a second time in the child.
            _exit(0);
        }
        close(ready[1]);
        char signal = 0;
        EXPECT_EQ(read(ready[0], &signal, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::nanoseconds(delayNs(random)));
        kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the files are read, otherwise a save could still be
        // changing them.
        waitpid(child, &status, 0);
        // Any reader of the design finishes what the killed save left.
        EXPECT_TRUE(LoadPickupSettings(kDesign));
        const std::vector<std::string> files = Files();
        // All six files must match the same version. Anything else gives -1 and ends the test at
        // once, with the mixed files still on disk.
        const int version = files == versions[0] ? 0 : files == versions[1] ? 1 : -1;
        ASSERT_GE(version, 0) << "a mix of the two designs";
        ++outcomes[version];
        EXPECT_EQ(Leftovers(data_->Root()), std::vector<std::string>{});
    }
    // What the last kill left loads whole.
    NewWalkWorld();
    ASSERT_TRUE(LoadSoundDesign(kDesign));
    EXPECT_EQ(LoadedSourceCount, 3);
    EXPECT_EQ(ReverbPairCount, 2);
    // Only a report: how the 50 rounds divide depends on timing, so neither count is checked.
    std::printf("a save took %.2f ms; killed saves left the old design %d times, the new %d\n",
                std::chrono::duration<double, std::milli>(saveTime).count(), outcomes[0],
                outcomes[1]);
}

TEST_F(DesignFilesTest, ASaveKeepsWhatNoReaderHasReadAsTheDesignOnDiskHasIt) {
    BuildDesign(false);
    Save();
    const std::vector<std::string> shipped = Files();
    // A save at each point of the game's loading, and after it: the pairs, the player sounds
    // and the car volumes are never read there.
    struct Case {
        const char* name;
        // The steps add up: 2 means that the sectors and then the pickups have been read.
        int stepsRead;
    } cases[] = {{"before the sectors are read", 0},
                 {"after the sectors", 1},
                 {"after the pickups", 2},
                 {"after the sound sources", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewWalkWorld();
        // Has to come after NewWalkWorld and before any reader. The tables are empty at this
        // point, so a save that wrote them as they are would wipe the parts not yet read; this
        // call lets the save take those parts from the files.
        KeepDesignOnDisk(kDesign);
        if (c.stepsRead > 0) {
            ASSERT_TRUE(LoadSectorSettings(kDesign));
        }
        if (c.stepsRead > 1) {
            ASSERT_TRUE(LoadPickupSettings(kDesign));
        }
        if (c.stepsRead > 2) {
            ASSERT_TRUE(LoadSoundSources(kDesign));
        }
        Save();
        EXPECT_EQ(Files(), shipped);
        // Saved under another name, the design is the same.
        Copy(DesignName, "copy.umv");
        // This save runs straight after another one and goes to new files, so the parts that no
        // reader has read must still be known and not just left untouched on disk.
        ASSERT_EQ(SaveSoundDesign(), 1);
        EXPECT_STREQ(CurrentDesignName, "copy.umv");
        for (std::size_t i = 0; i < std::size(kFiles); ++i) {
            EXPECT_EQ(ReadFile(data_->Path(DesignFilePath(kFiles[i], "copy.umv"))), shipped[i])
                << "file " << i + 1;
        }
    }
    virtualClock_.TakeSleeps();
}

// --- The readers --------------------------------------------------------------------------------

TEST_F(DesignFilesTest, SourcesAreReadIntoTheirOwnRecordsWithTheirSounds) {
    // The first record in the file goes to entry 5 and the second to entry 38, so the place in the
    // table comes from the index line and not from the order of the records.
    std::vector<std::string> lines = SourceRecord("UMV\\Wave\\bird.wav", "5", "Second", 2.5f);
    const std::vector<std::string> first = SourceRecord("UMV\\Wave\\river.wav", "38", "First");
    lines.insert(lines.end(), first.begin(), first.end());
    // Gives the first record the spare 11 while the last keeps 0. The global has one value for the
    // whole file, and finding 0 there shows that the later record replaced the earlier one.
    lines[2] = "11";
    WriteDesignFile(DesignFile::SoundSources, Lines(lines));
    SoundSources[5].pickupFlag = 1;
    ASSERT_TRUE(LoadSoundSources(kDesign));
    EXPECT_EQ(LoadedSourceCount, 2);
    EXPECT_EQ(SourceFileSpare, 0) << "the last record's spare";
    const SoundSource& second = SoundSources[5];
    ASSERT_NE(second.clump, nullptr);
    EXPECT_STREQ(GetClumpName(second.clump), "UMV\\Wave\\bird.wav");
    EXPECT_EQ(second.clump->GetWorld(), WalkWorld);
    EXPECT_EQ(second.clump->GetFrame()->GetMatrix().pos.x, 2.5f);
    EXPECT_EQ(second.loaded, 1);
    EXPECT_EQ(second.pickupFlag, 1) << "the pickup fields are kept";
    EXPECT_STREQ(second.name, "Second");
    EXPECT_EQ(second.activeDistance, 30.0f);
    EXPECT_EQ(second.fadeInTime, 1.0f);
    EXPECT_EQ(second.fadeOutTime, 2.0f);
    EXPECT_EQ(second.targetVolume, 0.8f);
    EXPECT_EQ(second.minDistance, 1.0f);
    EXPECT_EQ(second.maxDistance, 25.0f);
    EXPECT_EQ(second.rollOff, 0.5f);
    // The speaker's sound: looped, at the file's volume, with the record's distances.
    CTLBuffer* sound = GetSlotBuffer(second.clump, 0);
    const std::string label = engine_->Label(sound);
    // The log is compared whole and in order, so it also shows that the sound is started once and
    // that the distances are set both before the start and after the volume.
    EXPECT_EQ(engine_->Entries(label), (soundtest::Log{
                                           label + " SetDistances 1 25 0.5",
                                           label + " Play loop",
                                           label + " SetVolume 0.5",
                                           label + " SetDistances 1 25 0.5",
                                       }));
    EXPECT_NE(SoundSources[38].clump, nullptr);
    EXPECT_EQ(SoundSources[0].clump, nullptr);
    // Minus one is the value of a record that is not in use.
    EXPECT_EQ(SoundSources[0].maxDistance, -1.0f) << "records not in the file are reset";
}

// A reader's file content and what it must leave: boxes shown and the sources created.
struct SourceFileCase {
    const char* name;
    std::string text;
    std::vector<std::string> boxes;
    std::vector<int> created;
};

std::vector<SourceFileCase> SourceFileCases() {
    const std::string noData = std::string(" | ") + kSourceWithoutDataText;
    const std::string good = Lines(SourceRecord("UMV\\Wave\\river.wav", "4"));
    std::vector<std::string> shortRecord = SourceRecord("UMV\\Wave\\river.wav", "4");
    // Keeps 10 of the 24 lines, so the file ends inside the matrix.
    shortRecord.resize(10);
    std::string crlf;
    for (char c : good) {
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    std::vector<std::string> longName = SourceRecord("UMV\\Wave\\river.wav", "4");
    longName.back() = std::string(100000, 'n');
    std::vector<std::string> longWav = SourceRecord("UMV\\Wave\\" + std::string(100000, 'w'), "6");
    // The word four stands where the index belongs and reads as 0, which is a valid entry, so the
    // source lands in record 0 and no box is shown.
    std::vector<std::string> words = SourceRecord("UMV\\Wave\\river.wav", "four");
    words[5] = "many";
    // A megabyte of lines that are no records: 4,167 records without data, the last one short.
    std::string junk;
    for (int line = 0; line < 100000; ++line) {
        // Each line has 12 bytes, so the file is 1.2 million bytes long. Taken 24 lines at a time,
        // 100,000 lines make 4,166 full records and one of 16 lines. Three of these 4,167 get a
        // box of their own, and the last box counts the other 4,164.
        junk += "junk line " + std::to_string(line % 10) + "\n";
    }
    const std::vector<std::string> junkBoxes = {noData, noData, noData,
                                                " | 4164 more sound sources found with no data "
                                                "were skipped"};
    std::vector<std::string> fourBad;
    for (int record = 0; record < 4; ++record) {
        // Index 40 is one past the end of the 40 entries, so all four are refused.
        const std::vector<std::string> bad = SourceRecord("UMV\\Wave\\river.wav", "40");
        fourBad.insert(fourBad.end(), bad.begin(), bad.end());
    }
    return {
        {"an empty file", "", {}, {}},
        {"a record", good, {}, {4}},
        {"CR LF line ends", crlf, {}, {4}},
        {"a short record", Lines(shortRecord), {noData}, {}},
        {"extra lines after a record", good + "x\n\n", {noData}, {4}},
        {"index 40", Lines(SourceRecord("UMV\\Wave\\river.wav", "40")), {noData}, {}},
        {"index -1", Lines(SourceRecord("UMV\\Wave\\river.wav", "-1")), {noData}, {}},
        {"a huge index",
         Lines(SourceRecord("UMV\\Wave\\river.wav", "99999999999999999999")),
         {noData},
         {}},
        {"numbers that are words read as 0", Lines(words), {}, {0}},
        {"a (null) record is skipped whole",
         Lines(SourceRecord("(null)", "2")) + good,
         {noData},
         {4}},
        {"a WAV outside the data folder", Lines(SourceRecord("/etc/passwd", "2")), {noData}, {}},
        {"a WAV above the data folder",
         Lines(SourceRecord("UMV\\..\\..\\x.wav", "2")),
         {noData},
         {}},
        {"a WAV on a drive", Lines(SourceRecord("C:\\UMV\\Wave\\x.wav", "2")), {noData}, {}},
        {"a 100 kB name is cut to its field", Lines(longName), {}, {4}},
        {"a 100 kB WAV name", Lines(longWav), {}, {6}},
        {"a 1 MB junk file shows three boxes and then the count of the rest", junk, junkBoxes, {}},
        {"a fourth record without data is counted, not shown",
         Lines(fourBad) + good,
         {noData, noData, noData, " | 1 more sound sources found with no data were skipped"},
         {4}},
    };
}

TEST_F(DesignFilesTest, MalformedSourceFilesGiveTheReadersMessagesAndNoCrash) {
    for (const SourceFileCase& test : SourceFileCases()) {
        SCOPED_TRACE(test.name);
        WriteDesignFile(DesignFile::SoundSources, test.text);
        EXPECT_TRUE(LoadSoundSources(kDesign));
        EXPECT_EQ(soundtest::TakeBoxes(), test.boxes);
        std::vector<int> created;
        // Going up through the table gives the indices in rising order, as the cases must list
        // them.
        for (int i = 0; i < kSoundSourceCount; ++i) {
            if (SoundSources[i].clump != nullptr) {
                created.push_back(i);
            }
            // The length must stay below the field size, which shows that even the 100,000-letter
            // name was cut with room for its final zero.
            EXPECT_LT(std::strlen(SoundSources[i].name), sizeof SoundSources[i].name);
        }
        EXPECT_EQ(created, test.created);
        // Frees the sources of this case and clears the tables, so the next case does not count
        // them as its own.
        NewWalkWorld();
    }
    fs::remove(data_->Path(DesignFilePath(DesignFile::SoundSources, kDesign)));
    EXPECT_FALSE(LoadSoundSources(kDesign));
    EXPECT_EQ(soundtest::TakeBoxes(),
              std::vector<std::string>{std::string(" | ") + kSourceFileMissingText});
}

// A sector record of the older form: no marker, no pair bans (77 lines).
std::vector<std::string> OldSectorRecord(const std::string& name) {
    std::vector<std::string> lines;
    // The 77 lines are 4 inside values, 4 enabled flags, 16 numbers for fade times, target and
    // current volumes (8 + 4 + 4), 48 source bans, the name and 4 WAV names.
    Repeat(lines, 4, "0.000000");
    lines.insert(lines.end(), {"1", "0", "0", "0"});
    Repeat(lines, 16, "0.500000");
    Repeat(lines, 48, "0");
    lines.push_back(name);
    lines.insert(lines.end(), {"UMV\\Wave\\sector\\a.wav", "", "", "UMV\\Wave\\sector\\d.wav"});
    return lines;
}

TEST_F(DesignFilesTest, OldSectorRecordsKeepTheirPairBans) {
    std::vector<std::string> lines;
    for (int i = 0; i < kSectorCount; ++i) {
        const std::vector<std::string> record = OldSectorRecord("Old " + std::to_string(i));
        lines.insert(lines.end(), record.begin(), record.end());
    }
    WriteDesignFile(DesignFile::Sectors, Lines(lines));
    // Set before the load, because the older records have no lines for it. A reader that cleared
    // the bans or took the next lines for them would change this value or lose its place in the
    // file.
    Sectors[3].pairBans[4] = 1;
    ASSERT_TRUE(LoadSectorSettings(kDesign));
    // One pause of 100 ms for each of the 50 records.
    EXPECT_EQ(virtualClock_.TakeSleeps(), std::vector<std::uint32_t>(50, 100));
    for (int i = 0; i < kSectorCount; ++i) {
        SCOPED_TRACE(i);
        const SectorSettings& sector = Sectors[i];
        EXPECT_EQ(sector.name, "Old " + std::to_string(i));
        EXPECT_STREQ(sector.channelWav[0], "UMV\\Wave\\sector\\a.wav");
        EXPECT_STREQ(sector.channelWav[3], "UMV\\Wave\\sector\\d.wav");
        EXPECT_EQ(sector.enabled[0], 1);
        EXPECT_EQ(sector.loaded[0], 1) << "an enabled channel counts as playing";
        EXPECT_EQ(sector.loaded[1], 0);
        EXPECT_EQ(sector.fadeTime[3][kFadeOut], 0.5f);
        EXPECT_EQ(sector.pairBans[4], i == 3 ? 1 : 0) << "the pair bans are unchanged";
    }
}

TEST_F(DesignFilesTest, MalformedSectorFilesLeaveDefinedRecords) {
    BuildDesign(false);
    Save();
    const std::string good = ReadFile(data_->Path(DesignFilePath(DesignFile::Sectors, kDesign)));
    std::string crlf;
    for (char c : good) {
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    std::string hostile = good;
    const std::string square = "Square\n";
    // Three values of the first record are spoiled, each in a line of its own: the name, a WAV and
    // a number. The line count stays the same, so the records behind it must still read correctly.
    hostile.replace(hostile.find(square), square.size(), std::string(100000, 's') + "\n");
    const std::string wav = "UMV\\Wave\\sector\\square.wav\n";
    hostile.replace(hostile.find(wav), wav.size(), "UMV\\..\\..\\etc\\passwd\n");
    const std::string target = "0.800000\n";
    hostile.replace(hostile.find(target), target.size(), "loud\n");

    WriteDesignFile(DesignFile::Sectors, crlf);
    ResetGameTables();
    ASSERT_TRUE(LoadSectorSettings(kDesign));
    EXPECT_STREQ(Sectors[0].name, "Square") << "a CR before LF is not part of the line";
    EXPECT_STREQ(Sectors[0].channelWav[2], "UMV\\Wave\\sector\\birds.wav");
    EXPECT_EQ(Sectors[0].pairBans[9], 1);
    EXPECT_EQ(Sectors[0].enabled[2], 1);
    EXPECT_STREQ(Sectors[49].name, "Finish");

    WriteDesignFile(DesignFile::Sectors, hostile);
    ASSERT_TRUE(LoadSectorSettings(kDesign));
    EXPECT_EQ(std::string(Sectors[0].name), std::string(sizeof Sectors[0].name - 1, 's'));
    EXPECT_STREQ(Sectors[0].channelWav[0], "") << "a WAV outside the data folder is refused";
    EXPECT_EQ(Sectors[0].targetVolume[0], 0.0f) << "a word reads as 0";
    EXPECT_STREQ(Sectors[49].name, "Finish") << "the records after it are in step";

    // Cut short: the records it holds are read, the rest read empty lines as 0.
    WriteDesignFile(DesignFile::Sectors, good.substr(0, good.find("Finish") / 2));
    // A value from before the load, to show that a record without lines is set to 0 and does not
    // keep its old contents.
    Sectors[49].targetVolume[1] = 0.3f;
    ASSERT_TRUE(LoadSectorSettings(kDesign));
    EXPECT_STREQ(Sectors[0].name, "Square");
    EXPECT_EQ(Sectors[49].targetVolume[1], 0.0f);
    EXPECT_STREQ(Sectors[49].name, "");

    WriteDesignFile(DesignFile::Sectors, "");
    Sectors[7].pairBans[2] = 1;
    ASSERT_TRUE(LoadSectorSettings(kDesign));
    EXPECT_STREQ(Sectors[0].name, "");
    EXPECT_EQ(Sectors[0].enabled[0], 0);
    EXPECT_EQ(Sectors[7].pairBans[2], 1) << "no marker: the pair bans are kept";

    fs::remove(data_->Path(DesignFilePath(DesignFile::Sectors, kDesign)));
    Copy(Sectors[0].name, "Kept");
    EXPECT_FALSE(LoadSectorSettings(kDesign));
    EXPECT_STREQ(Sectors[0].name, "Kept") << "a missing file changes nothing";
    // Not a regular file: refused like a missing one.
    fs::create_directories(data_->Path(DesignFilePath(DesignFile::Sectors, kDesign)));
    EXPECT_FALSE(LoadSectorSettings(kDesign));
    // This covers every load in the test: unlike the sound-source reader, the sector reader
    // reports neither a refused WAV nor a missing file with a box.
    EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{});
}

TEST_F(DesignFilesTest, PickupFilesOfAnyShapeReadIntoTheFortyRecords) {
    struct {
        const char* name;
        std::string text;
        int flag3;
        float distance3;
        float distance39;
    } cases[] = {
        {"a whole file", "0\n0\n0\n0\n0\n0\n1\n4.5\n" + std::string(70, '\n') + "1\n9.25\n", 1,
         4.5f, 9.25f},
        {"CR LF", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n4.5\r\n", 1, 4.5f, 0.0f},
        {"empty", "", 0, 0.0f, 0.0f},
        {"words", "a\nb\nc\nd\ne\nf\ng\nh\n", 0, 0.0f, 0.0f},
        {"a 100 kB line", std::string(100000, '7') + "\n", 0, 0.0f, 0.0f},
        {"extra lines", Lines(std::vector<std::string>(200, "3")), 3, 3.0f, 3.0f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        WriteDesignFile(DesignFile::Pickups, test.text);
        ASSERT_TRUE(LoadPickupSettings(kDesign));
        EXPECT_EQ(SoundSources[3].pickupFlag, test.flag3);
        EXPECT_EQ(SoundSources[3].pickupDistance, test.distance3);
        EXPECT_EQ(SoundSources[39].pickupDistance, test.distance39);
    }
    // A value that no case above leaves behind, to show that a missing file does not touch the
    // table.
    SoundSources[3].pickupFlag = 8;
    fs::remove(data_->Path(DesignFilePath(DesignFile::Pickups, kDesign)));
    EXPECT_FALSE(LoadPickupSettings(kDesign));
    EXPECT_EQ(SoundSources[3].pickupFlag, 8);
}

// A reverb-pair record after its count line: the two named voices with their WAVs.
std::vector<std::string> PairRecordLines(const std::string& name, const std::string& dry1,
                                         const std::string& wet1) {
    // The second voice has a dry WAV but an empty line for its wet one. That line must stay in, or
    // every later value would move up by one.
    std::vector<std::string> lines = {name, dry1, wet1, "UMV\\Wave\\f2.wav", ""};
    for (int clump = 0; clump < 2; ++clump) {
        for (const char* value : {"0", "1", "0", "0", "0", "1", "1", "0", "0", "3", "0", "4"}) {
            lines.push_back(value);
        }
    }
    for (const char* value :
         {"0.9", "0.3", "0.7", "0.2", "1", "40", "2", "2", "50", "1.5", "0.25", "0.5"}) {
        lines.push_back(value);
    }
    lines.push_back("1");
    Repeat(lines, 10, "0.5");
    // The last three of these are the two spares and the bufferCreated flag. The 2.5 for the
    // second spare is deliberate: it comes back as 2.
    lines.insert(lines.end(), {"0", "-1", "2.5", "1"});
    return lines;
}

TEST_F(DesignFilesTest, ReverbPairsAreBuiltPlayingWithBothVoices) {
    std::vector<std::string> lines = {"1"};
    const std::vector<std::string> record =
        PairRecordLines("Fountain", "UMV\\Wave\\f1.wav", "UMV\\Wave\\wet\\f1.wav");
    lines.insert(lines.end(), record.begin(), record.end());
    WriteDesignFile(DesignFile::ReverbPairs, Lines(lines));
    ASSERT_TRUE(LoadReverbPairSettings(kDesign));
    EXPECT_EQ(ReverbPairCount, 1);
    const ReverbPair& pair = ReverbPairs[0];
    ASSERT_NE(pair.firstClump, nullptr);
    ASSERT_NE(pair.secondClump, nullptr);
    EXPECT_EQ(pair.firstClump->GetWorld(), WalkWorld);
    EXPECT_EQ(pair.secondClump->GetWorld(), WalkWorld);
    EXPECT_EQ(pair.secondClump->GetFrame()->GetMatrix().pos.z, 4.0f);
    EXPECT_STREQ(pair.name, "Fountain");
    EXPECT_EQ(pair.spare2, 2.0f) << "spare 2 is read as an integer";
    EXPECT_EQ(pair.bufferCreated, 1);
    const std::string buffer = engine_->Label(GetSlotBuffer(pair.firstClump, 0));
    // Level, distance and wet-floor calls act on the pair selected before them, so each SelectPair
    // belongs to the line below it and the order is part of the result. The missing wet WAV of
    // voice 2 appears as a dash.
    EXPECT_EQ(engine_->Entries(buffer),
              (soundtest::Log{
                  buffer + " AddWavePair UMV\\Wave\\f1.wav UMV\\Wave\\wet\\f1.wav 1",
                  buffer + " AddWavePair UMV\\Wave\\f2.wav - 2",
                  // Both voices take voice 1's levels, 3D first.
                  buffer + " SelectPair 1",
                  buffer + " SetPairLevels 0.9 0.3",
                  buffer + " SelectPair 2",
                  buffer + " SetPairLevels 0.9 0.3",
                  buffer + " SelectPair 1",
                  buffer + " SetDistances 1 40 2",
                  buffer + " SelectPair 2",
                  buffer + " SetDistances 2 50 1.5",
                  buffer + " SelectPair 1",
                  buffer + " SetPairWetFloor 0.25",
                  buffer + " SelectPair 2",
                  buffer + " SetPairWetFloor 0.5",
                  buffer + " Play loop",
                  buffer + " Play loop",
              }));
}

TEST_F(DesignFilesTest, MalformedReverbPairFilesAreBoundedAndNameTheirFiles) {
    const std::string good = Lines(PairRecordLines("P", "UMV\\Wave\\f1.wav", ""));
    struct {
        const char* name;
        std::string text;
        int count;
        std::vector<std::string> boxes;
    } cases[] = {
        {"an empty file", "", 0, {}},
        {"a negative count", "-3\n" + good, 0, {}},
        {"a count that is a word", "many\n" + good, 0, {}},
        {"a huge count reads ten pairs at most", "99999999999\n" + good, kReverbPairCount, {}},
        {"CR LF", "1\r\n" + good, 1, {}},
        {"a missing WAV is named",
         "1\n" + Lines(PairRecordLines("P", soundtest::kMissingWav, "")),
         1,
         {soundtest::PairBox(soundtest::kMissingWav)}},
        {"a WAV outside the data folder is refused",
         "1\n" + Lines(PairRecordLines("P", "/etc/passwd", "")),
         1,
         {soundtest::PairBox("/etc/passwd")}},
        {"a 100 kB name line",
         "1\n" + Lines(PairRecordLines(std::string(100000, 'p'), "UMV\\Wave\\f1.wav", "")),
         1,
         {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        WriteDesignFile(DesignFile::ReverbPairs, test.text);
        ASSERT_TRUE(LoadReverbPairSettings(kDesign));
        EXPECT_EQ(ReverbPairCount, test.count);
        EXPECT_EQ(soundtest::TakeBoxes(), test.boxes);
        for (const ReverbPair& pair : ReverbPairs) {
            EXPECT_LT(std::strlen(pair.name), sizeof pair.name);
        }
        NewWalkWorld();
    }
    fs::remove(data_->Path(DesignFilePath(DesignFile::ReverbPairs, kDesign)));
    // Starts from a count other than 0. Unlike the sector and pickup readers, which leave their
    // tables alone when the file is missing, this one sets the count to 0.
    ReverbPairCount = 4;
    EXPECT_FALSE(LoadReverbPairSettings(kDesign));
    EXPECT_EQ(ReverbPairCount, 0);
}

} // namespace
