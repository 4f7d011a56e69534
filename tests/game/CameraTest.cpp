/*
 * Checks the game camera: creating and resizing it, following the player, moving and turning it,
 * and the preset views kept in views.txt. Most tests change the fixture's `camera` or its
 * `cameraFrame` and compare the resulting matrix with values worked out by hand. The preset tests
 * run in a temporary folder, because the view functions use a file in the working folder. They
 * also share the global PresetViewList and CurrentPresetView, which loading, appending and
 * selecting change.
 */
#include "game/Camera.h"

#include "game/Player.h"
#include "game/records.h"
#include "platform/window/ScriptedBackend.h"
#include "tests/game/RulesFixture.h"
#include "tests/support/Files.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace fs = std::filesystem;
namespace ps = platform::scene;

namespace {

// Adds nothing to the rules fixture; it gives the tests their name and the preset view fixture its
// base.
class CameraTest : public rulestest::RulesFixture {};

TEST_F(CameraTest, CreateMakesSubRastersOfFullSizeParentsAndDestroyFreesThem) {
    for (bool depth : {true, false}) {
        ps::Camera* made = CreateCamera(640, 480, depth);
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made->GetFrame(), nullptr);
        ASSERT_NE(made->GetRaster(), nullptr);
        // The camera draws into a sub-raster, so the parent has to be a different raster, here of
        // the full width.
        EXPECT_NE(made->GetRaster()->GetParent(), made->GetRaster());
        EXPECT_EQ(made->GetRaster()->GetParent()->GetWidth(), 640);
        EXPECT_EQ(made->GetRaster()->GetWidth(), 640);
        EXPECT_EQ(made->GetRaster()->GetHeight(), 480);
        // A depth raster is made just when it was asked for.
        EXPECT_EQ(made->GetZRaster() != nullptr, depth);
        DestroyCamera(made);
    }
    // A size that cannot be made gives null, and destroying null is allowed.
    EXPECT_EQ(CreateCamera(-1, 480, true), nullptr);
    DestroyCamera(nullptr);
}

TEST_F(CameraTest, ResizeSetsTheViewWindowByTheLongerSide) {
    ps::Camera* made = CreateCamera(640, 640, true);
    ASSERT_NE(made, nullptr);
    // The longer side gets the full 0.7 and the shorter one its share: 640 x 480 gives 0.7 * 480 /
    // 640 = 0.525 for y. The expected values follow from the rectangle alone, not from the aspect
    // argument.
    struct {
        AppRect rect;
        float x;
        float y;
    } cases[] = {
        {{0, 0, 640, 480}, 0.7f, 0.525f},
        {{0, 0, 480, 640}, 0.525f, 0.7f},
        {{0, 0, 320, 320}, 0.7f, 0.7f},
        {{0, 0, 0, 0}, 0.7f, 0.7f}, // an empty window keeps the last view window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.width);
        ResizeCamera(made, &c.rect, 0.7f, 1.3333334f);
        EXPECT_FLOAT_EQ(made->GetViewWindow().x, c.x);
        EXPECT_FLOAT_EQ(made->GetViewWindow().y, c.y);
        // The empty rectangle leaves the rasters alone as well, which is why they are still 320 x
        // 320 after the loop.
        if (c.rect.width > 0) {
            EXPECT_EQ(made->GetRaster()->GetWidth(), c.rect.width);
            EXPECT_EQ(made->GetZRaster()->GetHeight(), c.rect.height);
        }
    }
    ResizeCamera(made, nullptr, 0.7f, 1.3333334f); // the raster's own size: 320 x 320 now
    EXPECT_FLOAT_EQ(made->GetViewWindow().x, 0.7f);
    // A null camera is accepted and nothing happens.
    ResizeCamera(nullptr, nullptr, 0.7f, 1.0f);
    DestroyCamera(made);
}

TEST_F(CameraTest, FollowsThePlayerLevelledAndClampedIntoTheWalkWorld) {
    // Two floors, at heights 0 and 20, give the world a box from (-10, 0, -10) to (10, 20, 10),
    // the range the camera is held in.
    WalkWorld = BuildWorld("world\nfloor -10 -10 10 10 0 1\nfloor -10 -10 10 10 20 1\n");
    MakePlayer({3.0f, 5.0f, -2.0f}, 40.0f);
    // Precombine turns about the player's own x axis, so the tilt comes on top of the heading of
    // 40 degrees.
    Player->frame->Rotate({1.0f, 0.0f, 0.0f}, -30.0f, ps::CombineOp::Precombine);
    const ps::Matrix pose = Player->frame->GetMatrix();
    PlaceCameraAtPlayer(0.0f);
    const ps::Matrix& m = cameraFrame.GetMatrix();
    EXPECT_EQ(m.at, pose.at) << "the view direction is kept";
    // Levelled means that the right axis is horizontal. Up is then at right angles to the kept
    // view direction and still points upwards.
    EXPECT_NEAR(m.right.y, 0.0f, 1e-6f);
    EXPECT_NEAR(ps::Length(m.right), 1.0f, 1e-5f);
    EXPECT_NEAR(ps::Dot(m.up, m.at), 0.0f, 1e-5f);
    EXPECT_NEAR(ps::Dot(m.up, m.right), 0.0f, 1e-5f);
    EXPECT_GT(m.up.y, 0.0f);
    EXPECT_EQ(m.pos, pose.pos);

    struct {
        ps::Vector3 player;
        ps::Vector3 camera;
    } clamps[] = {
        {{0.0f, -3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{12.0f, 25.0f, -11.0f}, {10.0f, 20.0f, -10.0f}},
        {{-4.0f, 7.0f, 9.0f}, {-4.0f, 7.0f, 9.0f}},
    };
    for (const auto& c : clamps) {
        // Each axis is clamped on its own: (12, 25, -11) becomes (10, 20, -10), while a point
        // inside stays as it is.
        Player->frame->GetMatrix().pos = c.player;
        PlaceCameraAtPlayer(0.0f);
        EXPECT_EQ(cameraFrame.GetMatrix().pos, c.camera);
        EXPECT_EQ(Player->frame->GetMatrix().pos, c.player) << "the player is not moved";
    }
    // The box is taken once: a world that grows later does not widen it.
    WalkWorld = BuildWorld("world\nfloor -100 -100 100 100 -50 1\n");
    Player->frame->GetMatrix().pos = {50.0f, -40.0f, 0.0f};
    PlaceCameraAtPlayer(0.0f);
    // Still the first box: x is cut from 50 to 10 and y raised from -40 to 0. The new world would
    // have let x through.
    EXPECT_EQ(cameraFrame.GetMatrix().pos, (ps::Vector3{10.0f, 0.0f, 0.0f}));
}

TEST_F(CameraTest, OwnAxisMovesAndRotationsAboutAPoint) {
    cameraFrame.Rotate({0.0f, 1.0f, 0.0f}, 90.0f, ps::CombineOp::Replace); // at = +x
    cameraFrame.GetMatrix().pos = {1.0f, 2.0f, 3.0f};
    // The offset is in the camera's own axes. Looking along +x, 2 forward and 1 up lead from (1,
    // 2, 3) to (3, 3, 3).
    MoveCameraLocal(&camera, {0.0f, 1.0f, 2.0f});
    const ps::Vector3 moved = cameraFrame.GetMatrix().pos;
    EXPECT_NEAR(moved.x, 3.0f, 1e-5f);
    EXPECT_NEAR(moved.y, 3.0f, 1e-5f);
    EXPECT_NEAR(moved.z, 3.0f, 1e-5f);
    const ps::Vector3 centre{3.0f, 3.0f, 0.0f};
    // The camera is 3 away from the centre along z. A quarter turn about the vertical swings that
    // offset onto x, giving (6, 3, 0).
    RotateCameraAboutUp(&camera, &centre, 90.0f);
    const ps::Vector3 turned = cameraFrame.GetMatrix().pos;
    EXPECT_NEAR(turned.x, 6.0f, 1e-4f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-4f);
    // With no point given the camera rolls about its own position, so it stays where it is.
    RotateCameraAboutAt(&camera, nullptr, 45.0f);
    EXPECT_NEAR(cameraFrame.GetMatrix().pos.x, 6.0f, 1e-4f);
    // Starting values that differ from the expected angles show that the call really fills them
    // in.
    float tilt = 1.0f;
    float turn = 1.0f;
    ps::Vector3 at;
    GetCameraViewAngles(&camera, &tilt, &turn, &at);
    EXPECT_EQ(at, cameraFrame.GetMatrix().pos);
    EXPECT_NEAR(tilt, 0.0f, 1e-3f);
    // The two quarter turns, the one at the start and the one about the centre, add up to 180. The
    // roll changes neither angle.
    EXPECT_NEAR(turn, 180.0f, 1e-2f);
}

TEST_F(CameraTest, MouseLookKeepsTheDeltasAndTurnsAndTiltsByThem) {
    MouseDelta[0] = MouseDelta[1] = 0.0f;
    MouseEventData mouse;
    mouse.deltaX = 4.0f;
    mouse.deltaY = -2.0f;
    MouseLook(AppMouseMove, &mouse);
    EXPECT_FLOAT_EQ(MouseDelta[0], 4.0f);
    EXPECT_FLOAT_EQ(MouseDelta[1], -2.0f);
    EXPECT_EQ(MotionRequests.bits, kRequestTurnOnce | kRequestTiltOnce);
    // Both requests are the mouse delta times -1.5: 4 gives a turn of -6 and -2 a tilt of 3.
    EXPECT_FLOAT_EQ(MotionRequests.turnOnce, -6.0f);
    EXPECT_FLOAT_EQ(MotionRequests.tiltOnce, 3.0f);
}

// --- Preset views -------------------------------------------------------------------------------

class PresetViewTest : public CameraTest {
protected:
    // Enters an empty temporary folder, so no views.txt exists until a test makes one.
    void SetUp() override {
        CameraTest::SetUp();
        inRoot.emplace(root);
    }
    void TearDown() override {
        inRoot.reset();
        CameraTest::TearDown();
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next call reads it.
    void WriteViews(const std::string& text) { std::ofstream("views.txt") << text; }

    // Declared first because `root` takes its path, and destroyed last, after the working folder
    // has been left.
    testsupport::TempFolder temp{"views-test"};
    const fs::path root = temp.Path();
    std::optional<testsupport::WorkingFolder> inRoot;
};

TEST_F(PresetViewTest, LinesAreParsedSkippedOrNamed) {
    // A line holds position, tilt, turn, near plane, far plane and then the name, which may
    // contain blanks.
    WriteViews("1 2 3 10 20 0.5 40 Garden gate\n"
               "1 2 3 4 5 6\n"                                // six numbers: skipped
               "7 8 9 0 90 0.1 30\n"                          // no name: View + views so far
               "\t-1.5  2e1 +3 0 0 0.2 10   Far\x01 end \r\n" // control characters dropped
               "x 1 2 3 4 5 6 7 Bad\n"
               "\n");
    ASSERT_EQ(LoadPresetViews(), 1);
    // Lines one, three and four count. Six numbers, a start that is no number, and an empty line
    // give no view and do not end the reading.
    ASSERT_EQ(PresetViewList.count, 3);
    ASSERT_EQ(SelectPresetView(&camera, 0), 1);
    EXPECT_STREQ(GetPresetViewName(), "Garden gate");
    EXPECT_FLOAT_EQ(camera.GetNearClipPlane(), 0.5f);
    EXPECT_FLOAT_EQ(camera.GetFarClipPlane(), 40.0f);
    EXPECT_NEAR(cameraFrame.GetMatrix().pos.x, 1.0f, 1e-5f);
    float tilt = 0.0f;
    float turn = 0.0f;
    GetCameraViewAngles(&camera, &tilt, &turn, nullptr);
    EXPECT_NEAR(tilt, 10.0f, 1e-3f);
    EXPECT_NEAR(turn, 20.0f, 1e-3f);
    ASSERT_EQ(SelectPresetView(&camera, 1), 1);
    // The number in the name is the count of views accepted before it, so the skipped line is left
    // out: View1, not View2.
    EXPECT_STREQ(GetPresetViewName(), "View1");
    ASSERT_EQ(SelectPresetView(&camera, 2), 1);
    // The leading blanks, the control character and the carriage return are gone; the blank at the
    // end stays.
    EXPECT_STREQ(GetPresetViewName(), "Far end ");
    // The "2e1" of the file: exponents are read.
    EXPECT_FLOAT_EQ(cameraFrame.GetMatrix().pos.y, 20.0f);
    for (int bad : {-1, 3}) {
        EXPECT_EQ(SelectPresetView(&camera, bad), 0);
    }
    EXPECT_EQ(SelectPresetView(nullptr, 0), 0);
}

TEST_F(PresetViewTest, NextAndPreviousGoRoundTheList) {
    WriteViews("0 0 0 0 0 1 10 A\n0 0 0 0 0 1 10 B\n0 0 0 0 0 1 10 C\n");
    ASSERT_EQ(LoadPresetViews(), 1);
    // Loading selects nothing, so the first step forward lands on A and not on B.
    EXPECT_EQ(GetPresetViewName(), nullptr);
    const char* forward[] = {"A", "B", "C", "A"};
    for (const char* name : forward) {
        ASSERT_EQ(NextPresetView(&camera), 1);
        EXPECT_STREQ(GetPresetViewName(), name);
    }
    // The forward run ended on A, so the first step back goes round to C.
    const char* backward[] = {"C", "B", "A", "C"};
    for (const char* name : backward) {
        ASSERT_EQ(PreviousPresetView(&camera), 1);
        EXPECT_STREQ(GetPresetViewName(), name);
    }
    EXPECT_EQ(FreePresetViews(), 1);
    EXPECT_EQ(NextPresetView(&camera), 0);
    EXPECT_EQ(PresetViewList.head, nullptr);
}

TEST_F(PresetViewTest, AppendedViewsAreWrittenReadBackAndSelected) {
    EXPECT_EQ(LoadPresetViews(), 0) << "no file yet";
    camera.SetNearClipPlane(0.2f);
    camera.SetFarClipPlane(40.0f);
    cameraFrame.Rotate({1.0f, 0.0f, 0.0f}, -15.0f, ps::CombineOp::Replace);
    // Postcombine turns about the world's vertical after the tilt, and the translation comes last
    // so that it is not rotated. The camera therefore ends up exactly at the given position.
    cameraFrame.Rotate({0.0f, 1.0f, 0.0f}, 60.0f, ps::CombineOp::Postcombine);
    cameraFrame.Translate({10.5f, 2.25f, -3.0f}, ps::CombineOp::Postcombine);
    ASSERT_EQ(AppendPresetView(&camera), 1);
    ASSERT_EQ(AppendPresetView(&camera), 1) << "the first line is on disk before the reload";
    EXPECT_EQ(PresetViewList.count, 2);
    // Appending also selects the new view, here the second.
    EXPECT_EQ(CurrentPresetView, 1);
    EXPECT_STREQ(GetPresetViewName(), "View1");
    std::ifstream file("views.txt");
    std::string first;
    std::getline(file, first);
    // Position, tilt and turn, clip planes and name, with two blanks between the groups of
    // numbers. The turn of -15 degrees about x is written as a tilt of 15.
    EXPECT_EQ(first, "10.500000 2.250000 -3.000000  15.000000 60.000000  0.200000 40.000000 View0");
    SelectPresetView(&camera, 0);
    EXPECT_NEAR(cameraFrame.GetMatrix().pos.x, 10.5f, 1e-5f);
    float tilt = 0.0f;
    float turn = 0.0f;
    GetCameraViewAngles(&camera, &tilt, &turn, nullptr);
    EXPECT_NEAR(tilt, 15.0f, 1e-3f);
    EXPECT_NEAR(turn, 60.0f, 1e-3f);
}

// A line is kept up to 1,023 characters and the rest of it dropped, never read as a line of its
// own: here the rest would otherwise be a view of its own.
TEST_F(PresetViewTest, ALongLineIsCutAndItsRestDropped) {
    const std::string head = "1 2 3 4 5 6 7 ";
    // The head has 14 characters, so 1,009 letters fill the line to exactly 1,023.
    const std::string name(1023 - head.size(), 'N');
    WriteViews(head + name + "9 9 9 9 9 9 9 Ghost\n0 0 0 0 0 1 10 Next\n");
    ASSERT_EQ(LoadPresetViews(), 1);
    // Two views, not three: the rest of the first line has seven numbers and a name and would
    // otherwise pass as a view.
    ASSERT_EQ(PresetViewList.count, 2);
    ASSERT_EQ(SelectPresetView(&camera, 0), 1);
    EXPECT_EQ(std::string(GetPresetViewName()), name);
    ASSERT_EQ(SelectPresetView(&camera, 1), 1);
    EXPECT_STREQ(GetPresetViewName(), "Next");
}

// "./views.txt" may be a FIFO or a device: the reader refuses it like a missing file without
// waiting for a writer or reading without end, and so does the append.
TEST_F(PresetViewTest, AFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [] { ASSERT_TRUE(hostile::MakeFifo("views.txt")); }},
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "views.txt"); }},
    };
    auto boxes = std::make_unique<platform::window::ScriptedBackend>();
    // SetBackend takes over the object, so a plain pointer is kept for reading the boxes. It is
    // not used once the backend has been reset at the end.
    platform::window::ScriptedBackend* shown = boxes.get();
    platform::window::SetBackend(std::move(boxes));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case made. For the link this removes the link itself and not
        // its target.
        fs::remove("views.txt");
        c.make();
        const std::size_t boxesBefore = shown->Boxes().size();
        // The calls run inside the helper, which reports whether they came back although nobody
        // writes to the FIFO.
        const bool returned = hostile::ReturnsWithoutAWriter("views.txt", [&] {
            EXPECT_EQ(LoadPresetViews(), 0);
            EXPECT_EQ(AppendPresetView(&camera), 0);
        });
        EXPECT_TRUE(returned) << "waited for a writer";
        EXPECT_EQ(PresetViewList.count, 0);
        // One box for both calls together, so a refused load and a refused append must not each
        // show the message.
        ASSERT_EQ(shown->Boxes().size(), boxesBefore + 1);
        EXPECT_EQ(shown->Boxes().back().text, "Cannot open preset view file");
    }
    platform::window::SetBackend(nullptr);
}

} // namespace
