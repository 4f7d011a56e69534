#pragma once
// The rules' fixture in the demo scene that the build makes (UMV/ in the install folder): the
// walk, collision and sector worlds and the speaker model loaded as the scene set-up loads them,
// the working folder the install folder, and the clock a minute on.

#include "game/PlayerMotion.h"
#include "game/SceneAssets.h"
#include "game/SceneSetup.h"
#include "game/records.h"
#include "tests/game/RulesFixture.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace rulestest {

class DemoSceneFixture : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        inInstall.emplace(UMV_INSTALL_FOLDER);
        for (auto [world, file] :
             {std::pair{&walk, kWalkWorldFile}, std::pair{&collision, kCollisionWorldFile},
              std::pair{&sectors, kSectorWorldFile}}) {
            world->reset(LoadWorld(file));
            ASSERT_NE(*world, nullptr) << file;
        }
        WalkWorld = walk.get();
        CollisionWorld = collision.get();
        SectorWorld = sectors.get();
        speaker.reset(LoadClump(kSpeakerModelFile, true));
        ASSERT_NE(speaker, nullptr);
        CollisionClump = speaker.get();
        clock.Advance(60000);
    }
    void TearDown() override {
        CollisionClump = nullptr;
        for (std::unique_ptr<platform::scene::Clump>& car : cars) {
            car.reset();
        }
        RulesFixture::TearDown();
        inInstall.reset();
    }
    // One frame as the game update runs it while a walking key is held.
    void WalkFrame(float dt = 1.0f / 60.0f) {
        clock.Advance(static_cast<std::uint32_t>(std::lround(dt * 1000.0f)));
        GravityOn = ContactTestsOn = 1;
        MovePlayer(Player, dt);
    }
    platform::scene::Vector3 Position() const { return Player->frame->GetMatrix().pos; }

    std::optional<testsupport::WorkingFolder> inInstall;
    std::unique_ptr<platform::scene::World> walk;
    std::unique_ptr<platform::scene::World> collision;
    std::unique_ptr<platform::scene::World> sectors;
    std::unique_ptr<platform::scene::Clump> speaker;
    std::unique_ptr<platform::scene::Clump> cars[2];
};

} // namespace rulestest
