#include "kestgeometry/Polar.h"

#include "kestgeometry/Vector.h"

#include <cmath>
#include <numbers>

namespace {

// Below this height (engine units) a point counts as level with the listener.
constexpr double kLevelHeight = 1e-7;

} // namespace

Polar::Polar(const Vector& v) {
    const double x = v.x, y = v.y, z = v.z;
    const double horizontalSquared = x * x + y * y;
    const double length = std::sqrt(horizontalSquared + z * z);
    if (length == 0.0) {
        return;
    }
    distance = static_cast<float>(length);

    // The angles are arccos (y / sqrt (x^2 + y^2)) and arccos (sqrt (x^2 + y^2) / length). Their
    // atan2 forms below are the same angles without the cancellation that arccos suffers near the
    // axes, so a source a hair off the axis keeps its small angle.
    double azimuthRad = 0.0;
    if (horizontalSquared != 0.0) {
        azimuthRad = std::atan2(std::fabs(x), y);
        if (x > 0.0) {
            azimuthRad = -azimuthRad;
        }
    }
    azimuth = static_cast<float>(azimuthRad);

    if (std::fabs(z) < kLevelHeight) {
        return;
    }
    double elevationRad = 0.0;
    if (horizontalSquared == 0.0) {
        elevationRad = z > 0.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    } else {
        elevationRad = std::atan2(std::fabs(z), std::sqrt(horizontalSquared));
        if (z < 0.0) {
            elevationRad = -elevationRad;
        }
    }
    elevation = static_cast<float>(elevationRad);
}
