/*
 * Builds and takes down the state an editor test runs in. Setup starts the recording engine,
 * resets the global record tables, switches dialogs to the scripted backend, makes a one-floor
 * world that is also the global WalkWorld, and installs the editor's hooks. The helpers then add
 * speakers and WAVs, and read back the last dialog run and the engine's log. Teardown runs the
 * other way, with the engine's own teardown last, and clears the globals that pointed into the
 * world.
 */
#include "tests/editor/EditorFixture.h"

#include "editor/EditorCommon.h"
#include "editor/EditorMode.h"
#include "editor/Picking.h"
#include "game/Camera.h"
#include "game/ClumpName.h"
#include "game/DesignFiles.h"
#include "game/SceneAssets.h"
#include "game/records.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace editortest {

namespace ps = platform::scene;

void ResetEditorTables() {
    std::fill(std::begin(SoundSources), std::end(SoundSources), SoundSource{});
    std::fill(std::begin(Cars), std::end(Cars), Car{});
    std::fill(std::begin(ReverbPairs), std::end(ReverbPairs), ReverbPair{});
    std::fill(std::begin(Sectors), std::end(Sectors), SectorSettings{});
    std::fill(std::begin(PlayerSounds), std::end(PlayerSounds), PlayerSound{});
    ReverbPairCount = 0;
    ResetGameTables();
}

void EditorTest::SetUp() {
    RecordingEngineTest::SetUp();
    // The offset outlives a test, so only the first test in the process registers the plugin.
    if (ClumpNameOffset <= 0) {
        ASSERT_GT(RegisterClumpNamePlugin(), 0);
    }
    ResetEditorTables();
    script = &platform::dialog::UseScriptedBackend();
    scenebuilder::SceneBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse("world\nfloor -30 -30 30 30 0 1\n", &error)) << error;
    world = builder.MakeWorld();
    ASSERT_NE(world, nullptr);
    WalkWorld = world;
    // The editor in the game's hooks, as the program puts it there.
    InstallEditorHooks();
    PickedClump = nullptr;
    PickedAtomic = nullptr;
    DragMode = kDragNone;
    EditedRecordIndex = -1;
    DesignName[0] = '\0';
}

// GoogleTest runs this even when an assertion stopped SetUp, so the world may still be null here.
void EditorTest::TearDown() {
    // The clumps go while the engine still takes their buffers back.
    if (world != nullptr) {
        // A copy of the list, because RemoveClump changes the world's own list during the loop.
        const std::vector<ps::Clump*> clumps = world->GetClumps();
        for (ps::Clump* clump : clumps) {
            world->RemoveClump(clump);
            delete clump;
        }
    }
    ResetGameTables();
    delete world;
    world = nullptr;
    WalkWorld = nullptr;
    PickedClump = nullptr;
    PickedAtomic = nullptr;
    platform::dialog::SetBackend(nullptr);
    RecordingEngineTest::TearDown();
}

// Replace makes the position absolute, whatever transform the model's frame was loaded with. The
// world holds the clump until TearDown deletes it; a failed load fails the test and gives null.
ps::Clump* EditorTest::AddSpeaker(ps::Vector3 position) {
    ps::Clump* clump = LoadClumpFile(kSpeakerModelPath);
    EXPECT_NE(clump, nullptr);
    if (clump == nullptr) {
        return nullptr;
    }
    clump->GetFrame()->Translate(position, ps::CombineOp::Replace);
    world->AddClump(clump);
    return clump;
}

void EditorTest::AddWav(const std::string& gameName, int channels) {
    const auto path = data_->Path(gameName);
    std::filesystem::create_directories(path.parent_path());
    // The sample count grows with the channels, so mono and stereo files have the same number of
    // frames.
    testsupport::WriteWav(path, channels,
                          testsupport::NonZeroNoise(soundtest::kWavFrames * channels, 4000, 7));
}

const platform::dialog::ScriptedBackend::Run& EditorTest::LastRun() const {
    // Static, so the returned reference stays valid when no dialog has run yet.
    static const platform::dialog::ScriptedBackend::Run kNone;
    return script->Runs().empty() ? kNone : script->Runs().back();
}

// A control missing from the run fails the test but still yields an empty state, so the caller's
// next check doesn't dereference null.
const platform::dialog::ControlState& EditorTest::Shown(int control) const {
    static const platform::dialog::ControlState kMissing;
    const auto* state = platform::dialog::ScriptedBackend::Find(LastRun().atShow, control);
    EXPECT_NE(state, nullptr) << "control " << control;
    return state != nullptr ? *state : kMissing;
}

const platform::dialog::ControlState& EditorTest::Ended(int control) const {
    static const platform::dialog::ControlState kMissing;
    const auto* state = platform::dialog::ScriptedBackend::Find(LastRun().atEnd, control);
    EXPECT_NE(state, nullptr) << "control " << control;
    return state != nullptr ? *state : kMissing;
}

std::vector<std::string> EditorTest::TakeMatching(const std::string& text) {
    std::vector<std::string> matching;
    // Take empties the log, so entries that don't match are lost to later calls too.
    for (const std::string& entry : engine_->Take()) {
        if (entry.find(text) != std::string::npos) {
            matching.push_back(entry);
        }
    }
    return matching;
}

} // namespace editortest
