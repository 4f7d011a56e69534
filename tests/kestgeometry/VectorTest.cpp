/*
 * Checks the vector's cross product, division, transformation by a matrix, text form, assignment,
 * length and normalising. Several cases pick numbers whose intermediate results a float cannot
 * hold, so they fail if the sums are done in float instead of double. Others fix what a zero
 * divisor or a zero vector gives: infinities and not-a-number.
 */
#include "kestgeometry/Vector.h"

#include "kestgeometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Allows 4 units in the last place per component. Not-a-number equals nothing, so tests that
// expect it use std::isnan instead.
void ExpectVector(const Vector& actual, float x, float y, float z, const char* what) {
    EXPECT_FLOAT_EQ(actual.x, x) << what;
    EXPECT_FLOAT_EQ(actual.y, y) << what;
    EXPECT_FLOAT_EQ(actual.z, z) << what;
}

TEST(VectorTest, CrossFollowsTheRightHandRule) {
    struct {
        Vector a, b, product;
        const char* what;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, "right x ahead is up"},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, "ahead x up is right"},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, "up x right is ahead"},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, "order reverses the sign"},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}, "general"},
        {{2, -1, 7}, {2, -1, 7}, {0, 0, 0}, "parallel"},
    };
    for (const auto& c : cases) {
        ExpectVector(c.a.Cross(c.b), c.product.x, c.product.y, c.product.z, c.what);
    }
}

TEST(VectorTest, CrossCancelsInDoubleBeforeRounding) {
    // (1 + e)(1 - e) - 1 with e = 2^-13 is -2^-26; float products would round it to 0.
    const float e = std::ldexp(1.0f, -13);
    // z is a.x * b.y - a.y * b.x. Floats just below 1 are 2^-24 apart, so a first product of 1 -
    // 2^-26 would round to 1 and leave nothing after the subtraction.
    const Vector product = Vector(1 + e, 1, 0).Cross(Vector(1, 1 - e, 0));
    EXPECT_EQ(product.z, -std::ldexp(1.0f, -26));
}

TEST(VectorTest, DivideMultipliesByTheInverse) {
    ExpectVector(Vector(2, 4, -6).Divide(2), 1, 2, -3, "by 2");
    ExpectVector(Vector(1, 2, 3).Divide(0.5f), 2, 4, 6, "by a half");
    // The inverse of 0 is infinity: 1 and -1 times it keep their signs, while 0 times infinity is
    // not-a-number.
    const Vector byZero = Vector(1, -1, 0).Divide(0);
    EXPECT_EQ(byZero.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(byZero.y, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(byZero.z));
}

TEST(VectorTest, TransformAppliesTranslationAndIgnoresTheFourthRow) {
    const Matrix44 translate({1, 0, 0, 5, //
                              0, 1, 0, 6, //
                              0, 0, 1, 7, //
                              9, 9, 9, 9});
    // The fourth column is added, so x becomes 1 + 5 = 6. Dividing by the fourth row's result, 9 *
    // 4 = 36, would change all three components.
    ExpectVector(Vector(1, 1, 1).Transform(translate), 6, 7, 8, "translation");

    // A quarter turn about z takes ahead to the left.
    const Matrix44 turnLeft({0, -1, 0, 0, //
                             1, 0, 0, 0,  //
                             0, 0, 1, 0,  //
                             0, 0, 0, 1});
    ExpectVector(Vector(0, 1, 2).Transform(turnLeft), -1, 0, 2, "rotation");
}

TEST(VectorTest, ToTextWritesThreeFixedPointNumbers) {
    EXPECT_EQ(Vector(1, -2.5f, 0).ToText(), "(1.000000, -2.500000, 0.000000)");
}

TEST(VectorTest, SelfAssignmentChangesNothing) {
    Vector v(1, 2, 3);
    Vector& alias = v;
    v = alias;
    ExpectVector(v, 1, 2, 3, "self-assigned");
}

TEST(VectorTest, LengthIsSummedInDouble) {
    struct {
        Vector v;
        float length;
    } cases[] = {
        {{0, 0, 0}, 0},
        {{3, 4, 12}, 13},
        {{-3, -4, 0}, 5},
        // Squares beyond the float range, and below it.
        {{3e20f, 4e20f, 0}, 5e20f},
        {{3e-25f, 0, 4e-25f}, 5e-25f},
    };
    for (const auto& c : cases) {
        // 3e20 squared is 9e40, above the float maximum of about 3.4e38, and 3e-25 squared is
        // 9e-50, which float rounds to 0.
        EXPECT_FLOAT_EQ(Length(c.v), c.length) << c.v.ToText();
    }
}

TEST(VectorTest, NormalizeGivesUnitLengthAndNotANumberForZero) {
    Vector v(0, 3, 4);
    Normalize(v);
    ExpectVector(v, 0, 0.6f, 0.8f, "(0, 3, 4)");

    Vector tiny(1e-30f, 0, 0);
    // The square, 1e-60, is 0 in float, and dividing by such a length would not give 1.
    Normalize(tiny);
    ExpectVector(tiny, 1, 0, 0, "tiny");

    Vector zero;
    Normalize(zero);
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
}

} // namespace
