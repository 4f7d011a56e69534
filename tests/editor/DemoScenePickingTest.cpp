// Picking in the demo scene that the build makes: the walk world, the car model and the car
// path of the data set, the car put where the scene set-up puts it, and a camera looking at it.
#include "editor/Picking.h"

#include "game/ClumpName.h"
#include "game/SceneAssets.h"
#include "game/SceneSetup.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Spline.h"
#include "platform/scene/World.h"
#include "tests/game/SoundTestSupport.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace editortest {
namespace {

namespace fs = std::filesystem;
namespace ps = platform::scene;

class DemoScenePickingTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path install = UMV_INSTALL_FOLDER;
        ASSERT_TRUE(fs::exists(install / "UMV" / "scenes")) << "the data set is missing";
        inInstall.emplace(install);
        soundtest::RegisterSlotsOnce();
        if (ClumpNameOffset <= 0) {
            ASSERT_GT(RegisterClumpNamePlugin(), 0);
        }
        world.reset(LoadWorld(kWalkWorldFile));
        ASSERT_NE(world, nullptr);
        WalkWorld = world.get();
        car = LoadClump(kCarModelFile, true);
        ASSERT_NE(car, nullptr);
        spline.reset(LoadSpline(kCarSplineFile));
        ASSERT_NE(spline, nullptr);
        OffsetSplinePoints(world.get(), spline.get());
        ASSERT_TRUE(GetSplineMatrix(&car->GetFrame()->GetMatrix(), spline.get(), 0.0f));
        world->AddClump(car);
        cameraFrame = std::make_unique<ps::Frame>();
        camera = std::make_unique<ps::Camera>();
        camera->SetFrame(cameraFrame.get());
        camera->SetNearClipPlane(0.2f);
        camera->SetFarClipPlane(40.0f);
        MainCamera = camera.get();
    }
    void TearDown() override {
        if (world != nullptr && car != nullptr) {
            world->RemoveClump(car);
        }
        delete car;
        WalkWorld = nullptr;
        MainCamera = nullptr;
        PickedClump = nullptr;
        PickedAtomic = nullptr;
        DragMode = kDragNone;
        inInstall.reset();
    }
    // Puts the camera 8 units from the car's centre, looking at it from the given side.
    void LookAtCar(ps::Vector3 side) {
        const ps::Vector3 centre = car->GetAtomics().front()->GetWorldBoundingSphere().center;
        ps::Matrix& m = cameraFrame->GetMatrix();
        m.pos = centre + ps::Normalized(side) * 8.0f;
        m.at = ps::Normalized(centre - m.pos);
        m.right = ps::Normalized(ps::Cross({0.0f, 1.0f, 0.0f}, m.at));
        m.up = ps::Cross(m.at, m.right);
    }
    void PressCentre() {
        MouseEventData mouse; // no raster: pixel (0, 0) is the picture's centre
        HandlePickMouse(AppLeftButtonDown, &mouse);
    }

    std::optional<testsupport::WorkingFolder> inInstall;
    std::unique_ptr<ps::World> world;
    std::unique_ptr<ps::Spline> spline;
    ps::Clump* car = nullptr;
    std::unique_ptr<ps::Frame> cameraFrame;
    std::unique_ptr<ps::Camera> camera;
};

TEST_F(DemoScenePickingTest, AClickOnTheCarPicksItFromEverySideAndTurnedAwayPicksNothing) {
    for (ps::Vector3 side : {ps::Vector3{0, 0.3f, -1}, ps::Vector3{1, 0.3f, 0},
                             ps::Vector3{0, 0.3f, 1}, ps::Vector3{-1, 0.5f, 0.5f}}) {
        SCOPED_TRACE(side.x * 100 + side.z);
        LookAtCar(side);
        PressCentre();
        EXPECT_EQ(PickedClump, car);
        EXPECT_EQ(DragMode, kDragMove);
        HandlePickMouse(AppLeftButtonUp, nullptr);
        // Turned away from the car, the same click clears the pick.
        cameraFrame->GetMatrix().at = -cameraFrame->GetMatrix().at;
        PressCentre();
        EXPECT_EQ(PickedClump, nullptr);
    }
}

} // namespace
} // namespace editortest
