/*
 * Checks the functions that tie sound buffers to the slots of a clump, from the codes they return
 * down to the calls they make on the engine. Two tables carry most of the work: one lists the code
 * and slot state each operation leaves, the other the exact engine calls it makes. The first runs
 * against a recording engine and the engine library, the second against the recording engine
 * alone. Separate tests cover prompts, the cached images of sector channels, files that must be
 * refused, and the engine's start and stop. SoundEngine, MainCamera, Sectors, SoundSources and
 * SoundSlotsOffset are globals shared by the tests, so the order of set-up and restoring matters.
 */
#include "game/SoundBinding.h"

#include "game/SoundPositions.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"
#include "tests/game/SoundTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ps = platform::scene;
namespace fs = std::filesystem;
using soundtest::kBrokenWav;
using soundtest::kMissingWav;
using soundtest::kMonoWav;
using soundtest::kStereoWav;
using soundtest::PairBox;

namespace {

// What slot 0 of the test's clump holds.
enum class Held { Empty, Plain, Spatial, Pair, Same };

// Turns the state into a word so that a failed comparison prints "pair" against "3D" and not two
// bare numbers.
const char* HeldName(Held held) {
    switch (held) {
    case Held::Empty:
        return "empty";
    case Held::Plain:
        return "plain";
    case Held::Spatial:
        return "3D";
    case Held::Pair:
        return "pair";
    case Held::Same:
        return "the same buffer";
    }
    // Reached only by a value outside the enumerators; the switch returns for each named one.
    return "?";
}

// Brings slot 0 into the state a case starts from. Empty and Same load nothing. The function
// returns void because the fatal assertions need it, and a failing one leaves only this helper, so
// the calling test carries on.
void Hold(ps::Clump* clump, Held held) {
    switch (held) {
    case Held::Empty:
    case Held::Same:
        return;
    case Held::Plain:
        ASSERT_EQ(LoadSlotPlainSoundFromTable(clump, 0, 3), kSlotDone);
        return;
    case Held::Spatial:
        ASSERT_EQ(LoadSlotSound(clump, 0, kMonoWav), kSlotDone);
        return;
    case Held::Pair:
        // The pair buffer has to exist before a wave pair can be added to it. The pair is named
        // "1", the name most pair cases then use to address it.
        ASSERT_EQ(CreateSlotPairBuffer(clump, 0), kSlotDone);
        ASSERT_EQ(AddSlotWavePair(clump, 0, kMonoWav, kStereoWav, "1"), kSlotDone);
        return;
    }
}

// Works out the state from the three slot queries. The pair query comes before the 3D one, so a
// pair buffer is reported as a pair whatever the 3D query would say. Same is never returned, since
// it describes a comparison and not a content.
Held Holding(const ps::Clump* clump) {
    if (GetSlotBuffer(clump, 0) == nullptr) {
        return Held::Empty;
    }
    if (GetSlotPairBuffer(clump, 0) != nullptr) {
        return Held::Pair;
    }
    return GetSlot3DBuffer(clump, 0) != nullptr ? Held::Spatial : Held::Plain;
}

// Runs an operation without an engine, then puts the engine back.
int WithoutEngine(const std::function<int()>& operation) {
    // Only the global pointer is taken away. The engine object lives on, so buffers already held
    // by slots stay valid while the operation runs.
    CTessaline* engine = SoundEngine;
    SoundEngine = nullptr;
    const int code = operation();
    SoundEngine = engine;
    return code;
}

// One row of the code table: the slot is brought to the before state, run is called, then its
// code, the slot's state and the message boxes are compared. With Same as the after state, the
// buffer's address must be unchanged, which is stricter than comparing kinds.
struct CodeCase {
    const char* name;
    Held before;
    std::function<int(ps::Clump* c)> run;
    int code;
    Held after;
    // The default lets a row leave the boxes out, which then means that the operation must show
    // none.
    std::vector<std::string> boxes = {};
};

// Every slot operation's answers, in the order of its checks; the same table runs against the
// recording engine and against the engine library.
std::vector<CodeCase> CodeCases() {
    // A typed null for the cases without a clump. Their lambdas capture it and ignore the clump
    // they are handed.
    ps::Clump* none = nullptr;
    // The bounds used below follow from the ranges: slots run from 0 to 9, so 10 is the first bad
    // index, table entries end at 27 and sector channels at 3. Cases that break two rules at once,
    // such as a null clump with index 10, pin down which check comes first. That order differs:
    // ReleaseSlotSound looks at the index first, StartSlotSound at the clump.
    return {
        // Release and create.
        {"ReleaseSlotSound of a filled slot", Held::Spatial,
         [](ps::Clump* c) { return ReleaseSlotSound(c, 0); }, kSlotDone, Held::Empty},
        {"ReleaseSlotSound of an empty slot", Held::Empty,
         [](ps::Clump* c) { return ReleaseSlotSound(c, 0); }, kSlotDone, Held::Empty},
        {"ReleaseSlotSound index 10", Held::Spatial,
         [](ps::Clump* c) { return ReleaseSlotSound(c, 10); }, kSlotBadIndex, Held::Same},
        {"ReleaseSlotSound tests the index before the clump", Held::Empty,
         [none](ps::Clump*) { return ReleaseSlotSound(none, 10); }, kSlotBadIndex, Held::Empty},
        {"ReleaseSlotSound without clump", Held::Empty,
         [none](ps::Clump*) { return ReleaseSlotSound(none, 0); }, kSlotNoClump, Held::Empty},
        {"DiscardSlotSound of a pair buffer", Held::Pair,
         [](ps::Clump* c) { return DiscardSlotSound(c, 0); }, kSlotDone, Held::Empty},
        {"ReleaseSlotSoundUnchecked of an empty slot", Held::Empty,
         [](ps::Clump* c) { return ReleaseSlotSoundUnchecked(c, 0); }, kSlotEmpty, Held::Empty},
        {"ReleaseSlotSoundUnchecked index -1", Held::Plain,
         [](ps::Clump* c) { return ReleaseSlotSoundUnchecked(c, -1); }, kSlotBadIndex, Held::Same},
        {"ReleaseAllSlotSounds", Held::Plain, [](ps::Clump* c) { return ReleaseAllSlotSounds(c); },
         kSlotDone, Held::Empty},
        {"ReleaseAllSlotSounds without clump", Held::Empty,
         [none](ps::Clump*) { return ReleaseAllSlotSounds(none); }, kSlotNoClump, Held::Empty},
        {"CreateSlotPairBuffer replaces the slot's buffer", Held::Spatial,
         [](ps::Clump* c) { return CreateSlotPairBuffer(c, 0); }, kSlotDone, Held::Pair},
        {"CreateSlotPairBuffer without clump", Held::Empty,
         [none](ps::Clump*) { return CreateSlotPairBuffer(none, 0); }, kSlotNoClump, Held::Empty},
        {"CreateSlotPairBuffer without engine", Held::Empty,
         [](ps::Clump* c) { return WithoutEngine([c] { return CreateSlotPairBuffer(c, 0); }); },
         kSlotNoEngine, Held::Empty},

        // Pairs.
        {"AddSlotWavePair", Held::Pair,
         [](ps::Clump* c) { return AddSlotWavePair(c, 0, kMonoWav, kStereoWav, "2"); }, kSlotDone,
         Held::Pair},
        {"AddSlotWavePair without a wet half", Held::Pair,
         [](ps::Clump* c) { return AddSlotWavePair(c, 0, kMonoWav, nullptr, "2"); }, kSlotDone,
         Held::Pair},
        {"AddSlotWavePair with a missing dry file",
         Held::Pair,
         [](ps::Clump* c) { return AddSlotWavePair(c, 0, kMissingWav, kStereoWav, "2"); },
         kSlotFileMissing,
         Held::Pair,
         {PairBox(kMissingWav)}},
        {"AddSlotWavePair with a missing wet file",
         Held::Pair,
         [](ps::Clump* c) { return AddSlotWavePair(c, 0, kMonoWav, kMissingWav, "2"); },
         kSlotFileMissing,
         Held::Pair,
         {PairBox(kMissingWav)}},
        {"AddSlotWavePair with an unreadable dry file",
         Held::Pair,
         [](ps::Clump* c) { return AddSlotWavePair(c, 0, kBrokenWav, kStereoWav, "2"); },
         kSlotCreateFailed,
         Held::Pair,
         {PairBox(kBrokenWav)}},
        {"AddSlotWavePair on a plain buffer", Held::Plain,
         [](ps::Clump* c) { return AddSlotWavePair(c, 0, kMonoWav, kStereoWav, "2"); }, kSlotEmpty,
         Held::Plain},
        {"AddSlotWavePair on an empty slot", Held::Empty,
         [](ps::Clump* c) { return AddSlotWavePair(c, 0, kMonoWav, kStereoWav, "2"); }, kSlotEmpty,
         Held::Empty},
        {"AddSlotWavePairFromTable", Held::Pair,
         [](ps::Clump* c) { return AddSlotWavePairFromTable(c, 0, 3, 4, "2"); }, kSlotDone,
         Held::Pair},
        {"AddSlotWavePairFromTable table index 28", Held::Pair,
         [](ps::Clump* c) { return AddSlotWavePairFromTable(c, 0, 3, 28, "2"); }, kSlotBadIndex,
         Held::Pair},
        {"SetSlotPairVolumes", Held::Pair,
         [](ps::Clump* c) { return SetSlotPairVolumes(c, 0, 0.7f, 0.2f, "1"); }, kSlotDone,
         Held::Pair},
        {"SetSlotPairVolumes on a 3D buffer", Held::Spatial,
         [](ps::Clump* c) { return SetSlotPairVolumes(c, 0, 0.7f, 0.2f, "1"); }, kSlotEmpty,
         Held::Spatial},
        {"PlaySlotSoundAndCommit", Held::Spatial,
         [](ps::Clump* c) { return PlaySlotSoundAndCommit(c, 0, "1", 1); }, kSlotDone,
         Held::Spatial},
        {"PlaySlotSoundAndCommit on an empty slot", Held::Empty,
         [](ps::Clump* c) { return PlaySlotSoundAndCommit(c, 0, "1", 1); }, kSlotEmpty,
         Held::Empty},
        {"StopSlotSoundAndCommit", Held::Pair,
         [](ps::Clump* c) { return StopSlotSoundAndCommit(c, 0, "1"); }, kSlotDone, Held::Pair},
        {"SetSlotPairDiffuseRatio", Held::Pair,
         [](ps::Clump* c) { return SetSlotPairDiffuseRatio(c, 0, 0.3f, "1"); }, kSlotDone,
         Held::Pair},
        {"SetSlotPairDiffuseRatio without clump", Held::Empty,
         [none](ps::Clump*) { return SetSlotPairDiffuseRatio(none, 0, 0.3f, "1"); }, kSlotNoClump,
         Held::Empty},
        {"RemoveSlotWavePair", Held::Pair,
         [](ps::Clump* c) { return RemoveSlotWavePair(c, 0, "1"); }, kSlotDone, Held::Pair},
        {"RemoveSlotWavePair index 10", Held::Pair,
         [](ps::Clump* c) { return RemoveSlotWavePair(c, 10, "1"); }, kSlotBadIndex, Held::Pair},
        {"SetSlotPairDistance", Held::Pair,
         [](ps::Clump* c) { return SetSlotPairDistance(c, 0, "1", 1.0f, 40.0f, 2.0f); }, kSlotDone,
         Held::Pair},
        {"SetSlotPairDistance on a plain buffer", Held::Plain,
         [](ps::Clump* c) { return SetSlotPairDistance(c, 0, "1", 1.0f, 40.0f, 2.0f); }, kSlotEmpty,
         Held::Plain},

        // Loading.
        {"LoadSlotSound", Held::Empty, [](ps::Clump* c) { return LoadSlotSound(c, 0, kMonoWav); },
         kSlotDone, Held::Spatial},
        {"LoadSlotSound replaces the slot's buffer", Held::Plain,
         [](ps::Clump* c) { return LoadSlotSound(c, 0, kMonoWav); }, kSlotDone, Held::Spatial},
        {"LoadSlotSound of a missing file keeps the slot's buffer", Held::Plain,
         [](ps::Clump* c) { return LoadSlotSound(c, 0, kMissingWav); }, kSlotFileMissing,
         Held::Same},
        {"LoadSlotSound of an unreadable file empties the slot", Held::Plain,
         [](ps::Clump* c) { return LoadSlotSound(c, 0, kBrokenWav); }, kSlotCreateFailed,
         Held::Empty},
        {"LoadSlotSound index 10 before the clump and the file", Held::Empty,
         [none](ps::Clump*) { return LoadSlotSound(none, 10, kMissingWav); }, kSlotBadIndex,
         Held::Empty},
        {"LoadSlotSound without clump before the file", Held::Empty,
         [none](ps::Clump*) { return LoadSlotSound(none, 0, kMissingWav); }, kSlotNoClump,
         Held::Empty},
        {"LoadSlotSound without engine", Held::Empty,
         [](ps::Clump* c) { return WithoutEngine([c] { return LoadSlotSound(c, 0, kMonoWav); }); },
         kSlotNoEngine, Held::Empty},
        {"LoadSlotSoundFromTable", Held::Empty,
         [](ps::Clump* c) { return LoadSlotSoundFromTable(c, 0, 3); }, kSlotDone, Held::Spatial},
        {"LoadSlotSoundFromTable of a missing table file", Held::Plain,
         [](ps::Clump* c) {
             // Deletes the file behind table entry 27 so that the load below fails. The answer is
             // kSlotCreateFailed and the slot ends up empty, whereas LoadSlotSound reports a
             // missing file by name and keeps the old buffer. The file stays deleted for the rest
             // of the run, which is harmless as no later row uses entry 27.
             fs::remove(fs::path("UMV/Wave/bands/four/4.wav"));
             return LoadSlotSoundFromTable(c, 0, 27);
         },
         kSlotCreateFailed, Held::Empty},
        {"LoadSlotSoundFromTable table index 28", Held::Plain,
         [](ps::Clump* c) { return LoadSlotSoundFromTable(c, 0, 28); }, kSlotBadIndex, Held::Same},
        {"LoadSlotPlainSoundFromTable", Held::Spatial,
         [](ps::Clump* c) { return LoadSlotPlainSoundFromTable(c, 0, 0); }, kSlotDone, Held::Plain},
        {"LoadSlotPlainSoundFromTable index 10", Held::Empty,
         [](ps::Clump* c) { return LoadSlotPlainSoundFromTable(c, 10, 0); }, kSlotBadIndex,
         Held::Empty},
        {"LoadSectorChannel", Held::Empty,
         [](ps::Clump* c) { return LoadSectorChannel(c, 0, kMonoWav); }, kSlotDone, Held::Plain},
        {"LoadSectorChannel of an unreadable file", Held::Plain,
         [](ps::Clump* c) { return LoadSectorChannel(c, 0, kMissingWav); }, kSlotCreateFailed,
         Held::Empty},
        {"LoadSectorChannel channel 4", Held::Empty,
         [](ps::Clump* c) { return LoadSectorChannel(c, 4, kMonoWav); }, kSlotBadIndex,
         Held::Empty},
        {"LoadSectorChannel without clump", Held::Empty,
         [none](ps::Clump*) { return LoadSectorChannel(none, 0, kMonoWav); }, kSlotNoClump,
         Held::Empty},

        // Play and stop.
        {"StartSlotSound", Held::Spatial, [](ps::Clump* c) { return StartSlotSound(c, 0, 1); },
         kSlotDone, Held::Spatial},
        {"StartSlotSound on an empty slot", Held::Empty,
         [](ps::Clump* c) { return StartSlotSound(c, 0, 1); }, kSlotEmpty, Held::Empty},
        {"StartSlotSound tests the clump before the index", Held::Empty,
         [none](ps::Clump*) { return StartSlotSound(none, 10, 1); }, kSlotNoClump, Held::Empty},
        {"StartSlotSound index 10", Held::Empty,
         [](ps::Clump* c) { return StartSlotSound(c, 10, 1); }, kSlotBadIndex, Held::Empty},
        {"StartSlotSoundAndCommit on an empty slot does nothing", Held::Empty,
         [](ps::Clump* c) { return StartSlotSoundAndCommit(c, 0, 0); }, kSlotDone, Held::Empty},
        {"StartSlotSoundAndCommit without clump", Held::Empty,
         [none](ps::Clump*) { return StartSlotSoundAndCommit(none, 0, 0); }, kSlotNoClump,
         Held::Empty},
        {"StopSlotSound", Held::Pair, [](ps::Clump* c) { return StopSlotSound(c, 0); }, kSlotDone,
         Held::Pair},
        {"StopSlotSound on an empty slot does nothing", Held::Empty,
         [](ps::Clump* c) { return StopSlotSound(c, 0); }, kSlotDone, Held::Empty},
        {"StopSlotSound tests the clump before the index", Held::Empty,
         [none](ps::Clump*) { return StopSlotSound(none, 10); }, kSlotNoClump, Held::Empty},
        {"StopSlotSoundUnchecked on an empty slot does nothing", Held::Empty,
         [](ps::Clump* c) { return StopSlotSoundUnchecked(c, 0); }, kSlotDone, Held::Empty},

        // Volume.
        {"SetSlotVolume", Held::Plain, [](ps::Clump* c) { return SetSlotVolume(c, 0, 0.5f); },
         kSlotDone, Held::Plain},
        {"SetSlotVolume on an empty slot does nothing", Held::Empty,
         [](ps::Clump* c) { return SetSlotVolume(c, 0, 0.5f); }, kSlotDone, Held::Empty},
        {"SetSlotVolume without clump does nothing", Held::Empty,
         [none](ps::Clump*) { return SetSlotVolume(none, 0, 0.5f); }, kSlotDone, Held::Empty},
        {"SetSlotVolume index 10", Held::Empty,
         [](ps::Clump* c) { return SetSlotVolume(c, 10, 0.5f); }, kSlotBadIndex, Held::Empty},
        {"SetSlotVolumeUnchecked without clump", Held::Empty,
         [none](ps::Clump*) { return SetSlotVolumeUnchecked(none, 0, 0.5f); }, kSlotNoClump,
         Held::Empty},

        // Distances and cursor.
        {"SetSlotDistance on a 3D buffer", Held::Spatial,
         [](ps::Clump* c) { return SetSlotDistance(c, 0, 1.0f, 25.0f, 0.5f); }, kSlotDone,
         Held::Spatial},
        {"SetSlotDistance on a pair buffer", Held::Pair,
         [](ps::Clump* c) { return SetSlotDistance(c, 0, 1.0f, 25.0f, 0.5f); }, kSlotDone,
         Held::Pair},
        {"SetSlotDistance on an empty slot", Held::Empty,
         [](ps::Clump* c) { return SetSlotDistance(c, 0, 1.0f, 25.0f, 0.5f); }, kSlotEmpty,
         Held::Empty},
        {"SetSlotDistance on a plain buffer", Held::Plain,
         [](ps::Clump* c) { return SetSlotDistance(c, 0, 1.0f, 25.0f, 0.5f); }, kSlotEmpty,
         Held::Plain},
        {"SetSlotDistance without clump", Held::Empty,
         [none](ps::Clump*) { return SetSlotDistance(none, 0, 1.0f, 25.0f, 0.5f); }, kSlotNoClump,
         Held::Empty},
        {"SetSlotDistance index 10", Held::Spatial,
         [](ps::Clump* c) { return SetSlotDistance(c, 10, 1.0f, 25.0f, 0.5f); }, kSlotBadIndex,
         Held::Spatial},
        {"SetSlotCone", Held::Spatial,
         [](ps::Clump* c) { return SetSlotCone(c, 0, 1.0f, 2.0f, 0.5f); }, kSlotDone,
         Held::Spatial},
        {"SetSlotCone on an empty slot", Held::Empty,
         [](ps::Clump* c) { return SetSlotCone(c, 0, 1.0f, 2.0f, 0.5f); }, kSlotEmpty, Held::Empty},
        {"SetSlotPlayPosition", Held::Plain,
         [](ps::Clump* c) { return SetSlotPlayPosition(c, 0, 64); }, kSlotDone, Held::Plain},
        {"SetSlotPlayPositionAndCommit on an empty slot", Held::Empty,
         [](ps::Clump* c) { return SetSlotPlayPositionAndCommit(c, 0, 64); }, kSlotEmpty,
         Held::Empty},

        // The listener and the frame.
        {"UpdateListener", Held::Empty, [](ps::Clump*) { return UpdateListener(); }, kSlotDone,
         Held::Empty},
        {"UpdateListener without camera", Held::Empty,
         [](ps::Clump*) {
             // The camera is put back before the lambda returns, because MainCamera is global and
             // belongs to the test around the table.
             ps::Camera* camera = MainCamera;
             MainCamera = nullptr;
             const int code = UpdateListener();
             MainCamera = camera;
             return code;
         },
         kSlotNoCamera, Held::Empty},
        {"UpdateListener without listener", Held::Empty,
         [](ps::Clump*) {
             // Only the listener is removed, while engine and camera remain, so the code can come
             // from nothing but the listener check. A new one is created afterwards for the rows
             // that follow.
             SoundEngine->DeleteListener();
             const int code = UpdateListener();
             SoundEngine->CreateListener();
             return code;
         },
         kSlotNoListener, Held::Empty},
        {"UpdateSoundPositions", Held::Pair, [](ps::Clump*) { return UpdateSoundPositions(); },
         kSlotDone, Held::Pair},
        {"UpdateSoundPositions without engine", Held::Empty,
         [](ps::Clump*) { return WithoutEngine(UpdateSoundPositions); }, kSlotNoEngine,
         Held::Empty},
    };
}

// Selects what stands behind SoundEngine: the test double that records calls, or the real library
// started by StartSoundEngine.
enum class EngineKind { Recording, Library };

// The camera of the listener cases, at the origin.
struct TestCamera {
    // Publishes the camera through the global pointer for as long as this object lives, so it must
    // outlive the UpdateListener calls that rely on it.
    TestCamera() {
        camera.SetFrame(&frame);
        MainCamera = &camera;
    }
    // Clears the global, which would otherwise point at a destroyed camera once the scope ends.
    ~TestCamera() { MainCamera = nullptr; }
    // Declared before the camera and therefore destroyed after it, so the frame the camera points
    // to is valid for the camera's whole life.
    ps::Frame frame;
    ps::Camera camera;
};

// Needs no state of its own; the parameter alone decides which engine the table runs against.
class SlotCodesTest : public ::testing::TestWithParam<EngineKind> {};

// Running one table against both engines keeps the recording double honest: if it answered
// differently from the library, a row would pass for one parameter and fail for the other.
TEST_P(SlotCodesTest, EveryOperationAnswersItsCodeAndLeavesTheSlotAsItSays) {
    soundtest::UseBoxRecorder();
    soundtest::DataFolder data;
    // The built-in waves must exist before the library starts, because StartSoundEngine shows a
    // box for each missing file it tests, and those boxes would be counted against the first case.
    data.WithBuiltInWaves();
    soundtest::DummyAudio audio(data.Root() / "capture.wav");
    soundtest::RegisterSlotsOnce();
    std::unique_ptr<soundtest::RecordingEngine> recording;
    if (GetParam() == EngineKind::Recording) {
        recording = std::make_unique<soundtest::RecordingEngine>();
        // The global only borrows the engine; the unique_ptr keeps ownership and has to outlive
        // every use of the pointer.
        SoundEngine = recording.get();
    } else {
        // Fatal on failure, since without an engine nearly all rows would fail for the same
        // uninteresting reason.
        ASSERT_EQ(StartSoundEngine(), kSlotDone);
        ASSERT_NE(SoundEngine, nullptr);
    }
    TestCamera camera;

    for (const CodeCase& test : CodeCases()) {
        SCOPED_TRACE(test.name);
        // A new clump for each case keeps buffers from leaking into the next one. It is destroyed
        // at the end of the pass, while the engine still exists to take its buffers back.
        auto clump = std::make_unique<ps::Clump>();
        Hold(clump.get(), test.before);
        // Kept for its address only. The operation may release the buffer, so the pointer is
        // compared later and never followed.
        const CTLBuffer* before = GetSlotBuffer(clump.get(), 0);
        EXPECT_EQ(test.run(clump.get()), test.code);
        // Compared by address, because a plain buffer replaced by another plain buffer would look
        // unchanged if only the kind were checked.
        if (test.after == Held::Same) {
            EXPECT_EQ(GetSlotBuffer(clump.get(), 0), before) << "the slot keeps its buffer";
        } else {
            EXPECT_STREQ(HeldName(Holding(clump.get())), HeldName(test.after));
        }
        // Taken after each case, so a box that was not expected is reported under the case that
        // caused it.
        EXPECT_EQ(soundtest::TakeBoxes(), test.boxes);
    }

    if (recording) {
        // The global is cleared before the engine is destroyed, so it never points at a dead
        // object.
        SoundEngine = nullptr;
        recording.reset();
    } else {
        EXPECT_EQ(StopSoundEngine(), kSlotDone);
        EXPECT_EQ(SoundEngine, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SlotCodesTest,
                         ::testing::Values(EngineKind::Recording, EngineKind::Library),
                         [](const ::testing::TestParamInfo<EngineKind>& engine) {
                             // The names replace the numeric suffixes that GoogleTest would give,
                             // so a failure says which engine it happened on. They may hold only
                             // letters, digits and underscores.
                             return engine.param == EngineKind::Recording ? "RecordingEngine"
                                                                          : "EngineLibrary";
                         });

// --- What the operations ask of the engine -----------------------------------------------------

struct CallCase {
    // One row of the call table. It has no code field because each of these operations is expected
    // to answer kSlotDone; what differs is the list of calls.
    const char* name;
    Held before;
    std::function<int(ps::Clump* c)> run;
    // The engine calls in order; "$" stands for the label of the slot's buffer before the call.
    std::vector<std::string> calls;
};

std::vector<CallCase> CallCases() {
    // The lists are compared whole, so a call too many fails as surely as a missing one. This is
    // how the rows tell operations that commit from those that do not: StopSlotSound must leave
    // just "$ Stop", while StopSlotSoundAndCommit must add "commit" after it.
    return {
        {"ReleaseSlotSound marks the buffer",
         Held::Plain,
         [](ps::Clump* c) { return ReleaseSlotSound(c, 0); },
         {"$ MarkForDelete"}},
        {"SetSlotPairVolumes passes its first value first",
         Held::Pair,
         [](ps::Clump* c) { return SetSlotPairVolumes(c, 0, 0.7f, 0.2f, "1"); },
         {"$ SelectPair 1", "$ SetPairLevels 0.7 0.2"}},
        {"SetSlotPairDiffuseRatio sets the wet floor",
         Held::Pair,
         [](ps::Clump* c) { return SetSlotPairDiffuseRatio(c, 0, 0.3f, "1"); },
         {"$ SelectPair 1", "$ SetPairWetFloor 0.3"}},
        {"SetSlotPairDistance",
         Held::Pair,
         [](ps::Clump* c) { return SetSlotPairDistance(c, 0, "1", 1.0f, 40.0f, 2.0f); },
         {"$ SelectPair 1", "$ SetDistances 1 40 2"}},
        {"RemoveSlotWavePair",
         Held::Pair,
         [](ps::Clump* c) { return RemoveSlotWavePair(c, 0, "1"); },
         {"$ RemovePair 1"}},
        {"AddSlotWavePairFromTable gives the dry entry first",
         Held::Pair,
         [](ps::Clump* c) { return AddSlotWavePairFromTable(c, 0, 19, 20, "3"); },
         {"$ AddWavePair UMV\\Wave\\trin\\mono\\GrusWet.wav "
          "UMV\\Wave\\trin\\stereo\\GrusDry.wav 3"}},
        {"PlaySlotSoundAndCommit loops for any non-zero flag",
         Held::Pair,
         [](ps::Clump* c) { return PlaySlotSoundAndCommit(c, 0, "1", 2); },
         {"$ Play loop", "commit"}},
        {"StopSlotSoundAndCommit",
         Held::Spatial,
         [](ps::Clump* c) { return StopSlotSoundAndCommit(c, 0, "1"); },
         {"$ Stop", "commit"}},
        {"StartSlotSound plays once and does not commit",
         Held::Spatial,
         [](ps::Clump* c) { return StartSlotSound(c, 0, 0); },
         {"$ Play once"}},
        {"StartSlotSound leaves a buffer that is about to play alone",
         Held::Spatial,
         [](ps::Clump* c) {
             // The first start leaves a looping play waiting, as nothing commits it. The second
             // must notice this and do nothing; if it went through, "$ Play once" would follow in
             // the record.
             StartSlotSound(c, 0, 1);
             return StartSlotSound(c, 0, 0);
         },
         {"$ Play loop"}},
        {"StartSlotSoundAndCommit plays and commits",
         Held::Spatial,
         [](ps::Clump* c) { return StartSlotSoundAndCommit(c, 0, 1); },
         {"$ Play loop", "commit"}},
        {"StopSlotSound does not commit",
         Held::Plain,
         [](ps::Clump* c) { return StopSlotSound(c, 0); },
         {"$ Stop"}},
        {"SetSlotVolume does not commit",
         Held::Plain,
         [](ps::Clump* c) { return SetSlotVolume(c, 0, 0.25f); },
         {"$ SetVolume 0.25"}},
        {"SetSlotDistance",
         Held::Spatial,
         [](ps::Clump* c) { return SetSlotDistance(c, 0, 1.0f, 25.0f, 0.5f); },
         {"$ SetDistances 1 25 0.5"}},
        {"SetSlotCone",
         Held::Spatial,
         [](ps::Clump* c) { return SetSlotCone(c, 0, 1.0f, 2.0f, 0.5f); },
         {"$ SetCone 1 2 0.5"}},
        {"SetSlotPlayPositionAndCommit",
         Held::Plain,
         [](ps::Clump* c) { return SetSlotPlayPositionAndCommit(c, 0, 64); },
         {"$ SetCurrentPosition 64", "commit"}},
        {"LoadSlotSound releases the old buffer first",
         Held::Plain,
         [](ps::Clump* c) { return LoadSlotSound(c, 0, kMonoWav); },
         {"$ MarkForDelete"}},
        {"CreateSlotPairBuffer releases the old buffer first",
         Held::Spatial,
         [](ps::Clump* c) { return CreateSlotPairBuffer(c, 0); },
         {"$ MarkForDelete"}},
    };
}

// Adds nothing to the base fixture and only gives these tests a suite name of their own.
class SoundBindingTest : public soundtest::RecordingEngineTest {};

TEST_F(SoundBindingTest, OperationsAskTheEngineForWhatTheySay) {
    for (const CallCase& test : CallCases()) {
        SCOPED_TRACE(test.name);
        auto clump = std::make_unique<ps::Clump>();
        Hold(clump.get(), test.before);
        // The label is read before the operation runs, because the operation may take this very
        // buffer out of the slot, and the expected calls refer to the old one.
        const std::string label = engine_->Label(GetSlotBuffer(clump.get(), 0));
        // Empties the record, so that the calls made by Hold, such as adding the wave pair, do not
        // count as calls of the operation.
        engine_->Take();
        EXPECT_EQ(test.run(clump.get()), kSlotDone);
        std::vector<std::string> expected;
        // Copied by value because the placeholder is replaced in the string, and the case itself
        // should stay as written.
        for (std::string call : test.calls) {
            if (call[0] == '$') {
                // Only the first character is exchanged: with the label "plain1", "$ SetVolume
                // 0.25" becomes "plain1 SetVolume 0.25". An entry such as "commit" has no
                // placeholder and is compared as it stands.
                call.replace(0, 1, label);
            }
            expected.push_back(call);
        }
        EXPECT_EQ(engine_->Take(), expected);
    }
}

TEST_F(SoundBindingTest, WhileTheSlotsAreNotRegisteredEveryOperationDoesNothing) {
    auto clump = std::make_unique<ps::Clump>();
    // Loaded while the slots are still registered, so the clump holds a real buffer that an
    // operation could reach if it skipped the registration check.
    ASSERT_EQ(LoadSlotSound(clump.get(), 0, kMonoWav), kSlotDone);
    const int offset = SoundSlotsOffset;
    // An offset of -1 marks the slots as not registered. The real value is saved above, because it
    // is global and the clump below still needs it.
    SoundSlotsOffset = -1;
    engine_->Take();
    ps::Clump* c = clump.get();
    ps::Clump* none = nullptr;
    // Some calls are wrong on purpose. ReleaseSlotSound with no clump and index 10 would normally
    // answer kSlotBadIndex; here it must answer kSlotDone, which shows that the registration check
    // comes before all the others.
    const std::vector<std::function<int()>> operations = {
        [&] { return ReleaseSlotSound(c, 0); },
        [&] { return ReleaseSlotSound(none, 10); },
        [&] { return ReleaseSlotSoundUnchecked(c, 0); },
        [&] { return ReleaseAllSlotSounds(none); },
        [&] { return CreateSlotPairBuffer(c, 0); },
        [&] { return AddSlotWavePair(c, 0, kMonoWav, kStereoWav, "1"); },
        [&] { return AddSlotWavePairFromTable(c, 0, 3, 4, "1"); },
        [&] { return SetSlotPairVolumes(c, 0, 1.0f, 1.0f, "1"); },
        [&] { return PlaySlotSoundAndCommit(c, 0, "1", 1); },
        [&] { return StopSlotSoundAndCommit(c, 0, "1"); },
        [&] { return SetSlotPairDiffuseRatio(c, 0, 0.5f, "1"); },
        [&] { return RemoveSlotWavePair(c, 0, "1"); },
        [&] { return SetSlotPairDistance(c, 0, "1", 1.0f, 2.0f, 3.0f); },
        [&] { return LoadSlotSound(none, 10, kMissingWav); },
        [&] { return LoadSlotSoundFromTable(c, 0, 3); },
        [&] { return LoadSlotPlainSoundFromTable(c, 0, 3); },
        [&] { return LoadSectorChannel(c, 0, kMonoWav); },
        [&] { return StartSlotSound(none, 0, 1); },
        [&] { return StartSlotSoundAndCommit(c, 0, 1); },
        [&] { return StopSlotSound(c, 0); },
        [&] { return StopSlotSoundUnchecked(c, 0); },
        [&] { return SetSlotVolume(c, 0, 0.5f); },
        [&] { return SetSlotVolumeUnchecked(c, 0, 0.5f); },
        [&] { return SetSlotDistance(c, 0, 1.0f, 2.0f, 3.0f); },
        [&] { return SetSlotCone(c, 0, 1.0f, 2.0f, 3.0f); },
        [&] { return SetSlotPlayPosition(c, 0, 4); },
        [&] { return SetSlotPlayPositionAndCommit(c, 0, 4); },
        [&] { return ReadSourceDistance(0, 0); },
    };
    // Runs by index so that a failure can name the operation by its place in the list, as the
    // lambdas have no names.
    for (std::size_t i = 0; i < operations.size(); ++i) {
        EXPECT_EQ(operations[i](), kSlotDone) << "operation " << i;
    }
    // With a camera and an engine present, UpdateListener would have everything it needs to reach
    // the listener, so the empty record below shows that registration alone held it back.
    TestCamera camera;
    EXPECT_EQ(UpdateListener(), kSlotDone);
    // The buffer is still in the clump, but it cannot be found without the offset. The same
    // question answers true once the offset is back.
    EXPECT_FALSE(SlotHasSound(c, 0));
    EXPECT_EQ(engine_->Take(), std::vector<std::string>{}) << "nothing reached the engine";
    // Put back before the clump goes out of scope, since destroying it has to find the buffer in
    // the slot, and later tests need the slots too.
    SoundSlotsOffset = offset;
    EXPECT_TRUE(SlotHasSound(c, 0));
}

TEST_F(SoundBindingTest, VolumesReadBackWithTwoAsOne) {
    auto clump = std::make_unique<ps::Clump>();
    // An empty slot reads as full volume, 1, and not as an error or as silence.
    EXPECT_EQ(GetSlotVolume(clump.get(), 0), 1.0f) << "an empty slot";
    EXPECT_EQ(PeekSlotVolume(clump.get(), 0), 1.0f);
    ASSERT_EQ(LoadSlotSound(clump.get(), 0, kMonoWav), kSlotDone);
    // The values lie on both sides of 2 and are exact in binary, so plain equality is enough to
    // show that they come back unchanged.
    for (float volume : {0.0f, 0.5f, 1.5f, 2.5f}) {
        SetSlotVolume(clump.get(), 0, volume);
        EXPECT_EQ(GetSlotVolume(clump.get(), 0), volume);
    }
    // Exactly 2 is the special case: GetSlotVolume reports it as 1, while PeekSlotVolume still
    // shows the stored 2. The value itself is therefore kept, and only the first reader changes
    // it.
    SetSlotVolume(clump.get(), 0, 2.0f);
    EXPECT_EQ(GetSlotVolume(clump.get(), 0), 1.0f);
    EXPECT_EQ(PeekSlotVolume(clump.get(), 0), 2.0f);
}

// The last argument selects which half of the pair is read. Zero gives the first volume, 0.25, and
// 3 gives the second, 0.75, so the selector is not limited to 0 and 1.
TEST_F(SoundBindingTest, PairVolumesAreReadBackByTheSelector) {
    auto clump = std::make_unique<ps::Clump>();
    EXPECT_EQ(GetSlotPairVolume(clump.get(), 0, "1", 0), 1.0f) << "an empty slot";
    Hold(clump.get(), Held::Pair);
    ASSERT_EQ(SetSlotPairVolumes(clump.get(), 0, 0.25f, 0.75f, "1"), kSlotDone);
    EXPECT_EQ(GetSlotPairVolume(clump.get(), 0, "1", 0), 0.25f);
    EXPECT_EQ(GetSlotPairVolume(clump.get(), 0, "1", 3), 0.75f);
}

TEST_F(SoundBindingTest, PairNamesOutliveTheCallersText) {
    // The engine keeps the name's pointer; a record's name field changes under it.
    auto clump = std::make_unique<ps::Clump>();
    ASSERT_EQ(CreateSlotPairBuffer(clump.get(), 0), kSlotDone);
    // A writable array stands in for the record's name field: its address stays the same while its
    // text changes.
    char name[8] = "7";
    ASSERT_EQ(AddSlotWavePair(clump.get(), 0, kMonoWav, kStereoWav, name), kSlotDone);
    // Overwrites the text in place after the pair was added. Had the binding handed this address
    // to the engine, the pair would now answer to "x" and the next lookup of "7" would fail.
    std::snprintf(name, sizeof name, "x");
    ASSERT_EQ(SetSlotPairVolumes(clump.get(), 0, 0.5f, 0.125f, "7"), kSlotDone);
    EXPECT_EQ(GetSlotPairVolume(clump.get(), 0, "7", 1), 0.125f);
    // An unknown pair name reads as 0, unlike an empty slot, which reads as 1.
    EXPECT_EQ(GetSlotPairVolume(clump.get(), 0, "x", 1), 0.0f) << "no pair is named x";
}

TEST_F(SoundBindingTest, ReadSourceDistanceCopiesTheBuffersDistancesIntoTheRecord) {
    auto clump = std::make_unique<ps::Clump>();
    // Source 5 and slot 2 are different numbers on purpose, so a call that mixed up the two
    // arguments would not pass.
    ASSERT_EQ(LoadSlotSound(clump.get(), 2, kMonoWav), kSlotDone);
    ASSERT_EQ(SetSlotDistance(clump.get(), 2, 2.0f, 30.0f, 0.75f), kSlotDone);
    // ReadSourceDistance reaches the buffer through the source's record, so the record has to name
    // the clump first.
    SoundSources[5].clump = clump.get();
    EXPECT_EQ(ReadSourceDistance(5, 2), kSlotDone);
    EXPECT_EQ(SoundSources[5].minDistance, 2.0f);
    EXPECT_EQ(SoundSources[5].maxDistance, 30.0f);
    EXPECT_EQ(SoundSources[5].rollOff, 0.75f);
    // 40 lies outside the range of sources, while slot 3 on the next line is a valid slot that
    // simply holds nothing; the two give different codes.
    EXPECT_EQ(ReadSourceDistance(40, 2), kSlotBadIndex);
    EXPECT_EQ(ReadSourceDistance(5, 3), kSlotEmpty);
}

TEST_F(SoundBindingTest, ClonesAndDestroyedClumps) {
    auto clump = std::make_unique<ps::Clump>();
    ASSERT_EQ(LoadSlotSound(clump.get(), 0, kMonoWav), kSlotDone);
    // Slot 9 is the last one. Filling the first and the last shows that destruction walks the
    // whole range and not just the front of it.
    ASSERT_EQ(CreateSlotPairBuffer(clump.get(), 9), kSlotDone);
    // The clone is the caller's to delete, hence the unique_ptr. It must not share buffers with
    // its source, or both clumps would release the same buffer when destroyed.
    std::unique_ptr<ps::Clump> clone(clump->Clone());
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        EXPECT_FALSE(SlotHasSound(clone.get(), slot)) << "a clone starts empty: slot " << slot;
    }
    // The labels are looked up now because the slots cannot be asked once the clump is gone.
    const std::string spatial = engine_->Label(GetSlotBuffer(clump.get(), 0));
    const std::string pair = engine_->Label(GetSlotBuffer(clump.get(), 9));
    engine_->Take();
    // Destroying the clump releases its buffers in slot order, slot 0 before slot 9. The empty
    // slots between them add no calls.
    clump.reset();
    EXPECT_EQ(engine_->Take(),
              (std::vector<std::string>{spatial + " MarkForDelete", pair + " MarkForDelete"}));
}

// --- Prompts ------------------------------------------------------------------------------------

TEST_F(SoundBindingTest, PromptsPlayOneAtATime) {
    const std::string first = data_->Path(kMonoWav).string();
    ASSERT_EQ(PlayPrompt(kMonoWav), kSlotDone);
    // Remembered so that the checks below can tell the same buffer from a new one.
    CTLBuffer* prompt = PromptBuffer;
    ASSERT_NE(prompt, nullptr);
    // The prompt already counts as playing here, before the recorded commit has been applied.
    // Otherwise a second request in that gap would cut it off.
    EXPECT_TRUE(IsPromptPlaying());
    EXPECT_EQ(engine_->Take(),
              (std::vector<std::string>{"plain1 SetVolume 0.18", "plain1 Play once", "commit"}));

    // A request while the prompt sounds is dropped, applied or not yet.
    EXPECT_EQ(PlayPrompt(kStereoWav), kSlotDone);
    // The request is made once before and once after the commits are applied, since a prompt
    // waiting to play and one that is sounding are different states and both must turn it away.
    engine_->ApplyCommits();
    EXPECT_EQ(PlayPrompt(kStereoWav), kSlotDone);
    EXPECT_EQ(PromptBuffer, prompt);
    EXPECT_EQ(engine_->Take(), std::vector<std::string>{});

    // Once it has ended, the next one releases it and plays.
    soundtest::RecordingEngine::EndPlayback(prompt);
    // A finished prompt is not released by itself. Its buffer stays until the next PlayPrompt,
    // which marks it for deletion and commits that before setting up the new one.
    EXPECT_FALSE(IsPromptPlaying());
    EXPECT_EQ(PlayPrompt(kStereoWav), kSlotDone);
    EXPECT_EQ(engine_->Take(),
              (std::vector<std::string>{"plain1 MarkForDelete", "commit", "plain2 SetVolume 0.18",
                                        "plain2 Play once", "commit"}));
    EXPECT_TRUE(IsPromptPlaying());

    // Stopping releases the buffer and clears PromptBuffer together, so no pointer to a released
    // prompt is left behind.
    EXPECT_EQ(StopPrompt(), kSlotDone);
    EXPECT_EQ(PromptBuffer, nullptr);
    EXPECT_FALSE(IsPromptPlaying());
    EXPECT_EQ(engine_->Take(), (std::vector<std::string>{"plain2 MarkForDelete", "commit"}));
    EXPECT_EQ(StopPrompt(), kSlotDone) << "no prompt: nothing to do";
    EXPECT_EQ(engine_->Take(), std::vector<std::string>{});
}

// A failed load still answers kSlotDone, so the code cannot tell a caller whether a prompt sounds;
// PromptBuffer and IsPromptPlaying can.
TEST_F(SoundBindingTest, APromptThatCannotBeLoadedPlaysNothingAndTheNextCallTriesAgain) {
    for (const char* unloadable : {kMissingWav, kBrokenWav}) {
        SCOPED_TRACE(unloadable);
        EXPECT_EQ(PlayPrompt(unloadable), kSlotDone);
        EXPECT_EQ(PromptBuffer, nullptr);
        EXPECT_FALSE(IsPromptPlaying());
        EXPECT_EQ(engine_->Entries("plain"), std::vector<std::string>{});
    }
    // The failures above must leave no state that would make this request look like one made
    // during a running prompt.
    EXPECT_EQ(PlayPrompt(kMonoWav), kSlotDone);
    EXPECT_TRUE(IsPromptPlaying());
    EXPECT_EQ(SoundStopHook(), kSlotDone);
    EXPECT_TRUE(IsPromptPlaying()) << "the stop hook does nothing";
}

// --- Sector channels ----------------------------------------------------------------------------

class SectorChannelTest : public soundtest::RecordingEngineTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it provides data_, which is needed to write the wave
        // file below.
        RecordingEngineTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            speakers_[i] = std::make_unique<ps::Clump>();
            // Links speaker i to sector i. LoadSectorChannel is given only the clump and finds the
            // sector whose cache it fills through this pointer, which borrows the clump.
            Sectors[i].clump = speakers_[i].get();
        }
        testsupport::WriteWav(data_->Path(kAmbience), 1, testsupport::NonZeroNoise(512, 2000, 9));
    }
    void TearDown() override {
        // The speakers go before the base fixture is torn down, because destroying a clump marks
        // its buffers for deletion and the engine must still be there for that.
        for (auto& speaker : speakers_) {
            speaker.reset();
        }
        RecordingEngineTest::TearDown();
    }
    // Writes a file name into a sector's record, where the channel loader looks it up. The text is
    // cut to the size of the field and always terminated.
    void Name(int sector, int channel, const char* wav) {
        std::snprintf(Sectors[sector].channelWav[channel], sizeof Sectors[0].channelWav[0], "%s",
                      wav);
    }

    static constexpr char kAmbience[] = "UMV\\Wave\\sector\\amb.wav";
    std::unique_ptr<ps::Clump> speakers_[3];
};

TEST_F(SectorChannelTest, AFileIsReadOncePerChannelAndSharedBySectorsNamingIt) {
    // Sectors 0 and 1 name the same file for channel 1, which allows sharing. Sector 1 also names
    // it for channel 2, which must not profit from the image of channel 1.
    Name(0, 1, kAmbience);
    Name(1, 1, kAmbience);
    Name(1, 2, kAmbience);
    ASSERT_EQ(LoadSectorChannel(speakers_[0].get(), 1, kAmbience), kSlotDone);
    ASSERT_NE(Sectors[0].cachedImage[1], nullptr) << "cached in the speaker's own sector";
    EXPECT_TRUE(SlotHasSound(speakers_[0].get(), 1));
    // With the file deleted, a load can succeed only from an image already in memory.
    fs::remove(data_->Path(kAmbience));

    // The second sector's buffer comes from the first sector's image: the file is gone.
    ASSERT_EQ(LoadSectorChannel(speakers_[1].get(), 1, kAmbience), kSlotDone);
    EXPECT_TRUE(SlotHasSound(speakers_[1].get(), 1));
    // The image stays in the sector that read it. The second sector uses it without storing a
    // pointer of its own, so the two records never hold the same image.
    EXPECT_EQ(Sectors[1].cachedImage[1], nullptr);
    EXPECT_EQ(engine_->Entries("plain").size(), 0u) << "no plain buffer was played or changed";

    // The image of channel 1 serves channel 1 only, and the name must match exactly.
    EXPECT_EQ(LoadSectorChannel(speakers_[1].get(), 2, kAmbience), kSlotCreateFailed);
    EXPECT_FALSE(SlotHasSound(speakers_[1].get(), 2));
    // The name differs from the cached one only in letter case, which is enough to miss the cache
    // and fail on the deleted file.
    EXPECT_EQ(LoadSectorChannel(speakers_[2].get(), 1, "UMV\\Wave\\sector\\AMB.wav"),
              kSlotCreateFailed);
    EXPECT_EQ(Sectors[2].cachedImage[1], nullptr);
}

TEST_F(SectorChannelTest, AnUnreadableFileGivesFiveAndCachesNothing) {
    auto* badLength = "UMV\\Wave\\sector\\long.wav";
    std::string image = testsupport::ReadFile(data_->Path(kAmbience));
    image.resize(image.size() - 100); // the header claims more than the file holds
    testsupport::WriteFile(data_->Path(badLength), image);
    // Four ways to be unreadable: no such file, a broken file, one shorter than its header claims,
    // and a folder. They all give the same code, without telling the causes apart.
    for (const char* wav : {kMissingWav, kBrokenWav, badLength, "UMV\\Wave\\sector"}) {
        SCOPED_TRACE(wav);
        Name(0, 0, wav);
        // The slot is filled again on each pass, so that each kind of failure has an old buffer to
        // release. A failed sector load empties the slot, unlike LoadSlotSound with a missing
        // file.
        ASSERT_EQ(LoadSlotSound(speakers_[0].get(), 0, kMonoWav), kSlotDone);
        EXPECT_EQ(LoadSectorChannel(speakers_[0].get(), 0, wav), kSlotCreateFailed);
        EXPECT_FALSE(SlotHasSound(speakers_[0].get(), 0)) << "the old buffer was released";
        EXPECT_EQ(Sectors[0].cachedImage[0], nullptr);
    }
}

TEST_F(SectorChannelTest, AChannelRenamedSinceItsImageWasReadReadsTheNewFile) {
    Name(0, 3, kAmbience);
    ASSERT_EQ(LoadSectorChannel(speakers_[0].get(), 3, kAmbience), kSlotDone);
    // Kept to show later that the old image was neither replaced nor freed when another sector
    // loaded the new file.
    const unsigned char* old = Sectors[0].cachedImage[3];
    // The channel names another file now, as after the editor or a reload changed it; its
    // image is still the old file's.
    Name(0, 3, kMonoWav);
    // Sector 0 now names this file for channel 3 but still holds the image of the ambience.
    // Comparing the current names alone would give speaker 1 the wrong sound, so the loader has to
    // know which file an image came from.
    ASSERT_EQ(LoadSectorChannel(speakers_[1].get(), 3, kMonoWav), kSlotDone);
    EXPECT_EQ(Sectors[0].cachedImage[3], old);
    EXPECT_NE(Sectors[1].cachedImage[3], nullptr) << "the new file was read and cached";
}

// --- Files that are no sound files ------------------------------------------------------------

// A name the design gives may stand for anything: a FIFO would hold the game at "Loading..." for
// good, a device be read without end, a huge file fill the memory. Each is refused without
// waiting: FIFOs and devices as missing files, a regular file too large as one that does not
// load.
TEST_F(SoundBindingTest, FifosDevicesAndHugeFilesAreRefusedWithoutWaiting) {
    constexpr char kFifo[] = "UMV\\Wave\\fifo.wav";
    constexpr char kZero[] = "UMV\\Wave\\zero.wav";
    constexpr char kHuge[] = "UMV\\Wave\\huge.wav";
    // Fatal on failure, as the test shows nothing about waiting unless the FIFO really exists.
    ASSERT_TRUE(hostile::MakeFifo(data_->Path(kFifo)));
    // A read of /dev/zero never reaches an end, so a loader that read until the end of the file
    // would never return.
    fs::create_symlink("/dev/zero", data_->Path(kZero));
    // A mono header that claims nearly 4 GiB of samples, in a file of that size that takes no
    // room on the disk.
    std::string huge = testsupport::ReadFile(data_->Path(kMonoWav)).substr(0, 44);
    // Writes the length of the sample data into bytes 40 to 43, lowest byte first as the WAV
    // format stores it: 0xF0000000 becomes 00 00 00 F0.
    for (int i = 0; i < 4; ++i) {
        huge[40 + i] = static_cast<char>(0xF0000000u >> (8 * i));
    }
    testsupport::WriteFile(data_->Path(kHuge), huge);
    // The size agrees with the header, 44 + 4026531840 = 4026531884 bytes, so the file cannot be
    // turned away for being shorter than it claims. The sum is made in uintmax_t, which is wide
    // enough to hold it.
    fs::resize_file(data_->Path(kHuge), 44 + std::uintmax_t{0xF0000000u});
    const struct {
        const char* wav;
        int slotCode;
        int pairCode;
    } cases[] = {
        {kFifo, kSlotFileMissing, kSlotFileMissing},
        {kZero, kSlotFileMissing, kSlotFileMissing},
        {kHuge, kSlotCreateFailed, kSlotCreateFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wav);
        auto clump = std::make_unique<ps::Clump>();
        // All three loaders run inside the guard, because each opens files by its own path and any
        // one of them could block on the FIFO.
        const bool returned = hostile::ReturnsWithoutAWriter(data_->Path(kFifo), [&] {
            EXPECT_EQ(LoadSlotSound(clump.get(), 0, c.wav), c.slotCode);
            ASSERT_EQ(CreateSlotPairBuffer(clump.get(), 1), kSlotDone);
            // The valid mono file is the dry half, so the refusal can only come from the wet half
            // under test.
            EXPECT_EQ(AddSlotWavePair(clump.get(), 1, kMonoWav, c.wav, "1"), c.pairCode);
            Sectors[0].clump = clump.get();
            std::snprintf(Sectors[0].channelWav[2], sizeof Sectors[0].channelWav[2], "%s", c.wav);
            // The sector loader makes no difference between a missing file and one that does not
            // load, so one code holds for all three names.
            EXPECT_EQ(LoadSectorChannel(clump.get(), 2, c.wav), kSlotCreateFailed);
            // The clump dies at the end of this pass, so the sector must not go on pointing at it.
            Sectors[0].clump = nullptr;
        });
        EXPECT_TRUE(returned) << "waited for a writer";
        EXPECT_FALSE(SlotHasSound(clump.get(), 0));
        EXPECT_FALSE(SlotHasSound(clump.get(), 2));
        // Exactly one box is expected although three loads failed: adding a wave pair reports the
        // file, while the slot and sector loaders stay silent.
        EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{PairBox(c.wav)});
    }
}

// --- The engine's life, through the engine library ----------------------------------------------

class EngineLifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        soundtest::UseBoxRecorder();
        // The folder is made first because the audio output writes its capture file inside it.
        data_ = std::make_unique<soundtest::DataFolder>();
        audio_ = std::make_unique<soundtest::DummyAudio>(data_->Root() / "capture.wav");
        soundtest::RegisterSlotsOnce();
    }
    void TearDown() override {
        // Called even if the test has already stopped the engine; a second stop does nothing and
        // answers kSlotDone.
        StopSoundEngine();
        // Released in the reverse order of the set-up, so the capture file's folder is still there
        // while the audio object goes away.
        audio_.reset();
        data_.reset();
    }
    std::unique_ptr<soundtest::DataFolder> data_;
    std::unique_ptr<soundtest::DummyAudio> audio_;
};

// The game's built-in wave table, as the game names its files.
std::vector<std::string> BuiltInWaves() {
    // Fills the global table and returns its names as strings of their own, so the result survives
    // when the caller wipes the table afterwards.
    FillWaveNameTable();
    return {std::begin(WaveNameTable), std::end(WaveNameTable)};
}

TEST_F(EngineLifeTest, StartShowsOneBoxPerMissingFileAmongTheFirst26) {
    const std::vector<std::string> builtIn = BuiltInWaves();
    // The start fills the table itself.
    std::memset(WaveNameTable, 0, sizeof WaveNameTable);
    // Entries 0, 5 and 17 exist; 26 and 27 are missing but never tested.
    for (int present : {0, 5, 17}) {
        // The name from the table goes through Path to become a real path in the data folder,
        // whose subfolders have to be created before the file can be written.
        const fs::path path = data_->Path(builtIn[present]);
        fs::create_directories(path.parent_path());
        testsupport::WriteWav(path, 1, testsupport::NonZeroNoise(64, 100, 1));
    }
    ASSERT_EQ(StartSoundEngine(), kSlotDone);
    ASSERT_NE(SoundEngine, nullptr);
    EXPECT_NE(SoundEngine->GetListener(), nullptr);
    // The whole table is compared, including entries 26 and 27, since the start fills them even
    // though it does not test their files.
    for (int i = 0; i < kWaveNameCount; ++i) {
        EXPECT_EQ(WaveNameTable[i], builtIn[i]) << "entry " << i;
    }
    std::vector<std::string> expected;
    // Built in table order, because the boxes must appear in that order too. The text is compared
    // letter for letter, including the line break at the end.
    for (int i = 0; i < kTestedWaveNameCount; ++i) {
        if (i != 0 && i != 5 && i != 17) {
            expected.push_back(std::string("Tessaline 3D Souund Init Error | The file '") +
                               builtIn[i] + "' was not found\n");
        }
    }
    EXPECT_EQ(soundtest::TakeBoxes(), expected);
    // Guards the expectation itself: 26 tested names less the 3 that exist leave 23. Without it, a
    // changed constant would alter both sides unnoticed.
    EXPECT_EQ(expected.size(), 23u);

    // A second start creates nothing and shows nothing.
    CTessaline* engine = SoundEngine;
    // The engine pointer stays the same and no box appears, so the second start returns early
    // without testing the files again.
    EXPECT_EQ(StartSoundEngine(), kSlotDone);
    EXPECT_EQ(SoundEngine, engine);
    EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{});
}

TEST_F(EngineLifeTest, AfterTheStopNothingReachesTheEngine) {
    // With all waves in place the start has no missing files to report, and the loads below can
    // succeed.
    data_->WithBuiltInWaves();
    ASSERT_EQ(StartSoundEngine(), kSlotDone);
    // Made after the engine starts but kept past its stop, which is the situation at shutdown that
    // this test is about.
    auto clump = std::make_unique<ps::Clump>();
    ASSERT_EQ(LoadSlotSound(clump.get(), 0, kMonoWav), kSlotDone);
    ASSERT_EQ(CreateSlotPairBuffer(clump.get(), 1), kSlotDone);
    ASSERT_EQ(AddSlotWavePair(clump.get(), 1, kMonoWav, kStereoWav, "1"), kSlotDone);
    // One pair is left playing and a prompt is left open below, so the stop has to deal with
    // sounds in use and not only with idle buffers.
    ASSERT_EQ(PlaySlotSoundAndCommit(clump.get(), 1, "1", 1), kSlotDone);
    ASSERT_EQ(PlayPrompt(kMonoWav), kSlotDone);

    EXPECT_EQ(StopSoundEngine(), kSlotDone);
    EXPECT_EQ(SoundEngine, nullptr);
    EXPECT_EQ(PromptBuffer, nullptr);
    // The stop empties the slots of a clump that is still alive. If it did not, the clump would
    // keep pointers to buffers that went with the engine.
    EXPECT_FALSE(SlotHasSound(clump.get(), 0));
    EXPECT_FALSE(SlotHasSound(clump.get(), 1));
    // The buffers are gone with the engine; the clump's destruction at shutdown must not reach
    // them (the address sanitizer sees it if it did).
    clump.reset();
    // An update after the stop must answer with a code and not follow the null engine pointer, as
    // a last frame may still ask for one.
    EXPECT_EQ(UpdateSoundPositions(), kSlotNoEngine);
    EXPECT_EQ(StopSoundEngine(), kSlotDone);
}

} // namespace
