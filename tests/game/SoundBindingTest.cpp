#include "game/SoundBinding.h"

#include "game/SoundPositions.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"
#include "tests/game/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

// What slot 0 of the test's clump holds.
enum class Held { Empty, Plain, Spatial, Pair, Same };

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
    return "?";
}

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
        ASSERT_EQ(CreateSlotPairBuffer(clump, 0), kSlotDone);
        ASSERT_EQ(AddSlotWavePair(clump, 0, kMonoWav, kStereoWav, "1"), kSlotDone);
        return;
    }
}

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
    CTessaline* engine = SoundEngine;
    SoundEngine = nullptr;
    const int code = operation();
    SoundEngine = engine;
    return code;
}

std::string PairBox(const char* path) {
    char text[256];
    std::snprintf(text, sizeof text, kWavePairFailedText, path);
    return std::string(kWavePairFailedCaption) + " | " + text;
}

struct CodeCase {
    const char* name;
    Held before;
    std::function<int(ps::Clump* c)> run;
    int code;
    Held after;
    std::vector<std::string> boxes = {};
};

// Every slot operation's answers, in the order of its checks; the same table runs against the
// recording engine and against the engine library.
std::vector<CodeCase> CodeCases() {
    ps::Clump* none = nullptr;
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
             ps::Camera* camera = MainCamera;
             MainCamera = nullptr;
             const int code = UpdateListener();
             MainCamera = camera;
             return code;
         },
         kSlotNoCamera, Held::Empty},
        {"UpdateListener without listener", Held::Empty,
         [](ps::Clump*) {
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

enum class EngineKind { Recording, Library };

// The camera of the listener cases, at the origin.
struct TestCamera {
    TestCamera() {
        camera.SetFrame(&frame);
        MainCamera = &camera;
    }
    ~TestCamera() { MainCamera = nullptr; }
    ps::Frame frame;
    ps::Camera camera;
};

class SlotCodesTest : public ::testing::TestWithParam<EngineKind> {};

TEST_P(SlotCodesTest, EveryOperationAnswersItsCodeAndLeavesTheSlotAsItSays) {
    soundtest::UseBoxRecorder();
    soundtest::DataFolder data;
    data.WithBuiltInWaves();
    soundtest::DummyAudio audio(data.Root() / "capture.wav");
    soundtest::RegisterSlotsOnce();
    std::unique_ptr<soundtest::RecordingEngine> recording;
    if (GetParam() == EngineKind::Recording) {
        recording = std::make_unique<soundtest::RecordingEngine>();
        SoundEngine = recording.get();
    } else {
        ASSERT_EQ(StartSoundEngine(), kSlotDone);
        ASSERT_NE(SoundEngine, nullptr);
    }
    TestCamera camera;

    for (const CodeCase& test : CodeCases()) {
        SCOPED_TRACE(test.name);
        auto clump = std::make_unique<ps::Clump>();
        Hold(clump.get(), test.before);
        const CTLBuffer* before = GetSlotBuffer(clump.get(), 0);
        EXPECT_EQ(test.run(clump.get()), test.code);
        if (test.after == Held::Same) {
            EXPECT_EQ(GetSlotBuffer(clump.get(), 0), before) << "the slot keeps its buffer";
        } else {
            EXPECT_STREQ(HeldName(Holding(clump.get())), HeldName(test.after));
        }
        EXPECT_EQ(soundtest::TakeBoxes(), test.boxes);
    }

    if (recording) {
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
                             return engine.param == EngineKind::Recording ? "RecordingEngine"
                                                                          : "EngineLibrary";
                         });

} // namespace
