#pragma once
// What the editor's tests share: the recording engine of the sound binding's tests with a data
// folder of its own, the dialog layer's scripted backend, a walk world of one floor, speakers
// placed in it, and the editor in the game's hooks.

#include "platform/dialog/ScriptedBackend.h"
#include "platform/scene/Clump.h"
#include "platform/scene/World.h"
#include "tests/game/SoundTestSupport.h"

#include <string>
#include <vector>

namespace editortest {

// The design's records as the program starts them, then as the scene load resets them.
void ResetEditorTables();

class EditorTest : public soundtest::RecordingEngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A speaker (the data folder's speaker model) at the point, added to the walk world.
    platform::scene::Clump* AddSpeaker(platform::scene::Vector3 position);
    // A mono or stereo WAV of the test length, written under the game's name of it.
    void AddWav(const std::string& gameName, int channels);
    // The state of a control when the last dialog was shown or ended.
    const platform::dialog::ControlState& Shown(int control) const;
    const platform::dialog::ControlState& Ended(int control) const;
    // The last run of a dialog.
    const platform::dialog::ScriptedBackend::Run& LastRun() const;
    // The engine's log entries since the last call that contain text.
    std::vector<std::string> TakeMatching(const std::string& text);

    platform::dialog::ScriptedBackend* script = nullptr;
    platform::scene::World* world = nullptr;
};

} // namespace editortest
