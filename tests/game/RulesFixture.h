#pragma once
// The rules' test fixture: fresh tables and rule globals, the recording sound binding, a virtual
// clock, a scene camera at a chosen point, and worlds and clumps built from scene descriptions.

#include "platform/scene/Camera.h"
#include "platform/scene/Clump.h"
#include "platform/scene/World.h"
#include "platform/system/Clock.h"
#include "platform/system/VirtualClock.h"
#include "tests/game/RecordingBinding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace rulestest {

class RulesFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fresh tables and rule globals, as a game begins with them; the worlds, the camera and the
    // player stay as they are.
    void ResetRules();
    // Puts MainCamera's frame at the point.
    void PutCamera(platform::scene::Vector3 at);
    // A world or clump from a scene-builder description; the fixture owns it.
    platform::scene::World* BuildWorld(const std::string& description);
    platform::scene::Clump* BuildClump(const std::string& description);
    // A clump without atomics standing at the point; the fixture owns it.
    platform::scene::Clump* MakeSpeaker(platform::scene::Vector3 at);
    // Player, made with CreatePlayer, standing at the point and facing heading degrees about
    // the up axis (0: +z, 90: +x), tilt 0; the fixture destroys it.
    void MakePlayer(platform::scene::Vector3 at, float heading);
    // The band's markers and speaker belong to nobody in the game; the tests free them.
    static void FreeBand();

    platform::system::VirtualClock clock{1000};
    std::unique_ptr<platform::system::ScopedClock> clockGuard;
    platform::scene::Camera camera;
    platform::scene::Frame cameraFrame;
    std::vector<std::unique_ptr<platform::scene::World>> worlds;
    std::vector<std::unique_ptr<platform::scene::Clump>> clumps;
};

} // namespace rulestest
