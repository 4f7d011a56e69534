/*
 * Measures vectors and scales them to unit length in place, using the float-rounded length.
 */
#include "kestgeometry/Geometry.h"

#include <cmath>

float Length(const Vector& v) {
    const double x = v.x, y = v.y, z = v.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

void Normalize(Vector& v) {
    v = v.Divide(Length(v));
}
