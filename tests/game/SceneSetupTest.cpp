// The scene set-up and teardown with the recording engine, the kit opened without a window and
// a small scene of the builder's in the data folder: what LoadScene builds and in which order
// the step speakers get their voices, every failure that ends the program, UnloadScene, the car
// path, and the counter page at shutdown.

#include "game/SceneSetup.h"

#include "game/Band.h"
#include "game/Camera.h"
#include "game/ClumpName.h"
#include "game/GameEvents.h"
#include "game/GameFrame.h"
#include "game/Menu.h"
#include "game/Player.h"
#include "game/SceneAssets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "game/win.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Spline.h"
#include "platform/scene/World.h"
#include "platform/system/Settings.h"
#include "platform/system/Shell.h"
#include "tests/game/SceneFixture.h"
#include "tests/platform/system/ScopedEnvironment.h"
#include "tests/support/Files.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace ps = platform::scene;

namespace frametest {
namespace {

using ::testing::ElementsAreArray;

// Adds nothing to SceneFixture but a name for these tests. Each test calls Load itself, because
// several must change files, settings or hooks beforehand.
class SceneSetupTest : public SceneFixture {};

// Checks the finished scene in one pass: worlds, camera, the two driving cars, the barrel organ,
// the light, the sectors and the starting game state. The pointers it reads through are asserted
// first, so a failed load ends the test and does not crash it.
TEST_F(SceneSetupTest, TheSceneStandsWithCarsLightCameraAndTheBarrelOrganAside) {
    ASSERT_TRUE(Load());
    ASSERT_NE(MainCamera, nullptr);
    ASSERT_NE(WalkWorld, nullptr);
    ASSERT_NE(CollisionWorld, nullptr);
    ASSERT_NE(SectorWorld, nullptr);
    ASSERT_NE(CollisionClump, nullptr);
    EXPECT_EQ(MainCamera->GetWorld(), WalkWorld);
    EXPECT_FLOAT_EQ(MainCamera->GetFarClipPlane(), 40.0f);
    EXPECT_FLOAT_EQ(MainCamera->GetFogDistance(), 0.25f);
    EXPECT_FLOAT_EQ(MainCamera->GetNearClipPlane(), 0.2f);
    EXPECT_EQ(ps::GetCurrentCamera(), MainCamera);
    EXPECT_NE(Player, nullptr);

    // Entries 1 and 2 of Cars drive on the path; entry 0 is the barrel organ and is checked
    // separately below.
    EXPECT_EQ(CarsOnPath, 2);
    for (int index = 1; index <= 2; ++index) {
        const Car& car = Cars[index];
        SCOPED_TRACE(index);
        ASSERT_NE(car.clump, nullptr);
        EXPECT_EQ(car.clump->GetWorld(), WalkWorld);
        ASSERT_NE(car.path, nullptr);
        EXPECT_EQ(car.path->GetType(), ps::kSplineClosedLoop);
        EXPECT_EQ(car.path->NumControlPoints(), 100);
        ASSERT_NE(car.atomic, nullptr);
        EXPECT_EQ(car.atomic->GetFlags(), 5u);
        EXPECT_FLOAT_EQ(car.speed, 0.0005f);
        EXPECT_FLOAT_EQ(car.radius, 37.0f);
        EXPECT_FLOAT_EQ(car.fadeInTime, 0.5f);
        EXPECT_FLOAT_EQ(car.fadeOutTime, 2.0f);
        EXPECT_FLOAT_EQ(car.targetVolume, 1.0f);
        EXPECT_FLOAT_EQ(car.currentVolume, 1.0f);
    }
    // FreeScene deletes the path of each car, so a shared one would be freed twice.
    EXPECT_NE(Cars[1].path, Cars[2].path) << "each car its own path";
    EXPECT_FLOAT_EQ(Cars[1].pathPosition, 0.0f);
    // The second car starts further along, so the two do not begin on top of each other.
    EXPECT_FLOAT_EQ(Cars[2].pathPosition, 0.205f);

    const Car& organ = Cars[0];
    ASSERT_NE(organ.clump, nullptr);
    // The organ is a sound source at a fixed spot and is in no world, so unlike the cars it does
    // not go away with the walk world.
    EXPECT_EQ(organ.clump->GetWorld(), nullptr);
    EXPECT_FLOAT_EQ(organ.radius, 65.0f);
    EXPECT_FLOAT_EQ(organ.targetVolume, 0.45f);
    // It starts silent with its target already at 0.45, whereas the cars begin with both volumes
    // at 1.
    EXPECT_FLOAT_EQ(organ.currentVolume, 0.0f);
    const ps::Vector3 spot = organ.clump->GetFrame()->GetMatrix().pos;
    EXPECT_FLOAT_EQ(spot.x, 433.2f);
    EXPECT_FLOAT_EQ(spot.y, 111.0f);
    EXPECT_FLOAT_EQ(spot.z, 287.2f);

    ASSERT_NE(SceneLight, nullptr);
    EXPECT_EQ(SceneLight->GetWorld(), WalkWorld);
    EXPECT_EQ(SceneLight->GetKind(), ps::kLightAmbient);
    // Each sector record gets a clump, although the fixture's scene describes a single sector
    // volume.
    for (const SectorSettings& sector : Sectors) {
        EXPECT_NE(sector.clump, nullptr);
    }
    EXPECT_EQ(MenuState, kMenuPlaying);
    // Thirty minutes of sixty seconds.
    EXPECT_EQ(GameState[kGameSecondsLeft], 1800);
    EXPECT_EQ(GameState[kGamePlayStarted], 0);
    EXPECT_EQ(GameState[kGameOverlayPicture], 1);
    EXPECT_EQ(BandSize, -5);
}

// A test can start the count lower through a test setting; what cannot hold the loading, or is
// longer than the game's own count, is ignored.
TEST_F(SceneSetupTest, TheCountStartsAtThirtyMinutesOrTheTestSettingsShorterCount) {
    struct Case {
        const char* setting; // null: not set
        int secondsLeft;
    };
    // The accepted range runs from 25 to 1800, and both ends are tried along with their
    // neighbours: 25 is taken, while 24 falls back to 1800 and so does 1801. Text that is no
    // number falls back as well.
    const Case cases[] = {{nullptr, 1800}, {"25", 25},  {"600", 600},   {"1800", 1800},
                          {"24", 1800},    {"0", 1800}, {"1801", 1800}, {"soon", 1800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "not set");
        // Fresh settings in each round, so that a count from the round before cannot linger.
        platform::system::MemorySettings& settings = platform::system::UseMemorySettings();
        if (c.setting != nullptr) {
            settings.Set(kBandSeedKey, kCountSecondsValue, c.setting);
        }
        ASSERT_TRUE(Load());
        EXPECT_EQ(GameState[kGameSecondsLeft], c.secondsLeft);
        // The scene goes first and then the engine in three steps, since the next round loads
        // again within the same test and has to start from nothing.
        FreeScene();
        ps::EngineStop();
        ps::EngineClose();
        ps::EngineTerm();
    }
}

TEST_F(SceneSetupTest, EverySoundTheSceneStartsBeginsAtVolumeZero) {
    // Discards what the engine recorded before the load, so that the entries read below are the
    // scene's own.
    engine_->Take();
    ASSERT_TRUE(Load());
    // The 3D buffers are the barrel organ's and the two cars'; each is played looped and then
    // set to 0 before the first commit that could let the worker start it.
    std::map<std::string, std::vector<std::string>> byBuffer;
    for (const std::string& entry : engine_->Entries("3d")) {
        // An entry is a buffer's label, a space and the call. Cutting at the first space groups
        // the calls by buffer and keeps the order within each group.
        const std::string label = entry.substr(0, entry.find(' '));
        byBuffer[label].push_back(entry.substr(entry.find(' ') + 1));
    }
    ASSERT_EQ(byBuffer.size(), 3u);
    for (const auto& [label, calls] : byBuffer) {
        SCOPED_TRACE(label);
        // The whole list is compared, so an extra call, a second volume change for instance, fails
        // as well. The volume must follow the play call but still be part of the load.
        EXPECT_THAT(calls, ElementsAreArray({"SetDistances 10 100 3", "Play loop", "SetVolume 0"}));
    }
    const Car& organ = Cars[0];
    EXPECT_TRUE(SlotHasSound(organ.clump, 0));
    EXPECT_TRUE(SlotHasSound(Cars[1].clump, 0));
    EXPECT_TRUE(SlotHasSound(Cars[2].clump, 0));
}

TEST_F(SceneSetupTest, EachCarOnThePathSoundsItsOwnEngineFileOfTheWaveTable) {
    // The cars' files of the wave table, each of its own length, so that the frames of a car's
    // buffer tell which file it was read from.
    const struct {
        // The entry selects the file name in WaveNameTable; the frame count beside it serves as
        // that file's fingerprint.
        WaveEntry entry;
        std::uint32_t frames;
    } files[] = {{kWaveCar1, 1000}, {kWaveCar2, 1500}, {kWaveCar3, 2500}};
    // Written before Load, which is when the cars read their files.
    for (const auto& file : files) {
        ASSERT_TRUE(testsupport::WriteWav(data_->Path(WaveNameTable[file.entry]), 1,
                                          testsupport::NonZeroNoise(file.frames, 3000, 5)));
    }
    ASSERT_TRUE(Load());
    const struct {
        int car;
        std::uint32_t frames;
    } cars[] = {{1, 1500}, {2, 2500}}; // kWaveCar2 and kWaveCar3
    // Car 1 should show 1500 frames and car 2 should show 2500. The file with 1000 frames belongs
    // to neither, so seeing that number would mean the table was read one entry too early.
    for (const auto& c : cars) {
        SCOPED_TRACE(c.car);
        CTLBuffer* buffer = GetSlotBuffer(Cars[c.car].clump, 0);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetFrameCount(), c.frames);
    }
}

TEST_F(SceneSetupTest, TheStepSpeakersGetTheirBuffersThenVoicesDistancesAndRatiosInTableOrder) {
    engine_->Take();
    ASSERT_TRUE(Load());
    // One expected pair buffer: the PlayerSounds record and slot it sits in, and the files of its
    // voices. The voices are numbered from 1 in the log, by their place in the list.
    struct Buffer {
        int record;
        int slot;
        std::vector<std::pair<int, int>> voices; // dry and wet table entries of "1", "2", ...
    };
    // The rows stand in the order in which the buffers must be made, because the engine's labels
    // count up: the first row has to be pair1 and the last pair8. Moving a row changes the
    // expected label as well as the expected log.
    const std::vector<Buffer> table = {
        {0, 0, {{3, 4}, {5, 6}}},
        {0, 1, {{3, 4}, {5, 6}, {3, 4}, {5, 6}}},
        {0, 2, {{3, 4}, {5, 6}, {3, 4}, {5, 6}, {3, 4}, {5, 6}, {3, 4}, {5, 6}}},
        {1, 0, {{7, 8}, {9, 10}}},
        {2, 0, {{15, 16}, {17, 18}}},
        {2, 1, {{15, 16}, {17, 18}, {15, 16}, {17, 18}}},
        {3, 0, {{11, 12}, {13, 14}, {11, 12}, {13, 14}}},
        {3, 1, {{19, 20}, {19, 20}, {19, 20}, {19, 20}}},
    };
    std::vector<std::string> expected;
    for (std::size_t b = 0; b < table.size(); ++b) {
        const std::string label = "pair" + std::to_string(b + 1);
        // Finds the buffer through its speaker and checks its label, which ties the row to the
        // right place before the log is compared. Without this, two buffers with equal voices
        // could be swapped unnoticed.
        ASSERT_EQ(engine_->Label(GetSlotBuffer(PlayerSounds[table[b].record].speakers[0].clump,
                                               table[b].slot)),
                  label)
            << "record " << table[b].record << " slot " << table[b].slot;
        // Each buffer is logged in three passes over its voices: all files added, then all
        // distances, then all wet floors. A voice gives 1 + 2 + 2 entries, so a buffer with two
        // voices has 10, and the 30 voices of the table make 150 in all.
        for (std::size_t v = 0; v < table[b].voices.size(); ++v) {
            expected.push_back(label + " AddWavePair " + WaveNameTable[table[b].voices[v].first] +
                               " " + WaveNameTable[table[b].voices[v].second] + " " +
                               std::to_string(v + 1));
        }
        for (std::size_t v = 0; v < table[b].voices.size(); ++v) {
            // The distance and wet-floor calls carry no pair name, so the voice has to be selected
            // again before each of them.
            expected.push_back(label + " SelectPair " + std::to_string(v + 1));
            expected.push_back(label + " SetDistances 1 50 2");
        }
        for (std::size_t v = 0; v < table[b].voices.size(); ++v) {
            expected.push_back(label + " SelectPair " + std::to_string(v + 1));
            expected.push_back(label + " SetPairWetFloor 1");
        }
    }
    EXPECT_THAT(engine_->Entries("pair"), ElementsAreArray(expected));
    for (int record = 0; record < 4; ++record) {
        // A set drops duplicates, so a size of 4 proves that no two places of a record share a
        // clump.
        std::set<ps::Clump*> places;
        for (const PlayerSpeaker& place : PlayerSounds[record].speakers) {
            EXPECT_NE(place.clump, nullptr);
            places.insert(place.clump);
        }
        EXPECT_EQ(places.size(), 4u) << "record " << record << " has four speakers of its own";
    }
    // Each set's record names the files of its first buffer's voices 1 (left) and 2 (right),
    // marked as chosen, and the voices' distances.
    for (const int first : {0, 3, 4, 6}) {
        // Rows 0, 3, 4 and 6 are the ones where records 0 to 3 first appear, each with slot 0.
        const Buffer& buffer = table[static_cast<std::size_t>(first)];
        const PlayerSound& set = PlayerSounds[buffer.record];
        SCOPED_TRACE(buffer.record);
        // The mono name is the voice's dry file and the stereo name its wet one; for record 0 the
        // left foot has entries 3 and 4, the right foot 5 and 6.
        EXPECT_STREQ(set.leftMonoWav, WaveNameTable[buffer.voices[0].first]);
        EXPECT_STREQ(set.leftStereoWav, WaveNameTable[buffer.voices[0].second]);
        EXPECT_STREQ(set.rightMonoWav, WaveNameTable[buffer.voices[1].first]);
        EXPECT_STREQ(set.rightStereoWav, WaveNameTable[buffer.voices[1].second]);
        EXPECT_EQ(std::vector<int>(std::begin(set.spare), std::end(set.spare)),
                  (std::vector<int>{1, 1, 1, 1}));
        EXPECT_EQ(set.maxDistance, 50.0f);
    }
    EXPECT_FLOAT_EQ(PlayerSounds[0].stepVolumeLeft2D, 0.2f);
    EXPECT_FLOAT_EQ(PlayerSounds[0].stepVolumeRight3D, 0.7f);
}

TEST_F(SceneSetupTest, TheSceneHoldsNoneOfTheDesignUntilTheLoadingReadsIt) {
    // So that a save before a loading step keeps that step's file as it is on disk.
    std::snprintf(CurrentDesignName, sizeof CurrentDesignName, "%s", "other.umv");
    ASSERT_TRUE(Load());
    EXPECT_STREQ(CurrentDesignName, "ambe_2.umv");
    const DesignOnDisk& kept = DesignKeptOnDisk;
    // Each part of the design has its own flag, and all must be set right after the load, when no
    // part has been read yet. One flag left false would let a save write that part from memory
    // over its file.
    EXPECT_TRUE(kept.sources && kept.reverbPairs && kept.pickups && kept.sectors &&
                kept.stepVolumes);
    // These two are arrays with one flag for each record, so each element is checked.
    EXPECT_TRUE(std::all_of(std::begin(kept.playerSounds), std::end(kept.playerSounds),
                            [](bool k) { return k; }));
    EXPECT_TRUE(std::all_of(std::begin(kept.carVolumes), std::end(kept.carVolumes),
                            [](bool k) { return k; }));
}

TEST_F(SceneSetupTest, EachMissingPieceThatEndsTheProgramMakesLoadSceneFail) {
    // One way to break the load. A case uses a removed file, a failing engine step or a bad window
    // width, and the remaining fields hold values that do no harm.
    struct Case {
        const char* what;
        const char* removed;        // a data file taken away, or null
        const char* failingKitCall; // an engine step made to fail, or null
        int width;                  // window width the camera is made with
        bool cameraLeft;            // MainCamera still set after the failure
    };
    // The cases follow the load from its start. Only the last one fails after MainCamera has been
    // set for good; the failures before it, that of the walk world included, must leave the camera
    // null.
    const Case cases[] = {
        {"the engine does not start", nullptr, "EngineStart", 640, false},
        {"the engine cannot open", nullptr, "EngineOpen", 640, false},
        {"no camera", nullptr, nullptr, -1, false},
        {"no walk world", kWalkWorldFile, nullptr, 640, false},
        {"no sector world", kSectorWorldFile, nullptr, 640, false},
        {"no car spline", "UMV\\Splines\\vekspline.SPL", nullptr, 640, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path removed =
            c.removed != nullptr ? data_->Path(c.removed) : std::filesystem::path();
        const std::filesystem::path kept = removed.string() + ".kept";
        // The file is renamed and later renamed back, so the following cases again have a complete
        // data folder.
        if (c.removed != nullptr) {
            std::filesystem::rename(removed, kept);
        }
        ps::EngineTestHooks hooks;
        const std::string failing = c.failingKitCall != nullptr ? c.failingKitCall : "";
        // Fails just the engine step with the given name and lets the others run. The name is
        // captured by value, so the hook keeps its own copy.
        hooks.shouldFail = [failing](const char* operation) { return failing == operation; };
        ps::SetEngineTestHooks(hooks);
        App.windowWidth = c.width;
        // Cleared in each round, so that the check after the event speaks of this load and not of
        // the previous one.
        MainCamera = nullptr;
        EXPECT_EQ(RouteAppEvent(AppEngineStart, Platform.window), kEventFailed);
        EXPECT_EQ(MainCamera != nullptr, c.cameraLeft);
        // The hooks come off before the clean-up, so the engine calls at the end of the round are
        // not made to fail too.
        ps::SetEngineTestHooks({});
        App.windowWidth = 640;
        if (c.removed != nullptr) {
            std::filesystem::rename(kept, removed);
        }
        // A failed load can leave parts of the scene and an engine in some middle state; both are
        // taken down here, or the next case would start from them.
        FreeScene();
        ps::EngineStop();
        ps::EngineClose();
        ps::EngineTerm();
    }
}

TEST_F(SceneSetupTest, UnloadSceneTakesTheWorldDownAndStopsTheEngineFirst) {
    ASSERT_TRUE(Load());
    std::vector<std::string> kit;
    ps::EngineTestHooks hooks;
    // The hook writes into the local vector, so it has to be removed before the test returns:
    // TearDown makes the same three engine calls again.
    hooks.onCall = [&kit](const char* operation) { kit.push_back(operation); };
    ps::SetEngineTestHooks(hooks);
    // Goes through the fixture's Unload and not UnloadScene directly, so that the ownership of the
    // engine and the car pointers are put right as well.
    Unload();
    ps::SetEngineTestHooks({});
    EXPECT_EQ(SoundEngine, nullptr);
    EXPECT_EQ(WalkWorld, nullptr);
    EXPECT_EQ(MainCamera, nullptr);
    EXPECT_EQ(SceneLight, nullptr);
    // The full list is compared, so a repeated step or a changed order fails.
    EXPECT_THAT(kit, ElementsAreArray({"EngineStop", "EngineClose", "EngineTerm"}));
}

TEST_F(SceneSetupTest, TheCarPathRunsOneAndAHalfUnitsRightOfTheSpline) {
    // The same square as the fixture's car path, built in memory; this test needs no loaded scene.
    const ps::Spline* spline = ps::Spline::Create(
        ps::kSplineClosedLoop, {{-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}});
    ASSERT_NE(spline, nullptr);
    ps::Spline* path = BuildSplinePath(spline);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->NumControlPoints(), 100);
    // Samples the two ends and two points between. Point i lies at i / 100 of the spline, so point
    // 37 is compared with the position at 0.37 and the last point with 0.99; the path stops short
    // of 1.0, which on a closed loop is the start again.
    for (int i : {0, 1, 37, 99}) {
        ps::Matrix matrix;
        ASSERT_TRUE(GetSplineMatrix(&matrix, spline, static_cast<float>(i) / 100.0f));
        ps::Vector3 point;
        ASSERT_TRUE(path->GetControlPoint(i, &point));
        // The offset follows the spline's own right-hand direction at that position, so it turns
        // with the curve and is not a fixed shift of the whole path.
        const ps::Vector3 expected = matrix.pos + matrix.right * 1.5f;
        EXPECT_NEAR(point.x, expected.x, 1e-4) << "point " << i;
        EXPECT_NEAR(point.y, expected.y, 1e-4) << "point " << i;
        EXPECT_NEAR(point.z, expected.z, 1e-4) << "point " << i;
    }
    // The path is a separate object that the caller owns, so both are deleted here.
    delete path;
    delete spline;
    EXPECT_EQ(BuildSplinePath(nullptr), nullptr);
}

TEST_F(SceneSetupTest, TheCounterPageOpensOnceAndOnlyWithAHostSet) {
    struct Case {
        const char* host; // null: no setting
        std::vector<std::string> pages;
    };
    // Without a setting, or with an empty host, no page may be opened; with a host, exactly one
    // page with the full query.
    const Case cases[] = {
        {nullptr, {}},
        {"", {}},
        {"counter.example.org",
         {"http://counter.example.org/gamecounter.asp?ref=umbrivane&lang=english"}},
    };
    for (const Case& c : cases) {
        platform::system::MemorySettings& settings = platform::system::UseMemorySettings();
        if (c.host != nullptr) {
            settings.Set(kCounterKey, kCounterHostValue, c.host);
        }
        // A new recorder in each round, so that the starts of the previous case are not counted
        // again.
        shell = &platform::system::UseRecordingShell();
        CounterPagePending = 1;
        OpenCounterPage();
        // The second call must do nothing, because the first one clears CounterPagePending. The
        // flag is cleared even when no host is set, as the check below demands for each case.
        OpenCounterPage();
        EXPECT_EQ(CounterPagePending, 0);
        std::vector<std::string> pages;
        for (const platform::system::ShellStart& start : shell->Starts()) {
            EXPECT_EQ(start.program, "xdg-open");
            // Collects the arguments of every start, so a second page or an extra argument shows
            // up as a difference.
            for (const std::string& argument : start.arguments) {
                pages.push_back(argument);
            }
        }
        EXPECT_EQ(pages, c.pages) << "host " << (c.host != nullptr ? c.host : "(none)");
    }
}

TEST_F(SceneSetupTest, InitGameDefaultsGivesTheWindowItsSize) {
    // An unlikely width to begin with, so that 640 can only come from the event.
    App.windowWidth = 123;
    EXPECT_EQ(RouteAppEvent(AppInitialise, nullptr), kEventHandled);
    EXPECT_EQ(App.windowWidth, 640);
    EXPECT_EQ(App.windowHeight, 480);
    EXPECT_EQ(App.windowTitle, "RenderWare Application");
}

// A game that cannot be played does not start, and says why once: without its data folder
// (rather than a box for each file the sound engine's start looks for), or without a sound
// device, since the game is played by ear.
TEST_F(SceneSetupTest, WithoutItsDataFolderOrASoundDeviceTheGameDoesNotStart) {
    namespace fs = std::filesystem;
    const fs::path umv = data_->Root() / "UMV";
    // The folder is moved aside and not deleted, since the second half of the test needs it back.
    fs::rename(umv, data_->Root() / "UMV-away");
    // A recorded box reads as title, separator and text. The root is part of the text, so the
    // expected string is put together from this test's own folder.
    const std::string noData = std::string("RenderWare(tm) Application Error | The data folder "
                                           "\"UMV\" in \"") +
                               data_->Root().string() +
                               "\" is missing, empty or not a folder; the game cannot start";
    // Three ways for the data folder to be unusable. Each function receives the path and creates
    // what should stand there; the first creates nothing.
    const struct {
        const char* what;
        void (*make)(const fs::path& umv);
    } cases[] = {
        {"missing", [](const fs::path&) {}},
        {"empty", [](const fs::path& at) { fs::create_directory(at); }},
        {"a plain file", [](const fs::path& at) { testsupport::WriteFile(at, "UMV"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(umv);
        EXPECT_EQ(RouteAppEvent(AppInitialise, nullptr), kEventFailed);
        // Exactly one box is expected. Taking the boxes also empties the record, so each case sees
        // only its own.
        EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{noData});
        // Removes whatever the case created, be it a folder, a file or nothing, so that the next
        // case and the rename below find the name free.
        fs::remove_all(umv);
    }
    fs::rename(data_->Root() / "UMV-away", umv);

    // The fixture's running engine is set aside so that the event has to start one of its own; it
    // is put back at the end.
    CTessaline* engine = SoundEngine;
    SoundEngine = nullptr;
    {
        // SDL takes its audio driver from this variable, and a name it does not know makes the
        // start fail even on a machine with sound. The inner block limits the change to the one
        // event.
        system_testing::ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
        EXPECT_EQ(RouteAppEvent(AppInitialise, nullptr), kEventFailed);
    }
    // The failed start must not leave a half-made engine behind in the global.
    EXPECT_EQ(SoundEngine, nullptr);
    const std::vector<std::string> boxes = soundtest::TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the beginning and two fragments are compared. They show that the box carries the game's
    // own sentence, the failing step and the driver's name, without fixing the wording in between.
    EXPECT_THAT(boxes[0], ::testing::StartsWith("RenderWare(tm) Application Error | The sound "
                                                "engine did not start, and the game is played "
                                                "by ear: "));
    EXPECT_THAT(boxes[0], ::testing::HasSubstr("Error creating IDirectSound!"));
    EXPECT_THAT(boxes[0], ::testing::HasSubstr("no-such-driver"));
    SoundEngine = engine;
}

} // namespace
} // namespace frametest
