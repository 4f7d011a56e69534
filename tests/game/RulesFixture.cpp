/*
 * Gives each rules test the same starting state and takes down what the test built. SetUp installs
 * the virtual clock, resets the tables and globals and points MainCamera at the fixture's own
 * camera. The Build and Make helpers hand out plain pointers, while the fixture's vectors keep the
 * worlds and clumps alive until TearDown. The game's globals own none of these, so TearDown nulls
 * them before the objects go.
 */
#include "tests/game/RulesFixture.h"

#include "game/Audibility.h"
#include "game/Band.h"
#include "game/Camera.h"
#include "game/Energy.h"
#include "game/Footsteps.h"
#include "game/Player.h"
#include "game/PlayerMotion.h"
#include "game/records.h"
#include "tests/game/BandCleanup.h"
#include "tools/scenebuilder/SceneBuilder.h"

namespace rulestest {

namespace {

// Taking the array by reference lets the compiler supply its length and rejects a bare pointer.
// T{} restores a record's default member values, or 0 for plain numbers.
template <typename T, std::size_t N> void Clean(T (&table)[N]) {
    for (T& record : table) {
        record = T{};
    }
}

} // namespace

void RulesFixture::SetUp() {
    clockGuard = std::make_unique<platform::system::ScopedClock>(clock);
    ResetRules();
    camera.SetFrame(&cameraFrame);
    MainCamera = &camera;
    WalkWorld = nullptr;
    CollisionWorld = nullptr;
    SectorWorld = nullptr;
    CollisionClump = nullptr;
    Player = nullptr;
}

void RulesFixture::ResetRules() {
    Clean(SoundSources);
    Clean(Cars);
    Clean(BandPlayers);
    Clean(BandMarkers);
    Clean(ReverbPairs);
    Clean(Sectors);
    Clean(PlayerSounds);
    Clean(GameState);
    ResetGameTables();
    FloorMaterial = 0;
    LoadedSourceCount = 0;
    ReverbPairCount = 0;

    PlayerVelocity = {};
    PlayerHeading = 0.0f;
    PlayerTilt = 0.0f;
    MotionRequests = {};
    GravityOn = 1;
    ContactTestsOn = 1;
    PlayerOnFloor = 0;
    Gravity = kDefaultGravity;
    PreviousFloorMaterial = 0;
    SectorFound = 0;
    PlayerCollisionTests = 0;
    LastHitTime = 0.0f;
    GameOverSpoken = 0;
    BandFinaleSet = 0;
    BandSeed = -1;
    LastStepTime = 0.0f;
    LeftStepNext = 0;
    RightStepNext = 1;
    WalkKeyHeld = 0;
    TurnKeyHeld = 0;
    GameClockSeconds = 0.0f;
    LastSourceDistance = 0.0f;
    WorldBoxPending = 1;
    FreePresetViews();
    CurrentPresetView = -1;
    Sound.Clear();
}

void RulesFixture::TearDown() {
    DestroyPlayer(Player);
    Player = nullptr;
    MainCamera = nullptr;
    WalkWorld = nullptr;
    CollisionWorld = nullptr;
    SectorWorld = nullptr;
    CollisionClump = nullptr;
    // Clumps are freed before worlds, so one that a test put into a world goes while that world
    // still exists. The clock guard is released last.
    clumps.clear();
    worlds.clear();
    FreePresetViews();
    Sound.Clear();
    clockGuard.reset();
}

void RulesFixture::PutCamera(platform::scene::Vector3 at) {
    cameraFrame.GetMatrix().pos = at;
}

namespace {

scenebuilder::SceneBuilder Describe(const std::string& description) {
    scenebuilder::SceneBuilder builder;
    std::string error;
    // An EXPECT, since ASSERT cannot be used in a function that returns a value; a bad description
    // fails the test but still returns a builder.
    EXPECT_TRUE(builder.Parse(description, &error)) << error;
    return builder;
}

} // namespace

platform::scene::World* RulesFixture::BuildWorld(const std::string& description) {
    worlds.emplace_back(Describe(description).MakeWorld());
    EXPECT_NE(worlds.back(), nullptr);
    return worlds.back().get();
}

platform::scene::Clump* RulesFixture::BuildClump(const std::string& description) {
    clumps.emplace_back(Describe(description).MakeClump());
    EXPECT_NE(clumps.back(), nullptr);
    return clumps.back().get();
}

platform::scene::Clump* RulesFixture::MakeSpeaker(platform::scene::Vector3 at) {
    clumps.push_back(std::make_unique<platform::scene::Clump>());
    clumps.back()->GetFrame()->GetMatrix().pos = at;
    return clumps.back().get();
}

} // namespace rulestest

namespace rulestest {

void RulesFixture::MakePlayer(platform::scene::Vector3 at, float heading) {
    Player = CreatePlayer();
    ASSERT_NE(Player, nullptr);
    // The rotation replaces what the matrix held, so the position is written after it.
    // PlayerHeading has to be given the same angle, because the rules read it separately from the
    // frame.
    Player->frame->Rotate({0.0f, 1.0f, 0.0f}, heading, platform::scene::CombineOp::Replace);
    Player->frame->GetMatrix().pos = at;
    PlayerHeading = heading;
}

void RulesFixture::FreeBand() {
    testsupport::FreeBandClumps();
}

} // namespace rulestest
