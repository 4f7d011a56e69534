/*
 * Checks the conversion of a vector, with x to the right, y ahead and z up, into azimuth,
 * elevation and distance. Azimuth is 0 ahead, grows to the left up to pi and is negative on the
 * right; elevation is positive above and negative below. A table covers the directions, and
 * separate tests cover the cutoff for level height and components near the limits of float.
 */
#include "kestgeometry/Polar.h"

#include "kestgeometry/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(PolarTest, ConvertsListenerSpaceToAzimuthElevationDistance) {
    struct {
        Vector v;
        double azimuth, elevation, distance;
        const char* what;
    } cases[] = {
        {{0, 1, 0}, 0, 0, 1, "ahead"},
        {{1, 0, 0}, -kPi / 2, 0, 1, "right"},
        {{-1, 0, 0}, kPi / 2, 0, 1, "left"},
        {{0, -1, 0}, kPi, 0, 1, "behind"},
        {{-1, -1, 0}, 3 * kPi / 4, 0, std::numbers::sqrt2, "behind left"},
        {{1, -1, 0}, -3 * kPi / 4, 0, std::numbers::sqrt2, "behind right"},
        {{0, 0, 2}, 0, kPi / 2, 2, "above"},
        {{0, 0, -2}, 0, -kPi / 2, 2, "below"},
        {{0, 1, 1}, 0, kPi / 4, std::numbers::sqrt2, "ahead and up"},
        {{1, 1, -std::numbers::sqrt2_v<float>}, -kPi / 4, -kPi / 4, 2, "ahead right and down"},
        {{0, 1, 0.00000005f}, 0, 0, 1, "below the level height"},
        {{0, 0, 0}, 0, 0, 0, "origin"},
        // Near the axes the small angle must survive; arccos of a cosine near 1 loses it.
        {{1e-4f, 1, 0}, -1e-4, 0, 1, "a hair to the right"},
        {{-1e-6f, 1, 0}, 1e-6, 0, 1, "a hair to the left"},
        {{0, 1, -1e-4f}, 0, -1e-4, 1, "a hair below"},
        {{0, 1, 1e-6f}, 0, 1e-6, 1, "a hair above"},
    };
    for (const auto& c : cases) {
        const Polar p(c.v);
        // The expected angle is rounded to float first. The comparison then allows 4 units in the
        // last place, so an expected 0 accepts practically nothing but 0.
        EXPECT_FLOAT_EQ(p.azimuth, static_cast<float>(c.azimuth)) << c.what;
        EXPECT_FLOAT_EQ(p.elevation, static_cast<float>(c.elevation)) << c.what;
        EXPECT_FLOAT_EQ(p.distance, static_cast<float>(c.distance)) << c.what;
    }
}

TEST(PolarTest, LevelHeightIsTenToTheMinusSeven) {
    // Just below 1e-7 counts as level; just above it has an elevation of its own.
    EXPECT_EQ(Polar(Vector(0, 1, 0.99e-7f)).elevation, 0.0f);
    // An angle this small equals its sine to float precision, so at distance 1 the height itself
    // is the expected elevation.
    EXPECT_FLOAT_EQ(Polar(Vector(0, 1, 1.01e-7f)).elevation, 1.01e-7f);
    EXPECT_FLOAT_EQ(Polar(Vector(0, 1, -1.01e-7f)).elevation, -1.01e-7f);
}

TEST(PolarTest, ResultStaysInRangeForExtremeInputs) {
    // Huge and tiny components must not overflow or round c past +-1 into not-a-number.
    const Vector extremes[] = {{3e38f, 3e38f, 3e38f},    {-3e38f, 1, 0}, {1e-38f, -1e-38f, 1e-38f},
                               {1e-45f, 1e-45f, 1e-45f}, {7, 7, 7},      {-7, -7, -7}};
    for (const Vector& v : extremes) {
        const Polar p(v);
        // Comparisons with not-a-number are false, so the range check rejects it too.
        EXPECT_TRUE(p.azimuth >= -kPi && p.azimuth <= kPi) << v.ToText();
        EXPECT_TRUE(p.elevation >= -kPi / 2 && p.elevation <= kPi / 2) << v.ToText();
        // Squaring 1e-45 in float would give 0 and fail here. Infinity would pass, as there is no
        // upper bound.
        EXPECT_GT(p.distance, 0.0f) << v.ToText();
    }
}

} // namespace
