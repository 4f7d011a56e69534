#pragma once
// The frame fixture with a small scene of the builder's in its data folder (a floor of material
// 1 over 120 x 120 units, one sector volume, the car model and a closed car path), which Load
// makes the game's scene as the engine-start event does. The plug-in offsets of the first load
// are kept for the whole test program, which registers once as the game does.

#include "platform/system/Shell.h"
#include "tests/game/FrameFixture.h"

#include <filesystem>
#include <string>

namespace frametest {

// Writes the scene-builder description to path in the kit's format.
void BuildSceneFile(const std::filesystem::path& path, const std::string& description);
// Frees what a scene load made, whole or cut short (the program would end there), so that the
// next load in the same test starts clean and nothing is left unreachable.
void FreeScene();

class SceneFixture : public FrameFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The engine-start event: LoadScene on the fixture's window; true when it succeeded.
    bool Load();
    // UnloadScene deletes the engine, as at shutdown; the test no longer owns it then.
    void Unload();

    platform::system::RecordingShell* shell = nullptr;
};

} // namespace frametest
