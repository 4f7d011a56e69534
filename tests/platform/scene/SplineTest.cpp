/*
 * Checks splines against positions and directions that can be worked out by hand from their
 * control points. Most cases use a closed square loop, where parameters wrap round; an open spline
 * is held at its ends instead. The matrix test ties the two queries together: its position must
 * match FindPosition, and its axes must follow the path.
 */
#include "platform/scene/Spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ps = platform::scene;

namespace {

// A square loop in the ground plane, corners at +-10.
std::unique_ptr<ps::Spline> Square() {
    // The corners are listed in order round the square and the last joins the first, which gives
    // four segments of a quarter of the parameter range each.
    return std::unique_ptr<ps::Spline>(ps::Spline::Create(
        ps::kSplineClosedLoop, {{10, 0, 10}, {-10, 0, 10}, {-10, 0, -10}, {10, 0, -10}}));
}

// The closing check needs the looser tolerance: 0.00001 short of the end is 0.00004 of a segment,
// and at 10 units per segment along x and z that is a gap of about 0.0004, more than the default
// allows.
void ExpectNear(ps::Vector3 a, ps::Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(SplineTest, CreateRefusesTooFewPointsAndUnknownTypes) {
    std::vector<ps::Vector3> three{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    EXPECT_EQ(ps::Spline::Create(ps::kSplineOpenLoop, three), nullptr);
    // Three points are enough for a closed loop, because its neighbours wrap round; the same three
    // were refused for an open spline.
    std::unique_ptr<ps::Spline> closed(ps::Spline::Create(ps::kSplineClosedLoop, three));
    EXPECT_NE(closed, nullptr);
    // Four points would do for either known type, so only the type can be the reason for the
    // refusal.
    EXPECT_EQ(ps::Spline::Create(7, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), nullptr);
}

TEST(SplineTest, ControlPointsAreCountedAndChecked) {
    auto s = Square();
    EXPECT_EQ(s->NumControlPoints(), 4);
    ps::Vector3 p;
    ASSERT_TRUE(s->GetControlPoint(1, &p));
    EXPECT_EQ(p, (ps::Vector3{-10, 0, 10}));
    EXPECT_TRUE(s->SetControlPoint(1, {-12, 1, 10}));
    s->GetControlPoint(1, &p);
    EXPECT_EQ(p, (ps::Vector3{-12, 1, 10}));
    // Four points have indices 0 to 3, so the count itself is the first index out of range.
    EXPECT_FALSE(s->GetControlPoint(4, &p));
    EXPECT_FALSE(s->GetControlPoint(-1, &p));
    EXPECT_FALSE(s->SetControlPoint(4, p));
}

TEST(SplineTest, ClosedLoopWrapsParametersAboveOneAndBelowZero) {
    auto s = Square();
    for (float t : {0.0f, 0.1f, 0.25f, 0.6f, 0.93f}) {
        SCOPED_TRACE(t);
        ExpectNear(s->FindPosition(t + 1.0f), s->FindPosition(t));
        ExpectNear(s->FindPosition(t + 3.0f), s->FindPosition(t));
        ExpectNear(s->FindPosition(t - 1.0f), s->FindPosition(t));
    }
    // The loop closes: the end meets the start.
    ExpectNear(s->FindPosition(0.99999f), s->FindPosition(0.0f), 1e-2f);
    // A uniform B-spline's segment start lies at (P[i-1] + 4 P[i] + P[i+1]) / 6.
    ExpectNear(s->FindPosition(0.0f), {(10 + 40 - 10) / 6.0f, 0.0f, (-10 + 40 + 10) / 6.0f});
}

TEST(SplineTest, OpenLoopHoldsItsEnds) {
    std::unique_ptr<ps::Spline> s(
        ps::Spline::Create(ps::kSplineOpenLoop, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    ExpectNear(s->FindPosition(-0.5f), s->FindPosition(0.0f));
    ExpectNear(s->FindPosition(1.5f), s->FindPosition(1.0f));
    // The curve does not reach its outer control points. With x values 0, 1, 2, 3 it starts at (0
    // + 4 + 2) / 6 = 1 and ends at (1 + 8 + 3) / 6 = 2.
    ExpectNear(s->FindPosition(0.0f), {1, 0, 0});
    ExpectNear(s->FindPosition(1.0f), {2, 0, 0});
}

TEST(SplineTest, MatrixFollowsThePathWithItsUpVector) {
    auto s = Square();
    ps::Matrix m;
    ASSERT_TRUE(s->FindMatrix(ps::kSplinePathSmooth, 0.0f, {0, 1, 0}, &m));
    ExpectNear(m.pos, s->FindPosition(0.0f));
    // A segment starts heading from the point before it to the point after it: from the last
    // corner (10, 0, -10) to the second (-10, 0, 10).
    float h = std::sqrt(0.5f);
    // The difference of those two corners is (-20, 0, 20), which at unit length becomes (-h, 0,
    // h).
    ExpectNear(m.at, {-h, 0, h});
    ExpectNear(m.up, {0, 1, 0});
    ExpectNear(m.right, {h, 0, h}); // up x at
    // Away from the segment starts no values are worked out by hand; the axes are checked for unit
    // length and right angles.
    for (float t : {0.13f, 0.4f, 0.77f}) {
        ASSERT_TRUE(s->FindMatrix(ps::kSplinePathSmooth, t, {0, 1, 0}, &m));
        EXPECT_NEAR(ps::Length(m.at), 1.0f, 1e-5f);
        EXPECT_NEAR(ps::Dot(m.at, m.right), 0.0f, 1e-5f);
        EXPECT_NEAR(ps::Dot(m.at, m.up), 0.0f, 1e-5f);
        // A short step along the path stands in for the direction of travel. Only the sign of the
        // dot product is tested, as the step is neither of unit length nor exactly on the tangent.
        ps::Vector3 ahead = s->FindPosition(t + 0.001f) - s->FindPosition(t);
        EXPECT_GT(ps::Dot(ahead, m.at), 0.0f) << "at points along the direction of travel";
    }
    EXPECT_FALSE(s->FindMatrix(20, 0.0f, {0, 1, 0}, &m)) << "only the smooth path is known";
}

} // namespace
