/*
 * Feeds mouse events to HandlePickMouse over a small scene with one camera and two speakers in
 * line, then reads the globals that the handler leaves behind. A press that hits sets PickedClump,
 * PickedAtomic, PickDistance and DragMode; a move only leaves its deltas in MouseDelta.
 * ApplyPickDrag then stands for the frame step: it turns the deltas into motion of the picked
 * clump and clears them. The tests therefore go press, move, apply. The globals outlive a test, so
 * the fixture gives the camera and the deltas fresh values each time.
 */
#include "editor/Picking.h"

#include "game/Camera.h"
#include "game/DesignFiles.h"
#include "game/SceneAssets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Frame.h"
#include "tests/editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest {
namespace {

namespace ps = platform::scene;

// A camera at (0, 0.5, -10) looking along +z, where a speaker stands at z 0 and another behind
// it at z 5. Without a raster, pixel (0, 0) is the centre of the picture.
class PickingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        cameraFrame = std::make_unique<ps::Frame>();
        cameraFrame->Translate({0.0f, 0.5f, -10.0f}, ps::CombineOp::Replace);
        camera = std::make_unique<ps::Camera>();
        camera->SetFrame(cameraFrame.get());
        camera->SetNearClipPlane(0.2f);
        camera->SetFarClipPlane(40.0f);
        // A plain pointer to an object the fixture owns, which is why TearDown has to clear it.
        MainCamera = camera.get();
        WorldBoxPending = 1;
        nearSpeaker = AddSpeaker({0.0f, 0.0f, 0.0f});
        farSpeaker = AddSpeaker({0.0f, 0.0f, 5.0f});
        MouseDelta[0] = MouseDelta[1] = 0.0f;
    }
    void TearDown() override {
        // The unique_ptr frees the camera when the fixture is destroyed, after TearDown, so the
        // global must let go of it here.
        MainCamera = nullptr;
        EditorTest::TearDown();
    }
    void Press(float x, int shift = 0, int control = 0) {
        MouseEventData mouse;
        mouse.x = x;
        mouse.shift = shift;
        mouse.control = control;
        HandlePickMouse(AppLeftButtonDown, &mouse);
    }
    // Passes deltas and no position. Nothing moves in the scene until ApplyPickDrag runs.
    void Move(float dx, float dy) {
        MouseEventData mouse;
        mouse.deltaX = dx;
        mouse.deltaY = dy;
        HandlePickMouse(AppMouseMove, &mouse);
    }
    ps::Vector3 PositionOf(ps::Clump* clump) { return clump->GetFrame()->GetMatrix().pos; }

    // Declared before the camera because members are destroyed in reverse order: the camera, which
    // points at this frame, goes first.
    std::unique_ptr<ps::Frame> cameraFrame;
    std::unique_ptr<ps::Camera> camera;
    ps::Clump* nearSpeaker = nullptr;
    ps::Clump* farSpeaker = nullptr;
};

TEST_F(PickingTest, ALeftPressPicksTheNearestClumpInTheModeOfItsKeys) {
    // Shift wins over control: with both held the last row still expects a rotation.
    struct Case {
        int shift;
        int control;
        int mode;
    } cases[] = {{0, 0, kDragMove}, {1, 0, kDragRotate}, {0, 1, kDragPush}, {1, 1, kDragRotate}};
    for (const Case& c : cases) {
        // Shift fills the tens and control the ones, so a failure traced as 11 had both keys down.
        SCOPED_TRACE(c.shift * 10 + c.control);
        Press(0.0f, c.shift, c.control);
        EXPECT_EQ(PickedClump, nearSpeaker);
        EXPECT_EQ(PickedAtomic, nearSpeaker->GetAtomics().front().get());
        EXPECT_EQ(DragMode, c.mode);
        // The hit's place is a fraction of the pick line and not a length: the speaker is about 10
        // units away, yet the value stays below 1.
        EXPECT_GT(PickDistance, 0.0f);
        EXPECT_LT(PickDistance, 1.0f);
        EXPECT_FLOAT_EQ(PickedBounds.sup.y, 1.0f);
        EXPECT_FLOAT_EQ(PickedBounds.inf.x, -0.5f);
        // The release carries no event data, so the handler has to cope with null here. It also
        // ends the drag, so the next row's mode can only come from its own press.
        HandlePickMouse(AppLeftButtonUp, nullptr);
        EXPECT_EQ(DragMode, kDragNone);
    }
}

TEST_F(PickingTest, InEditorModeAPressThatHitsNoObjectPicksAFootstepSet) {
    // A footstep set's speaker in front of the others, in no world, as the scene sets it up.
    ps::Clump* step = LoadClumpFile(kSpeakerModelPath);
    ASSERT_NE(step, nullptr);
    // At z -5 it is 5 units from the camera and the near speaker is 10. The last row still expects
    // the speaker, so the walk world is tried first and distance does not decide between the two
    // groups.
    step->GetFrame()->Translate({0.0f, 0.0f, -5.0f}, ps::CombineOp::Replace);
    PlayerSounds[2].speakers[0].clump = step;
    struct Case {
        const char* name;
        int pickable;
        float worldX; // where the speakers of the walk world stand
        ps::Clump* picked;
    } cases[] = {
        {"outside editor mode", 0, 50.0f, nullptr},
        {"in editor mode", 1, 50.0f, step},
        {"an object of the walk world on the line comes first", 1, 0.0f, nearSpeaker},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FootstepSetsPickable = c.pickable;
        for (ps::Clump* speaker : {nearSpeaker, farSpeaker}) {
            ps::Vector3 at = PositionOf(speaker);
            // Only x changes, so each speaker keeps its own depth. At x 50 both are far off the
            // line through the picture's centre, at 0 both are back on it.
            at.x = c.worldX;
            speaker->GetFrame()->Translate(at, ps::CombineOp::Replace);
            speaker->GetFrame()->UpdateObjects();
        }
        Press(0.0f);
        EXPECT_EQ(PickedClump, c.picked);
    }
    // The pick and the footstep record let go of the clump before it is deleted, so no later test
    // finds a pointer to freed memory in them.
    FootstepSetsPickable = 0;
    PickedClump = nullptr;
    PickedAtomic = nullptr;
    PlayerSounds[2].speakers[0].clump = nullptr;
    delete step;
}

TEST_F(PickingTest, APressOnEmptySpaceClearsThePickAndKeepsTheMode) {
    Press(0.0f);
    // Set by hand to a mode that a press without keys would not give. Had the miss below written
    // the mode, kDragMove would stand here instead.
    DragMode = kDragPush;
    // Precombine applies the turn before the frame's translation, so the camera turns on the spot.
    // After 180 degrees it looks along -z and both speakers are behind it.
    cameraFrame->Rotate({0.0f, 1.0f, 0.0f}, 180.0f, ps::CombineOp::Precombine);
    Press(0.0f);
    EXPECT_EQ(PickedClump, nullptr);
    EXPECT_EQ(PickedAtomic, nullptr);
    EXPECT_EQ(DragMode, kDragPush);
    // The right button then does nothing.
    HandlePickMouse(AppRightButtonDown, nullptr);
    EXPECT_TRUE(engine_->Take().empty());
}

TEST_F(PickingTest, TheRightButtonSwitchesThePickedSoundAndEndsADrag) {
    // The right press can only switch a sound that is loaded, so slot 0 gets one first. Emptying
    // the log afterwards leaves just the entries of the press.
    ASSERT_EQ(LoadSlotSound(nearSpeaker, 0, soundtest::kMonoWav), kSlotDone);
    engine_->Take();
    Press(0.0f);
    HandlePickMouse(AppRightButtonDown, nullptr);
    EXPECT_EQ(engine_->Take(), std::vector<std::string>{"3d1 Play loop"});
    EXPECT_EQ(DragMode, kDragMove) << "the right press keeps the drag";
    HandlePickMouse(AppRightButtonUp, nullptr);
    EXPECT_EQ(DragMode, kDragNone);
    EXPECT_EQ(PickedClump, nearSpeaker) << "and the pick";
}

TEST_F(PickingTest, DragStepsByModeFromTheLastMoveOnly) {
    struct Case {
        const char* name;
        int mode;
        float dx;
        float dy;
        // Three moves of 4 pixels must give the step of one, not of 12 pixels: each move
        // overwrites the delta and does not add to it.
        int moves;
    } cases[] = {
        {"view plane, right", kDragMove, 4.0f, 0.0f, 1},
        {"view plane, three moves count as the last", kDragMove, 4.0f, 0.0f, 3},
        {"view plane, down", kDragMove, 0.0f, 6.0f, 1},
        {"along the view", kDragPush, 0.0f, 10.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected positions are absolute, so each row starts from the origin again.
        nearSpeaker->GetFrame()->Translate({0.0f, 0.0f, 0.0f}, ps::CombineOp::Replace);
        Press(0.0f);
        // Has to follow the press, which sets kDragMove when no key is held.
        DragMode = c.mode;
        const float along = PickDistance;
        for (int i = 0; i < c.moves; ++i) {
            Move(c.dx, c.dy);
        }
        ApplyPickDrag();
        const ps::Vector3 p = PositionOf(nearSpeaker);
        if (c.mode == kDragMove) {
            // The camera's right points to the picture's left: a drag to the right goes against
            // it, by the pixels times the hit's place along the pick line.
            EXPECT_FLOAT_EQ(p.x, -c.dx * along);
            EXPECT_FLOAT_EQ(p.y, -c.dy * along);
        } else {
            // The camera looks along +z, so a push goes straight into z: 10 pixels times 0.025
            // gives 0.25.
            EXPECT_FLOAT_EQ(p.z, c.dy * 0.025f);
        }
        EXPECT_EQ(MouseDelta[0], 0.0f);
        ApplyPickDrag();
        EXPECT_EQ(PositionOf(nearSpeaker), p) << "a frame without motion moves nothing";
    }
}

TEST_F(PickingTest, RotatingTurnsTheObjectInPlace) {
    Press(0.0f, 1);
    // One pixel is one degree, so 90 pixels swing the right axis from x onto z. The test takes the
    // absolute value and leaves the direction of the turn open.
    Move(90.0f, 0.0f);
    ApplyPickDrag();
    const ps::Matrix& m = nearSpeaker->GetFrame()->GetMatrix();
    EXPECT_NEAR(m.pos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.right.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(m.right.z), 1.0f, 1e-5f) << "a quarter turn about the view's up";
}

// Nothing is pressed first: the step pulls the camera from z -100 to the limit at -30 and clears
// the deltas without a drag going on.
TEST_F(PickingTest, EveryFrameStepClampsTheCameraIntoTheWorld) {
    cameraFrame->Translate({0.0f, 0.5f, -100.0f}, ps::CombineOp::Replace);
    MouseDelta[0] = 3.0f;
    ApplyPickDrag();
    EXPECT_FLOAT_EQ(cameraFrame->GetMatrix().pos.z, -30.0f);
    EXPECT_EQ(MouseDelta[0], 0.0f);
}

} // namespace
} // namespace editortest
