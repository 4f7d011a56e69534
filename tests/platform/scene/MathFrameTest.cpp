#include "platform/scene/Frame.h"
#include "platform/scene/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ps = platform::scene;

namespace {

constexpr float kTolerance = 1e-5f;

void ExpectNear(ps::Vector3 actual, ps::Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

float Radians(float degrees) {
    return degrees * 3.14159265f / 180.0f;
}

TEST(MathTest, RotationAboutYIsRightHanded) {
    const float angles[] = {0.0f, 30.0f, 90.0f, 135.0f, -60.0f, 180.0f};
    for (float h : angles) {
        SCOPED_TRACE(h);
        ps::Matrix r = ps::RotationMatrix({0.0f, 1.0f, 0.0f}, h);
        ExpectNear(ps::TransformVector({0.0f, 0.0f, 1.0f}, r),
                   {std::sin(Radians(h)), 0.0f, std::cos(Radians(h))});
    }
    // The other axes follow the same hand: x towards y about z, y towards z about x.
    ExpectNear(ps::TransformVector({1.0f, 0.0f, 0.0f}, ps::RotationMatrix({0, 0, 1}, 90.0f)),
               {0.0f, 1.0f, 0.0f});
    ExpectNear(ps::TransformVector({0.0f, 1.0f, 0.0f}, ps::RotationMatrix({1, 0, 0}, 90.0f)),
               {0.0f, 0.0f, 1.0f});
}

TEST(MathTest, InvertUndoesAnAffineMatrix) {
    ps::Matrix m = ps::RotationMatrix({1.0f, 2.0f, 3.0f}, 40.0f);
    m.pos = {3.0f, -2.0f, 5.0f};
    m.right = m.right * 2.0f; // a scaled axis, too
    ps::Matrix inv;
    ASSERT_TRUE(ps::Invert(m, &inv));
    ps::Vector3 p{0.5f, -1.5f, 4.0f};
    ExpectNear(ps::TransformPoint(ps::TransformPoint(p, m), inv), p);
    ps::Matrix flat;
    flat.at = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(ps::Invert(flat, &inv));
}

TEST(MathTest, NormalizeAndLengths) {
    ps::Vector3 v{3.0f, 0.0f, 4.0f};
    EXPECT_FLOAT_EQ(ps::Normalize(&v), 5.0f);
    ExpectNear(v, {0.6f, 0.0f, 0.8f});
    ps::Vector3 zero;
    EXPECT_EQ(ps::Normalize(&zero), 0.0f);
    ExpectNear(zero, {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(ps::Length2D({-6.0f, 8.0f}), 10.0f);
}

// Replace, before and after, as the player's turn uses them: rotate about x replacing, about y
// after, then translate after.
TEST(FrameTest, CombineOperationsApplyInTheirOrder) {
    ps::Frame frame;
    frame.Translate({5.0f, 0.0f, 0.0f}, ps::CombineOp::Replace);
    frame.Rotate({0.0f, 1.0f, 0.0f}, 90.0f, ps::CombineOp::Postcombine);
    // After: the rotation also turns the position about the parent's origin.
    ExpectNear(frame.GetMatrix().pos, {0.0f, 0.0f, -5.0f});
    ExpectNear(frame.GetMatrix().at, {1.0f, 0.0f, 0.0f});

    frame.Translate({5.0f, 0.0f, 0.0f}, ps::CombineOp::Replace);
    frame.Rotate({0.0f, 1.0f, 0.0f}, 90.0f, ps::CombineOp::Precombine);
    // Before: the rotation happens in the frame's own space; the position stays.
    ExpectNear(frame.GetMatrix().pos, {5.0f, 0.0f, 0.0f});
    ExpectNear(frame.GetMatrix().at, {1.0f, 0.0f, 0.0f});
    frame.Translate({0.0f, 0.0f, 2.0f}, ps::CombineOp::Precombine);
    ExpectNear(frame.GetMatrix().pos, {7.0f, 0.0f, 0.0f}); // moved along its own at vector
    frame.Translate({0.0f, 0.0f, 2.0f}, ps::CombineOp::Postcombine);
    ExpectNear(frame.GetMatrix().pos, {7.0f, 0.0f, 2.0f}); // moved along the parent's z

    frame.Rotate({1.0f, 0.0f, 0.0f}, -30.0f, ps::CombineOp::Replace);
    ExpectNear(frame.GetMatrix().pos, {0.0f, 0.0f, 0.0f});
    ExpectNear(frame.GetMatrix().at, {0.0f, std::sin(Radians(30.0f)), std::cos(Radians(30.0f))});
}

TEST(FrameTest, WorldMatrixComposesThroughTheHierarchy) {
    ps::Frame root;
    auto* child = new ps::Frame;
    auto* grandchild = new ps::Frame;
    root.AddChild(child);
    child->AddChild(grandchild);
    root.Rotate({0.0f, 1.0f, 0.0f}, 90.0f, ps::CombineOp::Replace);
    root.Translate({10.0f, 0.0f, 0.0f}, ps::CombineOp::Postcombine);
    child->Translate({0.0f, 0.0f, 2.0f}, ps::CombineOp::Replace);
    grandchild->Translate({0.0f, 1.0f, 0.0f}, ps::CombineOp::Replace);
    // Child's (0, 0, 2) turns to (2, 0, 0) under the root's rotation, then moves by 10.
    ExpectNear(child->GetWorldMatrix().pos, {12.0f, 0.0f, 0.0f});
    ExpectNear(grandchild->GetWorldMatrix().pos, {12.0f, 1.0f, 0.0f});
    ExpectNear(grandchild->GetWorldMatrix().at, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(grandchild->GetParent(), child);

    // Moving a child under another parent detaches it from the first.
    root.AddChild(grandchild);
    EXPECT_EQ(child->GetChildren().size(), 0u);
    ExpectNear(grandchild->GetWorldMatrix().pos, {10.0f, 1.0f, 0.0f});
    delete child; // detaches itself from root
    EXPECT_EQ(root.GetChildren().size(), 1u);
    delete grandchild;
    EXPECT_TRUE(root.GetChildren().empty());
}

} // namespace
